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
