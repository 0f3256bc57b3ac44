// Boards the page benchmarks make through the real commands.
import { ok } from '../../tests/e2e/harness.mjs';

/**
 * A new board with `count` cards "Scene 1" ... in its first column, all made by one command, each
 * with the body `text(n)`; answers the board and the ids of its first column's cards in order.
 */
export async function makeBoard(page, name, count, text) {
  const state = await ok(page, 'create_board', { name, role: 'story' });
  const board = state.project.boards.find((b) => b.name === name);
  const wanted = Array.from({ length: count }, (_, i) => ({ title: `Scene ${i + 1}`, column: board.columns[0].id, bodyMarkdown: text(i + 1), fieldValues: {} }));
  await ok(page, 'apply_generated_board', { board: board.id, cards: wanted, gapsMarkdown: null });
  const made = await ok(page, 'workspace_state');
  const placed = made.project.boards.find((b) => b.id === board.id).columns[0].placements.map((p) => p.card);
  return { board, made, placed };
}
