// Where the focus lands after each way the keyboard leaves a board's tile: every row of the card
// menu as the board draws it (walked from the drawn menu, so that a new row is covered), the
// board's own keys and its dialogs. The board is the real one over a backend that keeps the
// project in memory and answers each command with the changed project, as the native side does.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Backend } from '../native/backend';
import type { BoardRecord, ProjectRecord } from '../native/records';
import { defaultBoardSession } from '../native/uiSession';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { setWorkspace, useWorkspace } from '../workspace/workspaceStore';
import { boardWithMove } from './boardController';
import { CARD_MENU_ACTIONS, type CardMenuAction } from './CardMenu';
import { CardOpeningProvider } from './cardOpening';
import { CARD_TYPE } from './dragDrop';
import { KanbanBoard } from './KanbanBoard';
import { withoutSizes } from '../test/noLayout';

beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
  withoutSizes();
});
afterEach(cleanup);

const card = (id: string, title: string, more: object = {}) => ({ id, title, body: '', bodyExcerpt: `${title} text.`, bodyWordCount: 2, fields: {}, ...more });
const board = (id: string, name: string, columns: [string, string, string[]][]): BoardRecord =>
  ({
    id,
    name,
    kind: 'kanban',
    columns: columns.map(([columnId, columnName, cards]) => ({ id: columnId, name: columnName, placements: cards.map((c) => ({ card: c })) })),
    settings: { cardFaceFields: [], emphasizedFields: [] },
  }) as unknown as BoardRecord;

// The middle card of the first column carries an image, so that every row of its menu is drawn.
const fixture = (): ProjectRecord =>
  ({
    name: 'Novel',
    boards: [
      board('story', 'Story', [
        ['c1', 'Act one', ['a', 'b', 'c']],
        ['c2', 'Act two', []],
      ]),
      board('notes', 'Notes', [['n1', 'Ideas', []]]),
    ],
    cards: [card('a', 'Harbour'), card('b', 'Lamps', { cardImage: 'images/lamp.png' }), card('c', 'Market')],
    fields: [],
  }) as unknown as ProjectRecord;

/** The native side in memory: each command changes the project and answers the state after it. */
function memoryBackend() {
  let project = fixture();
  const answer = (change: (p: ProjectRecord) => ProjectRecord) => {
    project = change(JSON.parse(JSON.stringify(project)));
    const state = { kind: 'project-open' as const, root: '/p', project: JSON.parse(JSON.stringify(project)), history: { canUndo: true, canRedo: false } };
    return Promise.resolve(state);
  };
  const onBoard = (id: string, change: (b: BoardRecord) => BoardRecord) => (p: ProjectRecord) => ({ ...p, boards: p.boards.map((b) => (b.id === id ? change(b) : b)) });
  const withoutCard = (b: BoardRecord, c: string) => ({ ...b, columns: b.columns.map((col) => ({ ...col, placements: (col.placements ?? []).filter((pl) => pl.card !== c) })) });
  const withCard = (b: BoardRecord, column: string, c: string) =>
    b.columns.some((col) => (col.placements ?? []).some((pl) => pl.card === c)) ? b : boardWithMove(b, c, column, Number.MAX_SAFE_INTEGER);
  const backend = {
    getShortcutOverrides: () => Promise.resolve({}),
    moveCard: (b: string, c: string, column: string, index: number) => answer(onBoard(b, (x) => boardWithMove(x, c, column, index))),
    moveCardToBoard: (from: string, c: string, to: string, column: string) =>
      answer((p) => onBoard(to, (x) => withCard(x, column, c))(onBoard(from, (x) => withoutCard(x, c))(p))),
    placeCard: (b: string, column: string, c: string) => answer(onBoard(b, (x) => withCard(x, column, c))),
    unplaceCard: (b: string, c: string) => answer(onBoard(b, (x) => withoutCard(x, c))),
    trashCard: (c: string) => answer((p) => ({ ...p, cards: p.cards.filter((x) => x.id !== c), boards: p.boards.map((x) => withoutCard(x, c)) })),
    updateCardFaceStyle: (c: string, faceColorId: string | null) => answer((p) => ({ ...p, cards: p.cards.map((x) => (x.id === c ? { ...x, faceColorId } : x)) })),
    clearCardImage: (c: string) => answer((p) => ({ ...p, cards: p.cards.map((x) => (x.id === c ? { ...x, cardImage: null } : x)) })),
    createCard: (b: string, column: string, title: string) =>
      answer((p) => onBoard(b, (x) => withCard(x, column, 'new'))({ ...p, cards: [...p.cards, card('new', title)] })),
  };
  return backend as unknown as Backend;
}

