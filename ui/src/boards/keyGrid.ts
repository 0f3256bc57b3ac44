// Arrow-key movement over a kanban board: one grid column per board column in reading order,
// each holding its cards and then its new-card slot.
import type { ReadingColumn } from './readingOrder';

export const newCardCell = (columnId: string) => `new:${columnId}`;

export const keyGridOf = (columns: readonly ReadingColumn[]): string[][] =>
  columns.map((column) => [...column.cardIds, newCardCell(column.id)]);

export type ArrowKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight';

export function moveInGrid(grid: readonly string[][], current: string | null, key: ArrowKey): string | null {
  if (grid.length === 0) return null;
  let col = -1;
  let row = -1;
  if (current !== null) col = grid.findIndex((entries) => (row = entries.indexOf(current)) >= 0);
  if (col < 0) return grid[0][0];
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
