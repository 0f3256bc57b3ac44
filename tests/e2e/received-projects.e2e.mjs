// A project received from another person's machine: the window places it keeps are those of
// that machine's screens, and its history may have been written by a newer version.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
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
}