/** How the window shows the board: as a board, as a list, or not (another view in its place). */
type BoardShown = 'board' | 'list' | 'gone';

/**
 * The board as the shell draws it, with the state of the workspace store, and a stand-in for the
 * editor a card tab opens. Shown as a list or not at all, a control stands beside it named as the
 * board's cell "c" is.
 */
function Window({ backend, shown = 'board' }: { backend: Backend; shown?: BoardShown }) {
  const state = useWorkspace();
  if (state?.kind !== 'project-open') return null;
  const project = state.project as unknown as ProjectRecord;
  const editor = () => document.querySelector<HTMLElement>('[aria-label="Card body"]')?.focus();
  return (
    <CardOpeningProvider value={{ openCard: editor, openCardAsTab: editor, openCardInWindow: () => {} }}>
      <ShortcutBindingsProvider backend={backend}>
        {shown !== 'gone' && (
          <KanbanBoard
            backend={backend}
            project={project}
            projectRoot="/p"
            board={project.boards[0]}
            session={{ ...defaultBoardSession(), boardDisplayMode: shown === 'list' ? 'list' : 'board' }}
            onUpdateSession={() => {}}
            onError={(message) => message && console.error(message)}
            onCardLeftBoard={() => {}}
          />
        )}
        {shown !== 'board' && (
          <button type="button" data-cell-id="c">
            Stand-in
          </button>
        )}
        <div aria-label="Card body" tabIndex={-1} />
        {/* Stand-ins for the window's controls around the board: a sidebar link and a panel's button. */}
        <a href="#all-cards">All cards</a>
        <button type="button">Confirm</button>
      </ShortcutBindingsProvider>
    </CardOpeningProvider>
  );
}

async function drawBoard() {
  const backend = memoryBackend();
  const first = await backend.moveCard('story', 'a', 'c1', 0);
  act(() => setWorkspace(first));
  const view = render(<Window backend={backend} />);
  const tile = tileOf('b');
  act(() => tile.focus());
  await waitFor(() => expect(document.activeElement).toBe(tile));
  return { backend, redraw: (shown: BoardShown) => view.rerender(<Window backend={backend} shown={shown} />) };
}

const tileOf = (cell: string) => document.querySelector<HTMLElement>(`[data-cell-id="${cell}"]`)!;
const focusedName = () => {
  const active = document.activeElement;
  if (!active || active === document.body) return 'nothing';
  return active.getAttribute('data-cell-id') ?? active.getAttribute('aria-label') ?? active.textContent ?? active.tagName;
};

/** The open menus' rows, the innermost menu's last. */
const openMenus = () => screen.queryAllByRole('menu');

async function openCardMenu() {
  fireEvent.keyDown(tileOf('b'), { key: 'F10', shiftKey: true });
  await waitFor(() => expect(openMenus()).toHaveLength(1));
}

/** Opens the submenus of a path of labels with the keyboard and answers the last menu's rows. */
async function rowsAt(path: string[]) {
  for (const [depth, label] of path.entries()) {
    const trigger = within(openMenus()[depth]).getByRole('menuitem', { name: label });
    act(() => trigger.focus());
    fireEvent.keyDown(trigger, { key: 'ArrowRight' });
    await waitFor(() => expect(openMenus()).toHaveLength(depth + 2));
  }
  return within(openMenus()[path.length]).getAllByRole('menuitem');
}

interface Leaf {
  path: string[];
  label: string;
  action: CardMenuAction;
}

