// A project received from another person's machine: the window places it keeps are those of
// that machine's screens, its history may have been written by a newer version, a Mac that
// copied it to a FAT, exFAT or SMB volume left its own files beside every one, and its files
// carry names as that machine gave them.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, appPage, invoke, launchNorvi, ok, skipFirstRun, waitFor } from './harness.mjs';

// Xvfb's screen (harness.mjs).
const SCREEN = { width: 1600, height: 1000 };

// Every file below the folder with its bytes.
function filesBelow(folder) {
  const files = {};
  for (const name of readdirSync(folder, { recursive: true })) {
    const path = join(folder, name);
    if (statSync(path).isFile()) files[relative(folder, path)] = readFileSync(path, 'utf8');
  }
  return files;
}

// What a Mac leaves beside each file and folder it copies to a volume without its metadata (an
// AppleDouble "._Name", 00 05 16 07) and in each folder (".DS_Store"), and Windows' folder files,
// in the folder and every folder below it.
const APPLE_DOUBLE = Buffer.concat([Buffer.from([0, 5, 22, 7, 0, 2, 0, 0]), Buffer.from('Mac OS X        '), Buffer.alloc(58)]);
function leaveSystemFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (entry.name.startsWith('._')) continue;
    writeFileSync(join(folder, `._${entry.name}`), APPLE_DOUBLE);
    if (entry.isDirectory()) leaveSystemFiles(join(folder, entry.name));
  }
  writeFileSync(join(folder, '.DS_Store'), Buffer.from([0, 0, 0, 1, 0x42, 0x75, 0x64, 0x31]));
  writeFileSync(join(folder, 'Thumbs.db'), Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]));
  writeFileSync(join(folder, 'desktop.ini'), '[.ShellClassInfo]\r\nIconResource=folder.ico,0\r\n');
}

// A picture of one pixel.
const PNG_1X1 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Where the page of a window says it is, and whether all of it is on the screen.
const placeOf = (page) =>
  page.evaluate(() => ({ x: window.screenX, y: window.screenY, width: window.outerWidth, height: window.outerHeight }));
const onScreen = (place) =>
  place.x >= 0 && place.y >= 0 && place.x + place.width <= SCREEN.width && place.y + place.height <= SCREEN.height;

