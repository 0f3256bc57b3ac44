import { describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/react';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { type ShortcutId, defaultShortcutBindings } from '../kit/shortcuts';
import { CommandPalette } from './CommandPalette';
import { MainShellShortcuts } from './MainShellShortcuts';
import { NO_DIALOGS, type WindowState } from './windowStore';
import { defaultBoardSession } from '../native/uiSession';
import type { MenuEditorSession } from './menuTypes';
import { contextFor, recordStoreChanges, recording, recordingNative, recordingSave, type Shown } from './menuTestState';

// The windows a press may find. The editor is in the window's editor store: a press asks it
// for the editor focused at the moment of the press.
const board: Shown = { projectOpen: true, boardOpen: true, kanbanBoardOpen: true };
const editing: Shown = { ...board, cardOpen: true, editorActive: true, formatEnabled: true };
// The cards the window's sequence moved to, in order.
const navigated: string[] = [];
const between = (previousId: string | null, nextId: string | null): Shown => ({ ...editing, cardNavigation: { previousId, nextId, navigate: (id) => navigated.push(id) } });
const windows = {
  home: { state: {}, editor: null },
  'a board': { state: board, editor: null },
  'a card in the editor': { state: editing, editor: {} },
  'the Markdown source': { state: { ...editing, formatEnabled: false }, editor: { canFormat: () => false } },
  'an editor refusing the command': { state: editing, editor: { runFormat: () => false } },
  'an editor without a clipboard': { state: editing, editor: { cut: undefined, paste: undefined } },
  'a text field': { state: editing, editor: {}, field: true },
  'screenplay formatting': { state: { ...editing, screenplayEffective: true }, editor: {} },
  'an open dialog': { state: {}, editor: null, window: { dialogs: { ...NO_DIALOGS, about: true } } },
  'distraction-free': { state: { ...editing, distractionFree: true }, editor: {} },
  'a card between two others': { state: between('c1', 'c3'), editor: {} },
  'the last card of its sequence': { state: between('c1', null), editor: {} },
  'the continuous document': {
    state: between('c1', 'c3'),
    editor: {},
    window: { sessions: { b1: { ...defaultBoardSession(), continuousDocumentOpen: true, activeTab: 'continuous', continuousAnchorCardId: 'c2' } } },
  },
} satisfies Record<string, { state: Shown; editor: Record<string, unknown> | null; field?: true; window?: Partial<WindowState> }>;
type Window = keyof typeof windows;

// The keys of a shortcut's default binding as a press makes them.
const KEY_NAMES: Record<string, string> = { comma: ',', escape: 'Escape', tab: 'Tab', f11: 'F11', arrowup: 'ArrowUp', arrowdown: 'ArrowDown' };
const pressOf = (id: ShortcutId) => {
  const b = defaultShortcutBindings(false)[id];
  const code = /^\d$/.test(b.key) ? `Digit${b.key}` : undefined;
  return { key: KEY_NAMES[b.key] ?? b.key, code, ctrlKey: b.ctrl, shiftKey: b.shift, altKey: b.alt, metaKey: b.meta };
};

// Presses a shortcut in a window: whether the window took the press from the page, and what it ran.
function press(shortcut: ShortcutId, name: Window) {
  const w: { state: Shown; editor: Record<string, unknown> | null; field?: true; window?: Partial<WindowState> } = windows[name];
  const calls: string[] = [];
  const answers = { canFormat: () => true, ...w.editor };
  const ctx = contextFor({
    state: w.state,
    window: w.window,
    editor: w.editor ? (recording(calls, 'editor.', answers) as MenuEditorSession) : null,
    save: recordingSave(calls),
    native: recordingNative(calls),
  });
  recordStoreChanges(ctx, calls);
  const { container } = render(
    <ShortcutBindingsProvider backend={{ getShortcutOverrides: () => new Promise(() => {}) }}>
      <MainShellShortcuts ctx={ctx} />
      <CommandPalette backend={{} as never} projectOpen={false} commands={[]} onSelectCard={() => {}} />
      {w.field && <input aria-label="Name" />}
    </ShortcutBindingsProvider>,
  );
  const target = container.querySelector('input[aria-label="Name"]') ?? document.body;
  if (target instanceof HTMLInputElement) target.focus();
  const taken = !fireEvent.keyDown(target, pressOf(shortcut));
  if (document.activeElement === container.querySelector('input[aria-label="Search"]')) calls.push('search field focused');
  // A board's session as its tabs: those open and the active one.
  const tabsOf = (call: string) =>
    call.replace(/^(window\.sessions\.\S+) (.*)$/, (_, key: string, json: string) => {
      const session = JSON.parse(json) as { openCardIds: string[]; activeTab: string };
      return `${key} tabs ${session.openCardIds.join(',') || 'none'}, ${session.activeTab} active`;
    });
  // A change of the stored session as the members it changes.
  const membersOf = (call: string) =>
    call.replace(/^(native\.updateUiSession) (.*)$/, (_, name: string, json: string) => `${name} ${Object.keys(JSON.parse(json) as object).join(', ')}`);
  const ran = calls.map(tabsOf).map(membersOf);
  return taken ? ran : ran.length > 0 ? ['declined after', ...ran] : 'goes on to the page';
}

describe('the main window shortcuts', () => {
  it.each([
    // Undo and redo step whenever a project is open, whatever the menu's Undo shows.
    ['edit.undo', 'home', 'goes on to the page'],
    ['edit.undo', 'a board', ['native.undoProject']],
    ['edit.redo', 'a board', ['native.redoProject']],
    ['edit.redo', 'home', 'goes on to the page'],
    // The clipboard goes to the focused editor, never from a text field.
    ['edit.cut', 'a card in the editor', ['editor.cut']],
    ['edit.copy', 'a card in the editor', ['editor.copy']],
    ['edit.paste', 'a card in the editor', ['editor.paste']],
    ['edit.copy', 'a board', 'goes on to the page'],
    ['edit.copy', 'a text field', 'goes on to the page'],
    ['edit.cut', 'an editor without a clipboard', 'goes on to the page'],
    ['edit.select-all', 'a card in the editor', ['editor.selectAll']],
    ['edit.select-all', 'a text field', 'goes on to the page'],
    ['edit.find', 'a card in the editor', ['editor.openFind find']],
    ['edit.find-replace', 'a card in the editor', ['editor.openFind replace']],
    ['edit.find', 'a board', 'goes on to the page'],
    ['view.distraction-free', 'a card in the editor', ['editor.toggleDistractionFree']],
    ['view.distraction-free', 'home', 'goes on to the page'],
    ['editor.toggle-markdown', 'a card in the editor', ['editor.toggleMarkdownView']],
    // Formatting asks the editor whether it formats, and passes the editor's refusal on.
    ['format.bold', 'a card in the editor', ['editor.runFormat bold']],
    ['format.italic', 'screenplay formatting', ['editor.runFormat italic']],
    ['format.underline', 'a card in the editor', ['editor.runFormat underline']],
    ['format.bold', 'the Markdown source', 'goes on to the page'],
    ['format.bold', 'an editor refusing the command', 'goes on to the page'],
    ['format.bulleted-list', 'a card in the editor', ['editor.runFormat bulleted-list']],
    ['format.numbered-list', 'a card in the editor', ['editor.runFormat numbered-list']],
    ['format.bulleted-list', 'screenplay formatting', 'goes on to the page'],
    ['format.insert-link', 'a card in the editor', ['editor.openInsertLink']],
    ['format.insert-link', 'the Markdown source', 'goes on to the page'],
    ['edit.split-card', 'a card in the editor', ['editor.splitCard switch']],
    ['edit.split-card-stay', 'a card in the editor', ['editor.splitCard stay']],
    ['edit.split-card-stay', 'a board', 'goes on to the page'],
    // The rows that run while their menu item is enabled.
    ['file.save', 'a board', ['editor.save']],
    ['file.save', 'home', 'goes on to the page'],
    ['file.application-settings', 'home', ['window.dialogs.settings "general"']],
    // New Card asks for the card's title where the board shows no card to put it below.
    ['project.new-card', 'a board', ['window.dialogs.newCard "switch"']],
    ['project.new-card', 'home', 'goes on to the page'],
    ['project.new-card-stay', 'a board', ['window.dialogs.newCard "stay"']],
    ['project.new-card-stay', 'home', 'goes on to the page'],
    ['view.ai-panel', 'a card in the editor', ['window.panels.ai true']],
    ['view.ai-panel', 'home', 'goes on to the page'],
    // The tabs, the search field and the dialogs.
    // The tab keys change the board's session in the window's store and store it.
    ['tabs.next', 'a card in the editor', ['window.sessions.b1 tabs c2, board active', 'native.updateUiSession sessions, lastSelection, recentOpenedCardIds']],
    ['tabs.previous', 'a card in the editor', ['window.sessions.b1 tabs c2, board active', 'native.updateUiSession sessions, lastSelection, recentOpenedCardIds']],
    ['tabs.close-editor', 'a card in the editor', ['window.sessions.b1 tabs none, board active', 'native.updateUiSession sessions, lastSelection, recentOpenedCardIds']],
    ['tabs.close-editor', 'a board', ['native.updateUiSession sessions, lastSelection, recentOpenedCardIds']],
    ['tabs.next', 'home', 'goes on to the page'],
    ['global.search.focus', 'home', ['search field focused']],
    ['global.escape.dismiss', 'an open dialog', ['window.dialogs.about false']],
    ['global.escape.dismiss', 'distraction-free', ['window.distractionFree false']],
    ['global.escape.dismiss', 'home', 'goes on to the page'],
    // The editor's keys to the cards beside it in the window's sequence: the press goes to the
    // sequence (below) where there is a card to go to, else on to the page.
    ['editor.previous-card', 'a card between two others', []],
    ['editor.next-card', 'a card between two others', []],
    ['editor.next-card', 'the last card of its sequence', 'goes on to the page'],
    ['editor.next-card', 'the continuous document', 'goes on to the page'],
    ['editor.previous-card', 'a card in the editor', 'goes on to the page'],
  ] as [ShortcutId, Window, string[] | string][])('%s in %s', (shortcut, name, expected) => {
    expect(press(shortcut, name)).toEqual(expected);
  });

  it("moves along the window's sequence with the editor's keys", () => {
    navigated.length = 0;
    for (const [shortcut, name] of [
      ['editor.next-card', 'a card between two others'],
      ['editor.previous-card', 'a card between two others'],
      ['editor.next-card', 'the last card of its sequence'],
    ] as [ShortcutId, Window][]) {
      press(shortcut, name);
      cleanup();
    }
    expect(navigated).toEqual(['c3', 'c1']);
  });
});