/** Every row of the card menu that acts, as drawn: its submenus' labels, its label and its action. */
async function menuLeaves(path: string[] = []): Promise<Leaf[]> {
  if (path.length === 0) await openCardMenu();
  const rows = (await rowsAt(path)).map((row) => ({
    label: row.textContent!.replace('›', '').trim(),
    submenu: row.getAttribute('aria-haspopup') === 'menu',
    action: row.getAttribute('data-card-action') as CardMenuAction | null,
    disabled: row.hasAttribute('data-disabled'),
  }));
  const leaves: Leaf[] = [];
  for (const row of rows) {
    if (row.disabled) continue;
    if (row.submenu) {
      // Each submenu is walked from a menu opened afresh down its path.
      fireEvent.keyDown(openMenus()[0], { key: 'Escape' });
      await waitFor(() => expect(openMenus()).toHaveLength(0));
      await openCardMenu();
      leaves.push(...(await menuLeaves([...path, row.label])));
    } else leaves.push({ path, label: row.label, action: row.action! });
  }
  return leaves;
}

/**
 * Where the focus is once each action is done, and what the author does in the dialog it
 * opens. "b" is the card whose menu was used, "c" the card after it, which takes its place
 * when it leaves the board.
 */
const afterAction: Record<CardMenuAction, { then?: () => void; focused: string }> = {
  'open-in-popup': { focused: 'b' },
  'open-in-tab': { focused: 'Card body' },
  'face-color': { focused: 'b' },
  'face-gradient': { focused: 'b' },
  'associate-image': { then: () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })), focused: 'b' },
  'clear-image': { focused: 'b' },
  reorder: { focused: 'b' },
  'move-to-column': { focused: 'b' },
  'add-to-board': { focused: 'b' },
  'move-to-board': { focused: 'c' },
  'remove-from-board': { focused: 'c' },
  'delete-card': { then: () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Delete Card' })), focused: 'c' },
};

describe('the focus after a card menu action', () => {
  it('covers every action the menu declares, each drawn for the fixture card', async () => {
    await drawBoard();
    const drawn = new Set((await menuLeaves()).map((leaf) => leaf.action));
    expect([...drawn].sort()).toEqual([...CARD_MENU_ACTIONS].sort());
    // It opens every submenu of the menu, and it is the file's first board: on a loaded machine
    // that takes a while.
  }, 120000);

  it('lands where each row of the menu leaves it, never on nothing', async () => {
    await drawBoard();
    const leaves = await menuLeaves();
    cleanup();
    for (const leaf of leaves) {
      await drawBoard();
      await openCardMenu();
      const choice = (await rowsAt(leaf.path)).find((r) => r.textContent!.trim() === leaf.label)!;
      act(() => choice.focus());
      fireEvent.keyDown(choice, { key: 'Enter' });
      const rule = afterAction[leaf.action];
      if (rule.then) {
        await waitFor(() => expect(screen.getByRole('dialog')).toBeTruthy());
        act(rule.then);
      }
      await waitFor(() => expect(openMenus()).toHaveLength(0));
      // The row's path is part of what is compared, so that a failure names the row.
      const row = [...leaf.path, leaf.label].join(' › ');
      await waitFor(() => expect(focusedName()).toBe(rule.focused)).catch(() => {});
      expect(`${row} → ${focusedName()}`).toBe(`${row} → ${rule.focused}`);
      cleanup();
    }
    // It draws the board once for every row of the menu: on a loaded machine that takes a while.
  }, 120000);
});

const press = (key: string, more: object = {}) => fireEvent.keyDown(document.activeElement ?? document.body, { key, ...more });

