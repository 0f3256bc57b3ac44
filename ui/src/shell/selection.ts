// Which part of a project a window shows, and the rules that keep that choice valid.
import type { Board, Project, ShellSelection } from './types';

export const ALL_CARDS = 'allCards';
export const CARDS_WITHOUT_BOARDS = 'cardsWithoutBoards';

export function timelineCardIds(board: Board): string[] {
  const items = Array.isArray(board.timeline) ? board.timeline : (board.timeline?.items ?? []);
  return items.flatMap((item) => (item.kind === 'card' && typeof item.cardId === 'string' ? [item.cardId] : []));
}

/** Whether a board holds the card: a placement in a column, or a card item on its timeline. */
export function boardHoldsCard(board: Board, cardId: string): boolean {
  if (board.kind === 'timeline') return timelineCardIds(board).includes(cardId);
  return (board.columns ?? []).some((column) => (column.placements ?? []).some((p) => p.card === cardId));
}

/** The ids of every card that some board holds, gathered in one pass over the boards. */
export function cardIdsOnBoards(boards: readonly Board[]): Set<string> {
  const held = new Set<string>();
  for (const board of boards) {
    if (board.kind === 'timeline') for (const id of timelineCardIds(board)) held.add(id);
    else for (const column of board.columns ?? []) for (const placement of column.placements ?? []) held.add(placement.card);
  }
  return held;
}

export function cardsWithoutBoards(project: Project): string[] {
  const held = cardIdsOnBoards(project.boards);
  return project.cards.map((card) => card.id).filter((id) => !held.has(id));
}

export function filterExists(project: Project, id: string): boolean {
  if (id === ALL_CARDS) return true;
  if (id === CARDS_WITHOUT_BOARDS) return cardsWithoutBoards(project).length > 0;
  return (project.filters ?? []).some((filter) => filter.id === id);
}

export function filterName(project: Project, id: string): string {
  if (id === ALL_CARDS) return 'All cards';
  if (id === CARDS_WITHOUT_BOARDS) return 'Cards without boards';
  return project.filters?.find((filter) => filter.id === id)?.name ?? 'Filter';
}

export const boardById = (project: Project, id: string | null | undefined) =>
  id == null ? undefined : project.boards.find((board) => board.id === id);

/** The board a project opens on: its named default, else the first Story board, else the first. */
export function defaultBoard(project: Project): Board | undefined {
  return boardById(project, project.defaultBoardId) ?? project.boards.find((b) => b.role === 'story') ?? project.boards[0];
}

export function defaultSelection(project: Project): ShellSelection {
  const board = defaultBoard(project);
  return board ? { kind: 'board', id: board.id } : { kind: 'home' };
}

/** The boards in the order the user interface shows them. */
export function orderBoardsForDisplay(project: Project): Board[] {
  const byName = (a: Board, b: Board) => a.name.localeCompare(b.name);
  const order = project.boardOrder ?? [];
  if (order.length === 0) return [...project.boards].sort(byName);
  const named = order.map((id) => boardById(project, id)).filter((b): b is Board => !!b);
  return [...named, ...project.boards.filter((b) => !order.includes(b.id)).sort(byName)];
}

export interface SelectionContext {
  project: Project | null;
  initialBoardId?: string | null;
  initialFilterId?: string | null;
  poppedOutBoards?: ReadonlySet<string>;
  poppedOutFilters?: ReadonlySet<string>;
  /** A main-strip window keeps any selection until its stored session has been read. */
  waitingForSession?: boolean;
}

/** The selection a window should show, given what it shows now. */
export function validSelection(current: ShellSelection | null, context: SelectionContext): ShellSelection | null {
  const { project } = context;
  if (!project) return null;
  if (context.initialBoardId && boardById(project, context.initialBoardId)) return { kind: 'board', id: context.initialBoardId };
  if (context.initialFilterId && filterExists(project, context.initialFilterId))
    return { kind: 'filter', id: context.initialFilterId };
  if (current) {
    if (current.kind === 'home' || current.kind === 'chat') return current;
    if (current.kind === 'board' && boardById(project, current.id) && !context.poppedOutBoards?.has(current.id)) return current;
    if (current.kind === 'filter' && filterExists(project, current.id) && !context.poppedOutFilters?.has(current.id))
      return current;
  }
  if (context.waitingForSession) return current;
  return defaultSelection(project);
}

/** The selection restored from a stored last selection. */
export function restoredSelection(project: Project, stored: ShellSelection | null): ShellSelection {
  if (stored?.kind === 'home' || stored?.kind === 'chat') return stored;
  if (stored?.kind === 'board' && boardById(project, stored.id)) return stored;
  if (stored?.kind === 'filter' && filterExists(project, stored.id)) return stored;
  return defaultSelection(project);
}

export const sameSelection = (a: ShellSelection | null, b: ShellSelection | null) =>
  a === b || (!!a && !!b && a.kind === b.kind && ('id' in a ? a.id : null) === ('id' in b ? b.id : null));

/** The board order after dropping `dragged` on `target`: the dragged board lands right before it. */
export function moveBoardBefore(ids: readonly string[], dragged: string, target: string): string[] {
  if (dragged === target || !ids.includes(target)) return [...ids];
  const without = ids.filter((id) => id !== dragged);
  const at = without.indexOf(target);
  return [...without.slice(0, at), dragged, ...without.slice(at)];
}
