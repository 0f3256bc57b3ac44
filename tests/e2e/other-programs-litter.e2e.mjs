// A project as a Mac leaves it on a memory stick, with an AppleDouble "._Name" beside every file
// and folder and a ".DS_Store" in each folder, and as editors and sync tools leave it beside: it
// opens on its board with its card, the card's comments, its history and its conversations, and
// no reader shows or refuses a file the author never made.
import { mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, openProjectOnFirstBoard, skipFirstRun, waitFor, invoke } from './harness.mjs';

const APPLE_DOUBLE = Buffer.concat([Buffer.from([0, 5, 22, 7, 0, 2, 0, 0]), Buffer.from('Mac OS X        '), Buffer.alloc(58)]);

// Beside each file and folder: the Mac's AppleDouble file, an Office owner file, an editor's lock
// (a link to nowhere), swap and backup files and a partial download; once in each folder, the
// systems' folder files. Down every folder below `folder`.
function leaveLitter(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    writeFileSync(join(folder, `._${entry.name}`), APPLE_DOUBLE);
    if (entry.isDirectory()) {
      leaveLitter(join(folder, entry.name));
      continue;
    }
    writeFileSync(join(folder, `~$${entry.name}`), Buffer.from([5, 0x41, 0x6e, 0x61]));
    symlinkSync('ana@mac.1234:1700000000', join(folder, `.#${entry.name}`));
    writeFileSync(join(folder, `.${entry.name}.swp`), 'b0VIM 9.0');
    writeFileSync(join(folder, `${entry.name}~`), 'an older copy');
    writeFileSync(join(folder, `${entry.name}.part`), '{"id": "cut sh');
  }
  writeFileSync(join(folder, '.DS_Store'), Buffer.from([0, 0, 0, 1, 0x42, 0x75, 0x64, 0x31]));
  writeFileSync(join(folder, 'Thumbs.db'), Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]));
  writeFileSync(join(folder, 'desktop.ini'), '[.ShellClassInfo]\r\nIconResource=folder.ico,0\r\n');
}

export function register(test, { artifacts }) {
  test("a project a Mac copied, with other programs' files in every folder, shows its board, card, comments, history and conversations", async ({ page }) => {
    await skipFirstRun(page);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-litter-'));
    try {
      const { root, board } = await openProjectOnFirstBoard(page, parent, 'Stick');
      const card = await addCard(page, board.id, board.columns[0].id, 'Harbour Night', 'The harbor waits in the fog.');
      const anchor = { excerpt: 'harbor', start: 4, end: 10 };
      await ok(page, 'create_inline_comment', { input: { cardId: card, tag: 'todo', body: 'Check the fog.', anchor } });
      const talk = await ok(page, 'create_conversation', { input: { type: 'chat' } });
      const shown = {
        comments: await ok(page, 'list_inline_comments', { cardId: null }),
        conversations: await ok(page, 'list_conversations'),
        steps: await ok(page, 'list_history_timeline'),
      };
      assert.ok(shown.conversations.some((c) => c.id === talk.id), JSON.stringify(shown.conversations));
      await ok(page, 'close_project');
      leaveLitter(root);
      writeFileSync(join(parent, '._Stick'), APPLE_DOUBLE);

      const opened = await ok(page, 'open_project', { root });
      assert.deepEqual(opened.project.cards.map((c) => c.title), ['Harbour Night']);
      assert.deepEqual(opened.project.boards.map((b) => b.id), [board.id]);
      assert.deepEqual(await ok(page, 'list_inline_comments', { cardId: null }), shown.comments);
      assert.deepEqual(await ok(page, 'list_conversations'), shown.conversations);
      assert.deepEqual(await ok(page, 'list_history_timeline'), shown.steps);
      // Nor is any of them listed among the files the program could not read.
      assert.deepEqual(await ok(page, 'list_unread_files'), []);

      // The window shows the board with its card, and the card opened shows its text.
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await page.waitForSelector('::-p-text(Harbour Night)', { timeout: 30000 });
      await page.screenshot({ path: join(artifacts, 'other-programs-litter-board.png') });
      await ok(page, 'open_or_focus_card_window', { card });
      const cardPage = await waitFor(async () => (await page.browser().pages()).find((p) => p.url().includes(`cardWindow=${card}`)) ?? null,
        "the card's window", 30000);
      await cardPage.waitForSelector('::-p-text(The harbor waits in the fog.)', { timeout: 30000 });
      await cardPage.screenshot({ path: join(artifacts, 'other-programs-litter-card.png') });
    } finally {
      // The window shares the next test: it is left with no project, whose folder goes now.
      await invoke(page, 'close_project', {});
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
