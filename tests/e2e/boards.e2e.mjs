// Boards through the real bridge: a board is made, given columns and sections, a column moved,
// the move undone, the program restarted on the same project and profile, and the move redone.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { profileIn, startIn, stopRun } from './harness.mjs';

const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

// The answered state of a command that must succeed.
async function state(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.error, undefined, `${command}: ${answer.error}`);
  assert.equal(answer.value.kind, 'project-open');
  return answer.value;
}

const boardNamed = (s, name) => s.project.boards.find((b) => b.name === name);
const columnNames = (board) => board.columns.map((c) => c.name);
const stripNames = (board, strip) => strip.children.columnIds.map((id) => board.columns.find((c) => c.id === id).name);

export function register(test, { binary }) {
  test('a board is built, reordered, undone and, after a restart, redone through the bridge', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-boards-'));
    // One profile for both runs, so that the second run finds the history where the first left it.
    const profile = profileIn(base, 'home');
    const root = join(base, 'Plotted');
    let run = await startIn(binary, profile);
    try {
      await state(run.page, 'create_project', { parent: base, name: 'Plotted', template: null });

      assert.deepEqual(await invoke(run.page, 'create_board', { name: '   ', role: null }), {
        error: 'Board name is required',
      });
      let s = await state(run.page, 'create_board', { name: '  Outline ', role: 'notes' });
      const board = boardNamed(s, 'Outline');
      assert.deepEqual(columnNames(board), ['Story']);
      await state(run.page, 'rename_column', { board: board.id, column: board.columns[0].id, name: 'Act 1' });
      await state(run.page, 'add_column', { board: board.id, name: 'Act 2', section: null });
      s = await state(run.page, 'add_column', { board: board.id, name: 'Act 3', section: null });
      s = await state(run.page, 'add_section', { board: board.id });
      let outline = boardNamed(s, 'Outline');
      const [first, added] = outline.sections.children.items;
      assert.deepEqual(stripNames(outline, first), ['Act 1', 'Act 2', 'Act 3']);
      s = await state(run.page, 'add_column', { board: board.id, name: 'Coda', section: added.id });
      s = await state(run.page, 'rename_section', { board: board.id, section: added.id, name: 'Ending' });
      outline = boardNamed(s, 'Outline');
      assert.deepEqual(stripNames(outline, outline.sections.children.items[1]), ['Coda']);
      assert.equal(outline.sections.children.items[1].name, 'Ending');

      // "Act 3" one place left: the row the board shows moves with the board's columns.
      const act3 = outline.columns.find((c) => c.name === 'Act 3');
      s = await state(run.page, 'reorder_column', { board: board.id, column: act3.id, index: 1 });
      outline = boardNamed(s, 'Outline');
      assert.deepEqual(columnNames(outline), ['Act 1', 'Act 3', 'Act 2', 'Coda']);
      assert.deepEqual(stripNames(outline, outline.sections.children.items[0]), ['Act 1', 'Act 3', 'Act 2']);
      assert.deepEqual(await invoke(run.page, 'reorder_column', { board: board.id, column: 'nope', index: 0 }), {
        error: 'column not found',
      });

      s = await state(run.page, 'undo_project');
      assert.deepEqual(columnNames(boardNamed(s, 'Outline')), ['Act 1', 'Act 2', 'Act 3', 'Coda']);
      assert.equal(s.history.canRedo, true);

      await stopRun(run);
      run = await startIn(binary, profile);
      s = await state(run.page, 'open_project', { root });
      assert.deepEqual(columnNames(boardNamed(s, 'Outline')), ['Act 1', 'Act 2', 'Act 3', 'Coda']);
      assert.equal(s.history.canRedo, true);
      s = await state(run.page, 'redo_project');
      outline = boardNamed(s, 'Outline');
      assert.deepEqual(columnNames(outline), ['Act 1', 'Act 3', 'Act 2', 'Coda']);
      assert.deepEqual(stripNames(outline, outline.sections.children.items[0]), ['Act 1', 'Act 3', 'Act 2']);
      assert.equal(outline.sections.children.items[1].name, 'Ending');
    } finally {
      await stopRun(run);
      rmSync(base, { recursive: true, force: true });
    }
  });
}