export function register(test) {
  test('a window placed on another machine\'s screens opens on this screen, fitted to it', async ({ binary }) => {
    // The window places file of the configuration folder, and the card-window place the project keeps.
    const config = mkdtempSync(join(tmpdir(), 'norvi-e2e-config-'));
    mkdirSync(join(config, 'Norvi'));
    writeFileSync(join(config, 'Norvi', '.window-state.json'), JSON.stringify({ main: { x: 5000, y: 3000, width: 3000, height: 2000, maximized: false } }));
    const app = await launchNorvi(binary, { env: { XDG_CONFIG_HOME: config } });
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const main = await placeOf(page);
      assert.ok(onScreen(main), `the main window on the screen: ${JSON.stringify(main)}`);
      await skipFirstRun(page);
      const parent = join(app.home, 'projects');
      mkdirSync(parent);
      const created = await ok(page, 'create_project', { parent, name: 'Received', template: null });
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Chapter One', 'Anna wrote this.');
      const geometry = { x: 5000, y: 3000, width: 2400, height: 1800 };
      assert.deepEqual(await invoke(page, 'open_or_focus_card_window', { card, geometry, originBoard: null, originFilter: null }), { value: 'opened' });
      const cardWindow = await appPage(app.browser, `?cardWindow=${card}`);
      await cardWindow.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      let seen = null;
      await waitFor(async () => onScreen((seen = await placeOf(cardWindow))), 'the card window on the screen', 15000).catch(() =>
        assert.fail(`the card window on the screen: ${JSON.stringify(seen)}`),
      );
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
      rmSync(config, { recursive: true, force: true });
    }
  });

  test('a history that a newer version wrote is left as it is, the author told, the cards still saved', async ({ page, app }) => {
    await skipFirstRun(page);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-newer-'));
    try {
      const created = await ok(page, 'create_project', { parent, name: 'Newer', template: null });
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Chapter One', 'First words.');
      await ok(page, 'close_project');
      // What a newer version leaves: its own marker beside the one before it, and files of its own.
      const history = join(parent, 'Newer', '.norvi', 'history');
      writeFileSync(join(history, 'format-v4.json'), '{\n  "version": 4\n}');
      writeFileSync(join(history, 'operations-v4-extra.json'), '{"newer":"data"}');
      const before = filesBelow(history);

      const opened = await ok(page, 'open_project', { root: join(parent, 'Newer') });
      assert.deepEqual(opened.history, { canUndo: false, canRedo: false, newerFormat: 4 });
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      const notice = await page.waitForSelector('[data-newer-history]', { timeout: 15000 });
      assert.match(await notice.evaluate((e) => e.textContent), /written by a newer version of Norvi and is not recorded by this one/);

      const changed = await ok(page, 'update_card', { card, title: 'Chapter One', body: 'First words, and more.', fields: {} });
      assert.deepEqual(changed.history, { canUndo: false, canRedo: false, newerFormat: 4 });
      const moved = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Chapter Two' });
      assert.equal(moved.project.cards.length, 2);
      await ok(page, 'close_project');
      assert.deepEqual(filesBelow(history), before);
      const cards = readdirSync(join(parent, 'Newer', 'cards')).map((name) => readFileSync(join(parent, 'Newer', 'cards', name), 'utf8'));
      assert.ok(cards.some((text) => text.includes('First words, and more.')));
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a project a Mac copied to a volume without its metadata opens with its cards, comments and history, and saves', async ({ page }) => {
    await skipFirstRun(page);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-copied-'));
    const root = join(parent, 'Copied');
    try {
      const created = await ok(page, 'create_project', { parent, name: 'Copied', template: null });
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Chapter One', 'The harbor waits in the fog.');
      const anchor = { excerpt: 'harbor', start: 4, end: 10 };
      await ok(page, 'create_inline_comment', { input: { cardId: card, tag: 'todo', body: 'Check the fog.', anchor } });
      await ok(page, 'close_project');
      await ok(page, 'open_project', { root });
      const comments = await ok(page, 'list_inline_comments', { cardId: null });
      const steps = (await ok(page, 'list_history_timeline')).length;
      await ok(page, 'close_project');
      leaveSystemFiles(root);
      writeFileSync(join(parent, '._Copied'), APPLE_DOUBLE);

      const opened = await ok(page, 'open_project', { root });
      assert.deepEqual(opened.project.cards.map((c) => c.title), ['Chapter One']);
      assert.deepEqual(await ok(page, 'list_inline_comments', { cardId: null }), comments);
      assert.equal((await ok(page, 'list_history_timeline')).length, steps);
      assert.deepEqual((await ok(page, 'search_cards', { query: 'harbor' })).map((hit) => hit.card), [card]);
      await ok(page, 'update_inline_comment', { id: comments[0].id, patch: { resolved: true } });
      await ok(page, 'update_card', { card, title: 'Chapter One', body: 'The harbor waits.', fields: {} });
      assert.equal((await ok(page, 'list_inline_comments', { cardId: card }))[0].resolved, true);
      await ok(page, 'close_project');
      assert.deepEqual(readFileSync(join(root, 'cards', '._Chapter-One.md')), APPLE_DOUBLE);
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a project whose files a Mac named decomposed, or Linux named as Windows cannot, opens, shows its pictures, names no file twice and tells each card\'s file', async ({ page }) => {
    await skipFirstRun(page);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-names-'));
    const root = join(parent, 'Names');
    const composed = 'Caf\u00e9';
    const decomposed = 'Cafe\u0301';
    try {
      const created = await ok(page, 'create_project', { parent, name: 'Names', template: null });
      const board = created.project.boards[0];
      await addCard(page, board.id, board.columns[0].id, composed, `![](attachments/${composed}.png)`);
      await addCard(page, board.id, board.columns[0].id, 'Chapter Two', 'The quay.');
      await ok(page, 'close_project');
      // As a Mac copies them: the names decomposed; and a name made on Linux that Windows refuses.
      mkdirSync(join(root, 'attachments'));
      writeFileSync(join(root, 'attachments', `${decomposed}.png`), Buffer.from(PNG_1X1, 'base64'));
      renameSync(join(root, 'cards', `${composed}.md`), join(root, 'cards', `${decomposed}.md`));
      renameSync(join(root, 'cards', 'Chapter-Two.md'), join(root, 'cards', 'Chapter: Two?.md'));

      const opened = await ok(page, 'open_project', { root });
      assert.deepEqual(opened.project.cards.map((c) => c.title).sort(), [composed, 'Chapter Two']);
      // The picture the card refers to under its composed name is served from the decomposed file.
      const shown = await page.evaluate(
        (path) =>
          new Promise((done) => {
            const picture = new Image();
            picture.onload = () => done(picture.naturalWidth);
            picture.onerror = () => done(0);
            picture.src = `norvi-app://app/__project/${path.split('/').filter(Boolean).map(encodeURIComponent).join('/')}`;
          }),
        join(root, 'attachments', `${composed}.png`),
      );
      assert.equal(shown, 1);
      // A card titled as the first one, typed decomposed, takes a name of its own.
      const second = await addCard(page, board.id, board.columns[0].id, decomposed, 'Another caf\u00e9.');
      // Copy Path on Disk names each card's own file (an id that begins with "-" is written quoted).
      for (const card of [second, ...opened.project.cards.map((c) => c.id)]) {
        assert.match(readFileSync(await ok(page, 'card_file_path', { card }), 'utf8'), new RegExp(`^id: '?${card}'?$`, 'm'));
      }
      await ok(page, 'close_project');
      const names = readdirSync(join(root, 'cards'));
      const forms = names.map((name) => name.normalize('NFC').toLowerCase());
      assert.equal(new Set(forms).size, names.length, `names macOS and Windows take for one: ${names.join(', ')}`);
      assert.equal(names.length, 3);
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
