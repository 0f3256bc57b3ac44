// The order in which a board's cards are read, where a card stands on a board, its neighbours
// within a board or filter, and where a card opens.
import { filterCardIds } from './filters';
import { boardHoldsCard, timelineCardIds } from '../native/types';
import { pathToColumn, sectionPathOf, treeColumnIds } from './sections';
import type { BoardRecord, ProjectRecord, SectionNode } from '../native/records';

export interface ReadingColumn {
  id: string;
  name: string;
  cardIds: string[];
}

/** The columns in the order of the section tree, then the columns the tree does not hold. */
export function readingOrder(board: BoardRecord): ReadingColumn[] {
  const byId = new Map(board.columns.map((column) => [column.id, column]));
  const fromTree = board.sections ? treeColumnIds(board.sections).filter((id) => byId.has(id)) : [];
  const listed = new Set(fromTree);
  const ids = [...new Set(fromTree), ...board.columns.map((column) => column.id).filter((id) => !listed.has(id))];
  return ids.map((id) => {
    const column = byId.get(id)!;
    return { id, name: column.name, cardIds: (column.placements ?? []).map((p) => p.card) };
  });
}

export const flatReadingOrder = (board: BoardRecord) => readingOrder(board).flatMap((column) => column.cardIds);

export interface CardColumn {
  id: string;
  name: string;
  index: number;
}

export function columnOfCard(board: BoardRecord, cardId: string): CardColumn | null {
  for (const column of readingOrder(board)) {
    const index = column.cardIds.indexOf(cardId);
    if (index >= 0) return { id: column.id, name: column.name, index };
  }
  return null;
}

/** The name of the card's column when it differs from the previous card's column name. */
export function changedColumnName(board: BoardRecord, cardId: string, previousCardId: string | null): string | null {
  const column = columnOfCard(board, cardId);
  if (!column) return null;
  const previous = previousCardId ? columnOfCard(board, previousCardId) : null;
  return previous && previous.name === column.name ? null : column.name;
}

export interface ColumnHeading {
  columnName: string;
  section: { id: string; name: string } | null;
  otherSections: string[];
  label: string;
}

/** What is read before a card that starts a new column in sequential reading, else nothing. */
export function columnHeading(board: BoardRecord, cardId: string, previousCardId: string | null): ColumnHeading | null {
  const columnName = changedColumnName(board, cardId, previousCardId);
  if (columnName === null) return null;
  const column = columnOfCard(board, cardId)!;
  const path: SectionNode[] = board.sections ? (pathToColumn(board.sections, column.id) ?? []) : [];
  const named = path.filter((node) => node.name.trim() !== '');
  const innermost = named[named.length - 1];
  return {
    columnName,
    section: innermost ? { id: innermost.id, name: innermost.name } : null,
    otherSections: named.slice(0, -1).map((node) => node.name),
    label: sectionPathOf(board, column.id, columnName).label,
  };
}

export type CardContext = { kind: 'filter'; id: string } | { kind: 'board'; id: string } | { kind: 'timeline'; id: string };

export function contextCardIds(project: ProjectRecord, context: CardContext | null): string[] {
  if (!context) return [];
  if (context.kind === 'filter') return filterCardIds(project, context.id);
  const board = project.boards.find((b) => b.id === context.id);
  if (!board) return [];
  if (context.kind === 'timeline') return timelineCardIds(board);
  return board.kind === 'timeline' ? [] : flatReadingOrder(board);
}

export function neighbours(ids: readonly string[], cardId: string): { previous: string | null; next: string | null } | null {
  const at = ids.indexOf(cardId);
  if (at < 0) return null;
  return { previous: at > 0 ? ids[at - 1] : null, next: at < ids.length - 1 ? ids[at + 1] : null };
}

export interface OpenTarget {
  kind: 'board' | 'filter';
  id: string;
  windowOpen: boolean;
}

export interface OpenRequest {
  cardId: string;
  currentBoardId: string | null;
  fromBoardId: string | null;
  fromFilterId: string | null;
  preferredOrder: readonly string[];
  boardWindows: ReadonlySet<string>;
  filterWindows: ReadonlySet<string>;
}

/** Where a card opens: its current board, its filter or board of origin, else the first board holding it. */
export function whereCardOpens(boards: readonly BoardRecord[], request: OpenRequest): OpenTarget {
  const byId = (id: string | null) => (id ? boards.find((b) => b.id === id) : undefined);
  const holds = (board: BoardRecord | undefined) => !!board && boardHoldsCard(board, request.cardId);
  const board = (id: string) => ({ kind: 'board' as const, id, windowOpen: request.boardWindows.has(id) });
  const current = byId(request.currentBoardId);
  if (current && holds(current)) return { kind: 'board', id: current.id, windowOpen: false };
  if (request.fromFilterId)
    return { kind: 'filter', id: request.fromFilterId, windowOpen: request.filterWindows.has(request.fromFilterId) };
  const from = byId(request.fromBoardId);
  if (from && holds(from)) return board(from.id);
  const preferred = request.preferredOrder.map((id) => byId(id)).filter((b): b is BoardRecord => !!b);
  const first = [...preferred, ...boards.filter((b) => !preferred.includes(b))].find(holds);
  if (first) return board(first.id);
  return { kind: 'filter', id: 'allCards', windowOpen: request.filterWindows.has('allCards') };
}

/** Boards of a role that have at least one column. */
export const boardsOfRole = (boards: readonly BoardRecord[], role: string) =>
  boards.filter((board) => board.role === role && board.columns.length > 0);
