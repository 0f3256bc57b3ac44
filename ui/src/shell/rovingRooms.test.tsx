// The groups whose role promises the arrow keys, in each room that draws one (`roving`,
// ui/src/kit/roving.ts), drawn with the room's real component.
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { type ReactElement, useState } from 'react';
import { ConversationPicker } from '../ai/ChatControls';
import { WordCountDialog } from '../aids/WordCountDialog';
import type { HistoryEntry } from '../history/historyRules';
import { TimelineList } from '../history/ProjectHistoryView';
import { SettingsDialogOverlay } from '../kit/SectionedSettingsDialog';
import { NewProjectDialog } from './ProjectDialogs';
import { OptionRadioGroup } from './settings/OptionRadioGroup';
import { OverviewBars } from '../boards/ContinuousDocument';
import { documentEntries } from '../boards/continuous';
import { cardLookupOf } from '../kit/cardLookup';

afterEach(cleanup);

// Each room that draws a group of these roles, drawn with its real component: the group as the
// room shows it, with its choice kept as the room keeps it.
function Settings() {
  const [section, setSection] = useState('general');
  const sections = ['Appearance', 'General', 'AI', 'Privacy'].map((label) => ({ id: label.toLowerCase(), label, keywords: [] }));
  return <SettingsDialogOverlay title="Application Settings" sections={sections} section={section} onSectionChange={setSection} onClose={() => {}} />;
}

function Theme() {
  const [value, setValue] = useState<'light' | 'dark' | 'system'>('dark');
  const options = [
    { value: 'light', label: 'Light' },
    { value: 'dark', label: 'Dark' },
    { value: 'system', label: 'System' },
  ] as const;
  return <OptionRadioGroup label="Theme" value={value} onChange={setValue} options={options} />;
}

function NewProject() {
  const [template, setTemplate] = useState<string | null>('novel');
  const templates = [
    { id: 'novel', name: 'Novel' },
    { id: 'screenplay', name: 'Screenplay' },
  ];
  const none = () => {};
  const fields = { name: '', parent: '', error: null, onName: none, onChooseParent: none, onClose: none, onGettingStarted: none, onCreate: none };
  return <NewProjectDialog {...fields} templates={templates as never} template={template} onTemplate={setTemplate} />;
}

const chosen: string[] = [];

function Conversations() {
  const list = ['Harbour', 'Lamps', 'Storm'].map((title) => ({ id: title, title, type: 'chat', updatedAt: 'u' }));
  const none = () => {};
  return <ConversationPicker list={list as never} current={{ id: 'Harbour', title: 'Harbour' }} onSelect={(id) => chosen.push(id)} onNew={none} onRename={none} onDelete={none} />;
}

function History() {
  const [selected, setSelected] = useState<string | null>(null);
  const entries: HistoryEntry[] = ['Storm', 'Lamps', 'Harbour'].map((title, at) => ({
    id: title,
    label: 'Edit card',
    createdAt: String(1700000300000 - at * 100000),
    snapshot: false,
    cards: [{ id: title, title, excerpt: '' }],
    boards: [],
  }));
  return <TimelineList entries={entries} filter={{ kind: 'all' } as never} selectedId={selected} onSelect={(id) => (setSelected(id), chosen.push(id))} />;
}

const wordCountBackend = { getWordCountState: () => new Promise(() => {}) };

function Overview() {
  const cards = ['Harbour', 'Lamps', 'Storm'].map((title) => ({ id: title, title }));
  const board = { id: 'b', name: 'Story', columns: [{ id: 'k', name: 'Story', placements: cards.map((card) => ({ card: card.id })) }] };
  const entries = documentEntries(board as never);
  return <OverviewBars entries={entries} cardsById={cardLookupOf(cards as never)} weights={[24, 24, 24]} current={1} onJump={() => {}} />;
}

const ROOMS: { room: string; draw: () => ReactElement; role: 'tablist' | 'radiogroup' | 'listbox'; next: string; back: string; open?: string; chooses?: string }[] = [
  { room: 'the settings sections', draw: () => <Settings />, role: 'tablist', next: 'ArrowDown', back: 'ArrowUp' },
  {
    room: 'the Word Count sections',
    draw: () => <WordCountDialog backend={wordCountBackend as never} project={{ boards: [], cards: [] } as never} preferences={{} as never} onPreferencesChange={() => {}} onClose={() => {}} />,
    role: 'tablist',
    next: 'ArrowDown',
    back: 'ArrowUp',
  },
  { room: 'a settings choice', draw: () => <Theme />, role: 'radiogroup', next: 'ArrowRight', back: 'ArrowUp' },
  { room: "the new project's starting point", draw: () => <NewProject />, role: 'radiogroup', next: 'ArrowDown', back: 'ArrowLeft' },
  { room: 'the Conversations list', draw: () => <Conversations />, role: 'listbox', next: 'ArrowDown', back: 'ArrowUp', open: 'Conversations', chooses: 'Storm' },
  { room: 'the overview strip of the continuous document', draw: () => <Overview />, role: 'listbox', next: 'ArrowDown', back: 'ArrowUp' },
  { room: 'the history timeline', draw: () => <History />, role: 'listbox', next: 'ArrowDown', back: 'ArrowUp', chooses: 'Harbour' },
];

const ITEM = { tablist: 'tab', radiogroup: 'radio', listbox: 'option' } as const;

describe.each(ROOMS)('$room', ({ draw, role, next, back, open, chooses }) => {
  const items = () => screen.getAllByRole(ITEM[role]);
  const marked = () => items().findIndex((item) => item.getAttribute(role === 'radiogroup' ? 'aria-checked' : 'aria-selected') === 'true');
  const focused = () => items().indexOf(document.activeElement as HTMLElement);
  const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

  it('is one Tab stop, its chosen item, and the arrows, Home and End move the focus along it', () => {
    chosen.length = 0;
    render(draw());
    if (open) fireEvent.click(screen.getByRole('button', { name: open }));
    expect(screen.getByRole(role)).toBeTruthy();
    const stops = items().filter((item) => item.tabIndex === 0);
    expect(stops).toHaveLength(1);
    const start = Math.max(marked(), 0);
    expect(stops[0]).toBe(items()[start]);
    // A list that opens to be chosen from takes the focus on its chosen item.
    if (open) expect(focused()).toBe(start);
    stops[0].focus();

    const count = items().length;
    const follows = role !== 'listbox';
    const mark = marked();
    const walk = [next, 'End', 'Home', back].map((key) => {
      press(key);
      return [focused(), marked()];
    });
    const stepped = (start + 1) % count;
    // A tab list and a radio group choose the item moved to, and go round their ends; a list only
    // moves the focus, and stops at them.
    expect(walk).toEqual(
      follows
        ? [[stepped, stepped], [count - 1, count - 1], [0, 0], [count - 1, count - 1]]
        : [[stepped, mark], [count - 1, mark], [0, mark], [0, mark]],
    );
    if (chooses) {
      // In a list the item is chosen by Enter or a click; a list that opened for it closes, and
      // the focus goes back to its button.
      fireEvent.click(items()[count - 1]);
      expect(chosen).toEqual([chooses]);
      if (open) expect(document.activeElement).toBe(screen.getByRole('button', { name: open }));
    }
  });
});
