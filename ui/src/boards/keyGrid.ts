// Arrow-key movement over a kanban board: one grid column per board column in reading order,
// each holding its cards and then its new-card slot.
import type { ReadingColumn } from './readingOrder';

export const newCardCell = (columnId: string) => `new:${columnId}`;

export const keyGridOf = (columns: readonly ReadingColumn[]): string[][] =>
  columns.map((column) => [...column.cardIds, newCardCell(column.id)]);

export type ArrowKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight';

/** The keys that move the highlight over the grid: the arrows, and Home and End within a column. */
export type GridKey = ArrowKey | 'Home' | 'End';

export const isGridKey = (key: string): key is GridKey => key.startsWith('Arrow') || key === 'Home' || key === 'End';

/**
 * The cell a key moves the highlight to: the arrows one cell up, down or across (the same row, or
 * the last of a shorter column); Home the first cell of the column and End its last card (its
 * new-card slot when it has none).
 */
export function moveInGrid(grid: readonly string[][], current: string | null, key: GridKey): string | null {
  if (grid.length === 0) return null;
  let col = -1;
  let row = -1;
  if (current !== null) col = grid.findIndex((entries) => (row = entries.indexOf(current)) >= 0);
  if (col < 0) return grid[0][0];
  if (key === 'Home') return grid[col][0];
  if (key === 'End') return grid[col][Math.max(0, grid[col].length - 2)];
  if (key === 'ArrowUp') return grid[col][Math.max(0, row - 1)];
  if (key === 'ArrowDown') return grid[col][Math.min(grid[col].length - 1, row + 1)];
  const next = key === 'ArrowLeft' ? col - 1 : col + 1;
  if (next < 0 || next >= grid.length) return current;
  return grid[next][Math.min(row, grid[next].length - 1)];
}

/** The cell that Tab reaches on the board: the highlighted one while the grid holds it, else the first. */
export function tabStopOf(grid: readonly string[][], highlight: string | null): string | null {
  if (highlight !== null && grid.some((cells) => cells.includes(highlight))) return highlight;
  return grid[0]?.[0] ?? null;
}

/**
 * The arrows that move the highlighted card, pressed with Ctrl and Shift (Cmd and Shift on a
 * Mac), as the shortcut page lists them; no shortcut of the window's registry uses them.
 */
export const CARD_MOVE_ARROWS: readonly ArrowKey[] = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];

/** The arrow of a press that moves the highlighted card, or null for any other press. */
export function cardMoveKeyOf(e: { key: string; ctrlKey: boolean; shiftKey: boolean; altKey: boolean; metaKey: boolean }): ArrowKey | null {
  if (!e.shiftKey || e.altKey || !(e.ctrlKey || e.metaKey)) return null;
  return CARD_MOVE_ARROWS.find((arrow) => arrow === e.key) ?? null;
}

/**
 * Where a card goes when the author moves it with the keyboard: one place up or down in its
 * column, or into the column before or after it in reading order at the same height (the end of
 * a shorter column); null at the edge of the board or for a card the columns do not hold.
 */
export function keyMoveTarget(columns: readonly ReadingColumn[], card: string, key: ArrowKey): { column: string; index: number } | null {
  const col = columns.findIndex((column) => column.cardIds.includes(card));
  if (col < 0) return null;
  const row = columns[col].cardIds.indexOf(card);
  if (key === 'ArrowUp') return row > 0 ? { column: columns[col].id, index: row - 1 } : null;
  if (key === 'ArrowDown') return row < columns[col].cardIds.length - 1 ? { column: columns[col].id, index: row + 1 } : null;
  const target = columns[key === 'ArrowLeft' ? col - 1 : col + 1];
  return target ? { column: target.id, index: Math.min(row, target.cardIds.length) } : null;
}

/** The cell of the new grid at the place a cell of the old grid had (same column, same row or the column's last). */
export function cellInPlaceOf(before: readonly string[][], after: readonly string[][], cell: string): string | null {
  const col = before.findIndex((cells) => cells.includes(cell));
  const cells = col < 0 ? undefined : after[col];
  if (!cells || cells.length === 0) return null;
  return cells[Math.min(before[col].indexOf(cell), cells.length - 1)];
}
