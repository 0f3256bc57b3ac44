// A project kept in a folder a sync tool keeps in step between machines: a file changed on two
// machines while they were apart comes back as the file and a conflict copy beside it.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, skipFirstRun, invoke } from './harness.mjs';

export function register(test) {
  test('a conflict copy of a card\'s comments file shows both comments, each resolved as itself', async ({ page }) => {
    await skipFirstRun(page);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-synced-'));
    const root = join(parent, 'Synced');
    try {
      const created = await ok(page, 'create_project', { parent, name: 'Synced', template: null });
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Chapter One', 'The harbor waits in the fog.');
      const anchor = { excerpt: 'harbor', start: 4, end: 10 };
      await ok(page, 'create_inline_comment', { input: { cardId: card, tag: 'todo', body: 'Check the fog.', anchor } });
      await ok(page, 'close_project');
      // The other machine's version of the same comment, kept beside the file by the sync tool.
      const comments = join(root, '.norvi', 'comments');
      const own = readFileSync(join(comments, `${card}.json`), 'utf8');
      const copy = join(comments, `${card} (conflicted copy 2026-12-30).json`);
      writeFileSync(copy, own.replace('Check the fog.', 'Check the fog, said the laptop.'));

      await ok(page, 'open_project', { root });
      const listed = await ok(page, 'list_inline_comments', { cardId: null });
      assert.deepEqual(listed.map((c) => c.body).sort(), ['Check the fog, said the laptop.', 'Check the fog.']);
      assert.notEqual(listed[0].id, listed[1].id);
      for (const comment of listed) {
        await ok(page, 'update_inline_comment', { id: comment.id, patch: { body: `${comment.body} Done.` } });
      }
      const after = await ok(page, 'list_inline_comments', { cardId: null });
      assert.deepEqual(after.map((c) => c.body).sort(), ['Check the fog, said the laptop. Done.', 'Check the fog. Done.']);
      assert.deepEqual(readdirSync(comments).sort(), [`${card} (conflicted copy 2026-12-30).json`, `${card}.json`, 'meta.json'].sort());
      assert.match(readFileSync(join(comments, `${card}.json`), 'utf8'), /Check the fog\. Done\./);
      assert.match(readFileSync(copy, 'utf8'), /said the laptop\. Done\./);
    } finally {
      // The window shares the next test: it is left with no project, whose folder goes now.
      await invoke(page, 'close_project', {});
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
