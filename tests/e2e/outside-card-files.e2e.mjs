// Card files written by other programs: those written while the project is closed are found by
// search after it opens again, in a fresh process too; a note without front matter dropped into
// the cards folder while the project is open stops no save and stays as it is; a card whose front
// matter another tool closed with YAML's "..." above a "---" scene break is refused by name, kept whole;
// a window session file that does not parse is named in the notice of files not read, and once a
// write keeps it aside, the notice names the kept copy.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, invoke, ok, launchNorvi, openProjectOnFirstBoard, skipFirstRun } from './harness.mjs';

// A project made in a fresh folder (`before` runs while it is open), changed by another program
// while it is closed (`outside`, given its root and what `before` made), then opened again in the
// window; the window closes it before its folder goes.
async function reopenedAfterOutsideChange(page, name, { before = async () => undefined, outside }, check) {
  await skipFirstRun(page);
  const parent = mkdtempSync(join(tmpdir(), `norvi-e2e-${name.toLowerCase()}-`));
  try {
    const { root } = await openProjectOnFirstBoard(page, parent, name);
    const made = await before(root);
    await ok(page, 'close_project', {});
    const changed = outside(root, made);
    await ok(page, 'open_project', { root });
    await page.reload();
    await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
    await check({ root, made, changed });
  } finally {
    await invoke(page, 'close_project', {});
    rmSync(parent, { recursive: true, force: true });
  }
}

const found = async (page, word) => (await ok(page, 'search_cards', { query: word })).map((hit) => hit.card);

async function withPage(binary, work) {
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    return await work(page);
  } finally {
    await app.stop();
  }
}

