import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { Backend } from '../native/backend';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { WordCountStatusBar } from './WordCountStatusBar';
import { GRAMMAR_CATEGORIES } from '../grammar/categories';
import { changeGrammarState, resetGrammarStateForTests } from '../grammar/grammarStore';

const backend = {
  getWordCountSnapshot: () => Promise.resolve({ wordsToday: 1, total: 2 }),
  searchIndexStatus: () => Promise.resolve('ready'),
} as unknown as Backend;

const highlighting = { current: { grammarHighlightActivity: () => 'highlighted' as const } };

afterEach(() => resetGrammarStateForTests());

describe('the legend of the grammar colours', () => {
  it('opens from the highlighting status and lists every category with its colour and name', async () => {
    await act(() => changeGrammarState(() => ({ enabled: true, categories: { nouns: false } })));
    // Escape reaches the legend through the window's shortcuts, as in a project window.
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: () => new Promise(() => {}) }}>
        <WordCountStatusBar backend={backend} boardId="b1" cardId="c1" editorSessionRef={highlighting} onOpenDetails={() => {}} />
      </ShortcutBindingsProvider>,
    );
    const status = await screen.findByRole('button', { name: 'Highlighted' });
    expect(status.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(status);
    const legend = screen.getByRole('dialog', { name: 'Grammar colours' });
    const rows = [...legend.querySelectorAll('[data-grammar-legend]')];
    expect(rows.map((row) => row.getAttribute('data-grammar-legend'))).toEqual(GRAMMAR_CATEGORIES.map(({ id }) => id));
    for (const [at, { id, label, colour }] of GRAMMAR_CATEGORIES.entries()) {
      const row = rows[at] as HTMLElement;
      expect(within(row).getByText(label)).toBeTruthy();
      const swatch = row.querySelector<HTMLElement>('[data-grammar-swatch]')!;
      expect(swatch.style.background).toBe(`var(${colour})`);
      // Dialogue is off by default, and nouns were switched off.
      expect(within(row).queryByText('(off)') !== null).toBe(id === 'nouns' || id === 'dialogue');
    }

    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Grammar colours' })).toBeNull();
    fireEvent.click(status);
    expect(screen.getByRole('dialog', { name: 'Grammar colours' })).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('dialog', { name: 'Grammar colours' })).toBeNull();
  });

  it('is not offered while nothing is highlighted', async () => {
    render(
      <WordCountStatusBar backend={backend} boardId="b1" cardId="c1" editorSessionRef={{ current: { grammarHighlightActivity: () => 'idle' } }} onOpenDetails={() => {}} />,
    );
    await screen.findByText('Total: 2');
    expect(screen.queryByRole('button', { name: /Highlight|Grammar/ })).toBeNull();
  });

  it('has a colour of its own for every category, given by both colour themes', () => {
    const css = readFileSync(join(process.cwd(), 'src/styles/app.css'), 'utf8');
    const colours = GRAMMAR_CATEGORIES.map(({ colour }) => colour);
    expect(new Set(colours).size).toBe(colours.length);
    for (const colour of colours) expect([...css.matchAll(new RegExp(`^\\s*${colour}:`, 'gm'))].length, colour).toBe(2);
  });
});
