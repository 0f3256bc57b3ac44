// Boards and filters popped out of a main window into windows of their own: where the main
// window's selection goes once its workspace has left, and where a selection is shown.
import { ALL_CARDS } from './selection';
import type { Project, ShellSelection } from '../native/types';

export interface PoppedOut {
  boards: ReadonlySet<string>;
  filters: ReadonlySet<string>;
}

export const nonePoppedOut = (): PoppedOut => ({ boards: new Set(), filters: new Set() });

export function withPoppedOut(popped: PoppedOut, target: ShellSelection, out: boolean): PoppedOut {
  if (target.kind !== 'board' && target.kind !== 'filter') return popped;
  const key = target.kind === 'board' ? 'boards' : 'filters';
  const next = new Set(popped[key]);
  if (out) next.add(target.id);
  else next.delete(target.id);
  if (next.size === popped[key].size && [...next].every((id) => popped[key].has(id))) return popped;
  return { ...popped, [key]: next };
}

/**
 * The selection once `left` has gone to its own window: the first board of the board list that
 * is neither it nor popped out, else "All cards" when that is free, else the home page.
 */
export function selectionAfterPopOut(project: Project, left: ShellSelection, popped: PoppedOut): ShellSelection {
  const isLeft = (kind: 'board' | 'filter', id: string) => left.kind === kind && left.id === id;
  const board = project.boards.find((b) => !isLeft('board', b.id) && !popped.boards.has(b.id));
  if (board) return { kind: 'board', id: board.id };
  if (!isLeft('filter', ALL_CARDS) && !popped.filters.has(ALL_CARDS)) return { kind: 'filter', id: ALL_CARDS };
  return { kind: 'home' };
}

/**
 * Whether selecting `target` in this window opens or focuses the target's own window instead:
 * a board window shows only its board and a filter window only its filter.
 */
export function opensElsewhere(target: ShellSelection, own: { boardWindow: string | null; filterWindow: string | null }): boolean {
  if (target.kind === 'board') return own.filterWindow !== null || (own.boardWindow !== null && own.boardWindow !== target.id);
  if (target.kind === 'filter') return own.boardWindow !== null || (own.filterWindow !== null && own.filterWindow !== target.id);
  return false;
}