export function register(test, { binary, artifacts }) {
  test('card files written while a project is closed are found by search once it opens again', async () => {
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-outside-'));
    const root = join(parent, 'Outside');
    const outside = 'e'.repeat(21);
    try {
      const seeded = await withPage(binary, async (page) => {
        const created = await ok(page, 'create_project', { parent, name: 'Outside', template: null });
        const board = created.project.boards[0];
        const made = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Own' });
        const own = made.project.cards[0].id;
        await ok(page, 'update_card', { card: own, title: 'Own', body: 'The oldword stays here.', fields: {} });
        await ok(page, 'close_project', {});
        // Another program writes while the project is closed: a card dropped in, a word replaced.
        writeFileSync(join(root, 'cards', 'Mill.md'), `---\nid: ${outside}\ntitle: Mill\n---\n\nThe zebraword walks.\n`);
        const file = join(root, 'cards', 'Own.md');
        writeFileSync(file, readFileSync(file, 'utf8').replace('oldword', 'newword'));
        await ok(page, 'open_project', { root });
        assert.deepEqual(await found(page, 'zebraword'), [outside]);
        assert.deepEqual(await found(page, 'oldword'), []);
        assert.deepEqual(await found(page, 'newword'), [own]);
        return { own };
      });
      await withPage(binary, async (page) => {
        await ok(page, 'open_project', { root });
        assert.deepEqual(await found(page, 'zebraword'), [outside]);
        assert.deepEqual(await found(page, 'newword'), [seeded.own]);
      });
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a card whose front matter ends with "..." above a scene break is refused as it stands', async () => {
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-dots-'));
    const root = join(parent, 'Dots');
    try {
      await withPage(binary, async (page) => {
        await ok(page, 'create_project', { parent, name: 'Dots', template: null });
        await ok(page, 'close_project', {});
        const file = join(root, 'cards', 'Dots.md');
        const text = '---\nid: DotsCard000000000001\ntitle: Dots\n...\n\n# Chapter One\n\n---\n\nAfter the break.\n';
        writeFileSync(file, text);
        const opened = await invoke(page, 'open_project', { root });
        assert.match(String(opened.error), /Dots\.md is not valid YAML frontmatter: text after the document end marker "\.\.\."/);
        assert.equal(readFileSync(file, 'utf8'), text);
      });
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a note without front matter dropped into the cards folder of an open project stops no save', async () => {
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-stray-'));
    const root = join(parent, 'Stray');
    try {
      await withPage(binary, async (page) => {
        const created = await ok(page, 'create_project', { parent, name: 'Stray', template: null });
        const board = created.project.boards[0];
        const column = board.columns[0].id;
        const made = await ok(page, 'create_card', { board: board.id, column, title: 'Own' });
        const own = made.project.cards[0].id;
        const notes = '# Notes\n\nplain markdown\n';
        writeFileSync(join(root, 'cards', 'notes.md'), notes);
        writeFileSync(join(root, 'cards', '~$Own.md'), Buffer.concat([Buffer.from([6]), Buffer.from('author'), Buffer.alloc(155, 0)]));
        const saved = await ok(page, 'update_card', { card: own, title: 'Own', body: 'The author keeps writing.', fields: {} });
        assert.deepEqual(saved.project.cards.map((card) => card.title), ['Own']);
        await ok(page, 'create_card', { board: board.id, column, title: 'New one' });
        const undone = await invoke(page, 'undo_project', {});
        assert.equal(undone.error, undefined);
        assert.equal(readFileSync(join(root, 'cards', 'notes.md'), 'utf8'), notes);
        assert.match(readFileSync(join(root, 'cards', 'Own.md'), 'utf8'), /The author keeps writing\./);
      });
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a conversation another editor saved as UTF-16 is named in the window\'s notice of files not read, and stays on disk', async ({ page }) => {
    const outside = {
      before: () => ok(page, 'create_conversation', { input: { type: 'chat' } }),
      outside: (root, talk) => {
        const file = join(root, '.norvi', 'conversations', `${talk.id}.json`);
        const saved = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(readFileSync(file, 'utf8'), 'utf16le')]);
        writeFileSync(file, saved);
        return { file, saved };
      },
    };
    await reopenedAfterOutsideChange(page, 'Letters', outside, async ({ made: talk, changed: { file, saved } }) => {
      // The conversation is out of the list, and the window says which file and why.
      assert.deepEqual((await ok(page, 'list_conversations')).map((c) => c.id), []);
      const notice = await page.waitForSelector('[data-unread-files]', { timeout: 30000 });
      const text = await notice.evaluate((element) => element.textContent);
      assert.match(text, new RegExp(`conversations/${talk.id}\\.json`), text);
      assert.match(text, /UTF-16/, text);
      await page.screenshot({ path: join(artifacts, 'files-not-read-notice.png') });
      assert.deepEqual(readFileSync(file), saved, 'the file is left as it was');
      // Saved again as UTF-8, it is listed again and named no more.
      writeFileSync(file, saved.subarray(2).toString('utf16le'));
      assert.deepEqual((await ok(page, 'list_conversations')).map((c) => c.id), [talk.id]);
      assert.deepEqual(await ok(page, 'list_unread_files', {}), []);
    });
  });

  test('a window session another program left unreadable is named in the notice of files not read, then as its kept copy once written again', async ({ page }) => {
    const cut = '{"lastSelection": {"kind": "board", "id"';
    const outside = {
      outside: (root) => {
        const file = join(root, '.norvi', 'ui-session.json');
        writeFileSync(file, cut);
        return file;
      },
    };
    await reopenedAfterOutsideChange(page, 'Tabs', outside, async ({ changed: file }) => {
      // The window opens with its defaults, and says which file it could not read and why.
      const notice = await page.waitForSelector('[data-unread-files]', { timeout: 30000 });
      const shown = await notice.evaluate((element) => element.textContent);
      assert.match(shown, /\.norvi\/ui-session\.json/, shown);
      // The window's session is written again (as the page settles, and on a change): the author's
      // bytes are kept aside first, and the notice names the copy that holds them.
      await ok(page, 'update_board_sessions', { changes: { recentOpenedCardIds: [] } });
      // The write lands behind the call; the command that asks after it tells the window.
      await page.waitForFunction(
        () => window.__norvi.invoke('list_unread_files', {}).then((files) => files.some((f) => f.path.endsWith('.corrupt'))),
        { timeout: 30000, polling: 200 });
      await page.waitForFunction(() => document.querySelector('[data-unread-files]')?.textContent.includes('ui-session.json.corrupt'),
        { timeout: 30000 });
      assert.equal(readFileSync(`${file}.corrupt`, 'utf8'), cut);
      const listed = await ok(page, 'list_unread_files', {});
      assert.deepEqual(listed.map((entry) => entry.path), ['.norvi/ui-session.json.corrupt']);
      await page.screenshot({ path: join(artifacts, 'files-not-read-session-kept.png') });
    });
  });
}
