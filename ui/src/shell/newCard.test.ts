import { describe, expect, it } from 'vitest';
import type { Backend } from '../native/backend';
import type { Project, WorkspaceState } from '../native/types';
import { contextFor, recordingSave, type Shown, type TestWindow } from './menuTestState';
import { newCard } from './newCard';
import type { NewCardMode } from './windowStore';

// A board of three cards in one column; the native side makes "n1" and puts it where it is asked,
// and is told of the window's stored session.
const cards = ['c1', 'c2', 'c3'].map((id) => ({ id, title: id }));
const boards = [{ id: 'b1', name: 'Plot', columns: [{ id: 'k', name: 'Draft', placements: cards.map((c) => ({ card: c.id })) }] }];
const opened = (project: Partial<Project>) => ({ kind: 'project-open', root: '/w/Novel', project, history: { canUndo: false, canRedo: false } }) as unknown as WorkspaceState;

function making(calls: string[]): Backend {
  const made = opened({ id: 'p', name: 'Novel', boards: boards as never, cards: [...cards, { id: 'n1', title: 'Untitled' }] as never });
  const answer = (name: string) => (...args: unknown[]) => (calls.push([`native.${name}`, ...args].join(' ')), Promise.resolve(made));
  const session = () => (calls.push('native.updateUiSession'), new Promise(() => {}));
  return { beginProjectHistoryGroup: answer('beginProjectHistoryGroup'), createCard: answer('createCard'), moveCard: answer('moveCard'), endProjectHistoryGroup: answer('endProjectHistoryGroup'), updateUiSession: session } as never;
}

const madeBelowC2 = ['editor.save', 'native.beginProjectHistoryGroup New card', 'native.createCard b1 k Untitled', 'native.moveCard b1 n1 k 2', 'native.endProjectHistoryGroup'];

function windowWith(state: Shown, w: TestWindow, calls: string[]) {
  return contextFor({
    ...w,
    state: { kanbanBoardOpen: true, ...state },
    project: { boards: boards as never, cards: cards as never },
    native: making(calls),
    save: w.save ?? recordingSave(calls),
    window: { cardOpener: (id: string) => void calls.push(`open ${id}`), ...w.window },
  });
}

describe('New Card', () => {
  it.each([
    ['a project window on the board, "switch"', 'switch', {}, { highlight: { board: 'b1', cell: 'c2' } }, [...madeBelowC2, 'open n1'], { board: 'b1', cell: 'n1' }, [['n1', 'c2']]],
    ['a project window on the board, "stay"', 'stay', {}, { highlight: { board: 'b1', cell: 'c2' } }, madeBelowC2, { board: 'b1', cell: 'c2' }, []],
    ['a project window over a card tab, "switch"', 'switch', { cardOpen: true, shownCardId: 'c2' }, {}, [...madeBelowC2, 'native.updateUiSession'], { board: '', cell: null }, [['n1', 'c2']]],
    ['a card window', 'switch', { shownCardId: 'c2' }, { kind: 'card' }, [...madeBelowC2, 'open n1'], { board: '', cell: null }, []],
  ] as [string, NewCardMode, Shown, TestWindow & { highlight?: unknown }, string[], unknown, string[][]][])(
    'makes the card below the one shown in %s',
    async (_, mode, state, w, ran, highlight, sources) => {
      const calls: string[] = [];
      const c = windowWith(state, { kind: w.kind, window: w.highlight ? { highlight: w.highlight as never } : {} }, calls);
      await newCard(c, mode);
      expect(calls).toEqual(ran);
      const held = c.window.get();
      expect(held.highlight).toEqual(highlight);
      expect([...held.splitSources]).toEqual(sources);
      expect(held.dialogs.newCard).toBeNull();
      expect(held.error).toBeNull();
    },
  );

  it('opens the card as a tab beside the one it was made below, active with "switch"', async () => {
    const calls: string[] = [];
    const c = windowWith({ cardOpen: true, shownCardId: 'c2' }, {}, calls);
    await newCard(c, 'switch');
    expect(c.window.get().sessions.b1).toMatchObject({ openCardIds: ['c2', 'n1'], activeTab: 'n1' });
  });

  it.each([
    ['a project window with no card shown or highlighted', 'stay', {}, {}],
    ['a card window whose board does not hold its card', 'switch', { shownCardId: 'c9' }, { kind: 'card' }],
  ] as [string, NewCardMode, Shown, TestWindow][])('asks for the title in %s', async (_, mode, state, w) => {
    const calls: string[] = [];
    const c = windowWith(state, w, calls);
    await newCard(c, mode);
    expect(calls).toEqual([]);
    expect(c.window.get().dialogs.newCard).toBe(mode);
  });

  it('makes nothing and shows why when the card shown cannot be saved', async () => {
    const calls: string[] = [];
    const c = windowWith({ cardOpen: true, shownCardId: 'c2' }, { save: () => Promise.reject(new Error('The disk is full')) }, calls);
    await newCard(c, 'switch');
    expect(calls).toEqual([]);
    expect(c.window.get().error).toBe('The disk is full');
  });
});