describe('the focus after the board keys and dialogs', () => {
  // The dialog takes the focus from the tile as it opens.
  const deleteDialog = async () => {
    press('Delete');
    const dialog = await screen.findByRole('dialog', { name: 'Delete Card' });
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    return within(dialog);
  };
  // From the focused tile of "b" (the middle card of the first column).
  it.for<{ name: string; keys: () => Promise<unknown> | void; focused: string }>([
    { name: 'Delete, then Cancel', keys: async () => fireEvent.click((await deleteDialog()).getByRole('button', { name: 'Cancel' })), focused: 'b' },
    {
      name: 'Delete, then Escape',
      keys: async () => {
        (await deleteDialog()).getByRole('button', { name: 'Cancel' });
        press('Escape');
      },
      focused: 'b',
    },
    { name: 'Delete, then Delete Card', keys: async () => fireEvent.click((await deleteDialog()).getByRole('button', { name: 'Delete Card' })), focused: 'c' },
    { name: 'Ctrl+Shift+Right moves the card to the next column', keys: () => void press('ArrowRight', { ctrlKey: true, shiftKey: true }), focused: 'b' },
    { name: 'Ctrl+Shift+Down moves it down its column', keys: () => void press('ArrowDown', { ctrlKey: true, shiftKey: true }), focused: 'b' },
    { name: 'Home', keys: () => void press('Home'), focused: 'a' },
    { name: 'End', keys: () => void press('End'), focused: 'c' },
    { name: 'Enter opens the card', keys: () => void press('Enter'), focused: 'Card body' },
  ])('$name: the focus lands on $focused', async ({ keys, focused }) => {
    await drawBoard();
    await act(async () => keys());
    await waitFor(() => expect(focusedName()).toBe(focused));
  });

  it('a move undone elsewhere draws the tile anew in its old column, and it keeps the focus', async () => {
    const { backend } = await drawBoard();
    press('ArrowRight', { ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(tileOf('b').closest('section')?.id).toBe('column-c2'));
    await waitFor(() => expect(focusedName()).toBe('b'));
    const undone = await backend.moveCard('story', 'b', 'c1', 1);
    act(() => setWorkspace(undone));
    await waitFor(() => expect(tileOf('b').closest('section')?.id).toBe('column-c1'));
    await waitFor(() => expect(focusedName()).toBe('b'));
  });

  it('a card made in the column field takes the focus, and Escape there gives it to the slot', async () => {
    await drawBoard();
    fireEvent.click(document.querySelector<HTMLElement>('[data-cell-id="new:c2"]')!);
    const field = await screen.findByRole('textbox', { name: 'Card title' });
    fireEvent.change(field, { target: { value: 'Pier' } });
    fireEvent.submit(field.closest('form')!);
    await waitFor(() => expect(focusedName()).toBe('new'));
    fireEvent.click(document.querySelector<HTMLElement>('[data-cell-id="new:c2"]')!);
    fireEvent.keyDown(await screen.findByRole('textbox', { name: 'Card title' }), { key: 'Escape' });
    await waitFor(() => expect(focusedName()).toBe('new:c2'));
  });
});

const framesDrawn = () => act(async () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done())))));

describe('the board keys and the other controls of the window', () => {
  const FOCUSABLE = 'a[href], button:not([disabled]), input, select, textarea, [tabindex]';
  const KEYS: [string, object][] = [
    ['Enter', {}],
    [' ', {}],
    ['ArrowDown', {}],
    ['ArrowRight', {}],
    ['Home', {}],
    ['End', {}],
    ['ArrowRight', { ctrlKey: true, shiftKey: true }],
  ];

  it('leaves every key pressed on a control that is not a cell to that control, with the highlight where it was', async () => {
    await drawBoard();
    await framesDrawn();
    // Every focusable element drawn, so that a control added to the board (or beside it) is covered.
    const controls = [...document.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => !element.closest('[data-cell-id]') && element.getAttribute('aria-label') !== 'Card body');
    expect(controls.length).toBeGreaterThan(3);
    const taken: string[] = [];
    for (const control of controls) {
      for (const [key, more] of KEYS) {
        act(() => control.focus());
        const name = `${control.getAttribute('aria-label') ?? control.textContent?.trim()} ${JSON.stringify(key)}`;
        if (!fireEvent.keyDown(control, { key, ...more })) taken.push(`${name} prevented`);
        if (tileOf('b').getAttribute('aria-current') !== 'true') taken.push(`${name} moved the highlight`);
      }
    }
    expect(taken).toEqual([]);
    // Nothing took the focus from the last control pressed.
    await framesDrawn();
    expect(focusedName()).toBe('Confirm');
  });

  it.for<{ name: string; key: string; focused: string }>([
    { name: 'an arrow moves the highlight', key: 'ArrowDown', focused: 'c' },
    { name: 'Enter opens the highlighted card', key: 'Enter', focused: 'Card body' },
  ])('with the focus on nothing, $name', async ({ key, focused }) => {
    await drawBoard();
    act(() => (document.activeElement as HTMLElement).blur());
    fireEvent.keyDown(document.body, { key });
    await waitFor(() => expect(focusedName()).toBe(focused));
  });
});

