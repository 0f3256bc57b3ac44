// The native records the shell reads; the project, its boards and cards are the records of
// native/records.ts.
import type {
  HistoryAvailability,
  Placement,
  RecentProjectListing,
  SavedFilter as NativeSavedFilter,
  TemplateSummary as NativeTemplateSummary,
} from './generated/nativeCommands';
import type { BoardRecord, Column, ProjectRecord } from './records';

export type { Card, Column } from './records';

export interface AppInfo {
  name: string;
  version: string;
}

export type { Placement };

export interface TimelineItem {
  kind?: string;
  cardId?: string;
  [key: string]: unknown;
}

/** A board as every view reads it. */
export type Board = BoardRecord;

export type SavedFilter = Pick<NativeSavedFilter, 'id' | 'name'>;

/** The project as every view reads it. */
export type Project = ProjectRecord;

export type WorkspaceState =
  | { kind: 'no-project-open' }
  | { kind: 'project-open'; root: string; project: Project; history: HistoryAvailability };

export type ShellSelection =
  | { kind: 'home' }
  | { kind: 'chat' }
  | { kind: 'board'; id: string }
  | { kind: 'filter'; id: string };

export interface RecentProject extends Pick<RecentProjectListing, 'path'>, Partial<Pick<RecentProjectListing, 'lastOpenedAt' | 'missing'>> {
  displayName?: string | null;
}

export type TemplateSummary = Omit<NativeTemplateSummary, 'group'> & Partial<Pick<NativeTemplateSummary, 'group'>>;

export function projectOf(workspace: WorkspaceState | null | undefined): Project | null {
  return workspace && workspace.kind === 'project-open' ? workspace.project : null;
}

/** The folder of the open project; null while none is. */
export function rootOf(workspace: WorkspaceState | null | undefined): string | null {
  return workspace && workspace.kind === 'project-open' ? workspace.root : null;
}

/** A board as far as which cards it holds: the full record and the shell's narrower form both are one. */
export interface HoldingBoard {
  kind?: string;
  columns?: readonly Column[];
  timeline?: Board['timeline'] | null;
}

/** The card ids of a timeline board's card items, in item order. */
export function timelineCardIds(board: Pick<HoldingBoard, 'timeline'>): string[] {
  const items = Array.isArray(board.timeline) ? board.timeline : (board.timeline?.items ?? []);
  return items.flatMap((item) => (item.kind === 'card' && typeof item.cardId === 'string' ? [item.cardId] : []));
}

/** The ids of the cards a board holds: its columns' placements, or its timeline's card items. */
export function heldCardIds(board: HoldingBoard): string[] {
  if (board.kind === 'timeline') return timelineCardIds(board);
  return (board.columns ?? []).flatMap((column) => (column.placements ?? []).map((p) => p.card));
}

// The states a window takes keep the boards list of the state before while no board changed
// (keptObjects.ts), and no list of a state is changed in place, so the ids a list holds are
// gathered once per list.
const heldByBoards = new WeakMap<readonly HoldingBoard[], ReadonlySet<string>>();

/** The ids of every card that some board holds, gathered in one pass over the boards. */
export function cardIdsOnBoards(boards: readonly HoldingBoard[]): ReadonlySet<string> {
  const known = heldByBoards.get(boards);
  if (known !== undefined) return known;
  const held = new Set<string>();
  for (const board of boards) for (const id of heldCardIds(board)) held.add(id);
  heldByBoards.set(boards, held);
  return held;
}

/** Whether a board holds the card: a placement in a column, or a card item on its timeline. */
export function boardHoldsCard(board: HoldingBoard, cardId: string): boolean {
  if (board.kind === 'timeline') return timelineCardIds(board).includes(cardId);
  return (board.columns ?? []).some((column) => (column.placements ?? []).some((p) => p.card === cardId));
}

export const boardById = (project: Project, id: string | null | undefined) =>
  id == null ? undefined : project.boards.find((board) => board.id === id);

/** The boards in the order the user interface shows them. */
export function orderBoardsForDisplay(project: Project): Board[] {
  const byName = (a: Board, b: Board) => a.name.localeCompare(b.name);
  const order = project.boardOrder ?? [];
  if (order.length === 0) return [...project.boards].sort(byName);
  const named = order.map((id) => boardById(project, id)).filter((b): b is Board => !!b);
  return [...named, ...project.boards.filter((b) => !order.includes(b.id)).sort(byName)];
}
