import { describe, expect, it } from 'vitest';
import { cardsWithoutBoards, defaultBoard, hasCardsWithoutBoards, moveBoardBefore, restoredSelection, validSelection } from './selection';
import { orderBoardsForDisplay } from '../native/types';
import { emptyBoardSettings } from '../native/records';
import type { Board, Project } from '../native/types';

const kanban = (id: string, name: string, cards: string[], role = 'notes'): Board => ({
  id,
  name,
  kind: 'kanban',
  role,
  columns: [{ id: `${id}-col`, name: 'To do', placements: cards.map((card) => ({ card })) }],
  settings: emptyBoardSettings(),
});
const timeline = (id: string, cards: string[]): Board => ({
  id,
  name: 'Timeline',
  kind: 'timeline',
  columns: [{ id: 'ignored', name: 'x', placements: [{ card: 'loose' }] }],
  settings: emptyBoardSettings(),
  timeline: { items: [{ kind: 'label', id: 'l1', text: 'Act one' }, ...cards.map((cardId) => ({ kind: 'card' as const, cardId }))] },
});
const project = (boards: Board[], extra: Partial<Project> = {}): Project => ({
  name: 'Novel',
  boards,
  cards: ['c1', 'c2', 'loose'].map((id) => ({ id, title: id })),
  filters: [{ id: 'f1', name: 'Saved', criteria: [] }],
  ...extra,
});

describe('default board', () => {
  it.each([
    ['the named default', project([kanban('a', 'A', []), kanban('s', 'S', [], 'story')], { defaultBoardId: 'a' }), 'a'],
    ['a default naming no board is skipped for the first story board', project([kanban('a', 'A', []), kanban('s', 'S', [], 'story')], { defaultBoardId: 'gone' }), 's'],
    ['the first board without a story board', project([kanban('a', 'A', []), kanban('b', 'B', [])]), 'a'],
    ['none without boards', project([]), undefined],
  ])('%s', (_, p, id) => {
    expect(defaultBoard(p)?.id).toBe(id);
  });
});

describe('selection rules', () => {
  const p = project([kanban('a', 'A', ['c1']), kanban('s', 'Story', ['c2'], 'story')]);
  it.each([
    ['no project gives none', null, { kind: 'board', id: 'a' }, {}, null],
    ['home stays', p, { kind: 'home' }, {}, { kind: 'home' }],
    ['an existing board stays', p, { kind: 'board', id: 'a' }, {}, { kind: 'board', id: 'a' }],
    ['a deleted board gives the default board', p, { kind: 'board', id: 'gone' }, {}, { kind: 'board', id: 's' }],
    ['a popped-out board gives way', p, { kind: 'board', id: 'a' }, { poppedOutBoards: new Set(['a']) }, { kind: 'board', id: 's' }],
    ['cards without boards is gone once every card is on a board', project([kanban('a', 'A', ['c1', 'c2', 'loose'])]), { kind: 'filter', id: 'cardsWithoutBoards' }, {}, { kind: 'board', id: 'a' }],
    ['a board window is pinned to its board', p, { kind: 'home' }, { initialBoardId: 'a' }, { kind: 'board', id: 'a' }],
    ['a board window whose board was deleted takes the default', p, { kind: 'board', id: 'gone' }, { initialBoardId: 'gone' }, { kind: 'board', id: 's' }],
    ['a main window keeps any choice until its session is read', p, { kind: 'board', id: 'gone' }, { waitingForSession: true }, { kind: 'board', id: 'gone' }],
    ['none in a project without boards gives home', project([]), null, {}, { kind: 'home' }],
  ] as const)('%s', (_, proj, current, context, expected) => {
    expect(validSelection(current as never, { project: proj as Project | null, ...context })).toEqual(expected);
  });

  it.each([
    [{ kind: 'chat' }, project([]), { kind: 'chat' }],
    [{ kind: 'filter', id: 'f1' }, p, { kind: 'filter', id: 'f1' }],
    [{ kind: 'filter', id: 'gone' }, p, { kind: 'board', id: 's' }],
    [null, project([]), { kind: 'home' }],
  ] as const)('restores %j', (stored, proj, expected) => {
    expect(restoredSelection(proj, stored as never)).toEqual(expected);
  });

  it('counts a card on a timeline as on a board, and only the timeline items of a timeline board', () => {
    expect(cardsWithoutBoards(project([kanban('a', 'A', ['c1']), timeline('t', ['c2'])]))).toEqual(['loose']);
  });

  it('a state that keeps the boards list but not the cards, or the other way round, is answered for itself', () => {
    const boards = [kanban('a', 'A', ['c1', 'c2'])];
    const first = project(boards);
    expect(hasCardsWithoutBoards(first)).toBe(true);
    // The next state kept the boards list (no board changed) and lost the loose card.
    const placed = { ...first, cards: first.cards.filter((card) => card.id !== 'loose') };
    expect(hasCardsWithoutBoards(placed)).toBe(false);
    expect(cardsWithoutBoards(placed)).toEqual([]);
    // A new boards list that places fewer cards.
    expect(cardsWithoutBoards({ ...placed, boards: [kanban('a', 'A', ['c1'])] })).toEqual(['c2']);
  });

  it('orders boards by the explicit order, then the rest by name', () => {
    const boards = [kanban('a', 'Zeta', []), kanban('b', 'Alpha', []), kanban('c', 'Mid', [])];
    expect(orderBoardsForDisplay(project(boards, { boardOrder: ['c', 'gone'] })).map((b) => b.id)).toEqual(['c', 'b', 'a']);
    expect(orderBoardsForDisplay(project(boards)).map((b) => b.id)).toEqual(['b', 'c', 'a']);
  });
});

describe('moveBoardBefore', () => {
  it.each([
    ['A', 'C', ['B', 'A', 'C']],
    ['C', 'A', ['C', 'A', 'B']],
    ['B', 'B', ['A', 'B', 'C']],
    ['A', 'gone', ['A', 'B', 'C']],
  ])('dragging %s onto %s gives %j', (dragged, target, order) => {
    expect(moveBoardBefore(['A', 'B', 'C'], dragged, target)).toEqual(order);
  });
});