describe('the focus the board gives a cell a few frames later', () => {
  it.for<{ name: string; shown: BoardShown }>([
    { name: 'the board has gone', shown: 'gone' },
    { name: 'the board is shown as a list', shown: 'list' },
  ])('is not given once $name', async ({ shown }) => {
    const { redraw } = await drawBoard();
    // The highlight moves on to "c", whose tile takes the focus two frames later; before then the
    // board leaves the window, and a control named as "c" is drawn beside what takes its place.
    fireEvent.keyDown(tileOf('b'), { key: 'ArrowDown' });
    act(() => redraw(shown));
    await framesDrawn();
    expect(focusedName()).not.toBe('c');
  });
});

describe('a card moved from the menu of its list row', () => {
  /** The board shown as a list, its moves recorded as the native side is asked for them. */
  async function drawList() {
    const backend = memoryBackend();
    const moves: unknown[][] = [];
    const first = await backend.moveCard('story', 'a', 'c1', 0);
    const move = backend.moveCard.bind(backend);
    backend.moveCard = (...args: Parameters<Backend['moveCard']>) => {
      moves.push(args);
      return move(...args);
    };
    act(() => setWorkspace(first));
    render(<Window backend={backend} shown="list" />);
    return moves;
  }
  const rowsOf = (column: string) => within(screen.getByRole('rowgroup', { name: `${column} section rows` }));
  /** The menu of a row's title, opened from the keys. */
  async function rowMenu(title: string) {
    const button = screen.getByRole('button', { name: title });
    act(() => button.focus());
    fireEvent.keyDown(button, { key: 'F10', shiftKey: true });
    fireEvent.contextMenu(button);
    await waitFor(() => expect(openMenus()).toHaveLength(1));
  }
  async function choose(path: string[]) {
    const rows = await rowsAt(path.slice(0, -1));
    const row = rows.find((r) => r.textContent!.trim() === path[path.length - 1])!;
    act(() => row.focus());
    fireEvent.keyDown(row, { key: 'Enter' });
    await waitFor(() => expect(openMenus()).toHaveLength(0));
  }

  it('Move to Column of a list row’s menu moves the card as a drop at the end of the column does', async () => {
    const byDrop = await drawList();
    const text = JSON.stringify({ card: 'a', fromBoard: 'story' });
    const data = { types: [CARD_TYPE, 'text/plain'], getData: (type: string) => (type === CARD_TYPE || type === 'text/plain' ? text : ''), dropEffect: '' };
    const rows = screen.getByRole('rowgroup', { name: 'Act two section rows' });
    fireEvent.dragOver(rows, { dataTransfer: data });
    fireEvent.drop(rows, { dataTransfer: data, clientY: 10000 });
    await waitFor(() => expect(byDrop).toHaveLength(1));
    cleanup();

    const byKeys = await drawList();
    await rowMenu('Harbour');
    await choose(['Move to Column', 'Act two']);
    await waitFor(() => expect(byKeys).toHaveLength(1));
    expect(byKeys).toEqual(byDrop);
    expect(byKeys).toEqual([['story', 'a', 'c2', 0]]);
  });

  it.each([
    [['Move to Column', 'Act two'], 'Act two', ['story', 'a', 'c2', 0]],
    [['Re-Order', 'Move down'], 'Act one', ['story', 'a', 'c1', 1]],
  ])('%j keeps the focus on the moved card’s row, drawn anew at its place', async (path, column, moved) => {
    const moves = await drawList();
    await rowMenu('Harbour');
    await choose(path);
    await waitFor(() => expect(moves).toEqual([moved]));
    await waitFor(() => expect(document.activeElement).toBe(rowsOf(column).getByRole('button', { name: 'Harbour' })));
  });

  it('offers only the other columns of the board', async () => {
    await drawList();
    await rowMenu('Lamps');
    expect((await rowsAt(['Move to Column'])).map((r) => r.textContent)).toEqual(['Act two']);
  });
});
