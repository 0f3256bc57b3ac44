// The shell's own dialogs in the real application, opened from the title-bar menus: New Column,
// New Card into the highlighted column and below the highlighted card, Board Settings with its
// way to the project's fields, Project Settings renaming the project, and Take snapshot.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, ok, openMenuItem, openProjectOnFirstBoard, skipFirstRun, waitFor } from './harness.mjs';

const choose = async (page, menu, item) => (await openMenuItem(page, menu, item)).click();
/** New Card opens the card it made; Ctrl+W closes its tab and the board is shown again. */
async function closeOpenedCard(page) {
  await page.waitForSelector('[data-card-editor] [contenteditable="true"]', { timeout: 15000 });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyW');
  await page.keyboard.up('Control');
  await page.waitForSelector('[data-workspace-view="board"]', { timeout: 15000 });
}
const dialog = (page, name) => page.waitForSelector(`[role="dialog"][aria-label="${name}"]`, { timeout: 10000 });
const gone = (page, name) => waitFor(async () => (await page.$(`[role="dialog"][aria-label="${name}"]`)) === null, `"${name}" to close`, 10000);
const button = (page, scope, name) => page.waitForSelector(`${scope} ::-p-aria([name="${name}"][role="button"])`);

/** The titles of a board's columns, in order, as the native side holds them. */
async function columns(page, boardId) {
  const state = await ok(page, 'workspace_state');
  const title = Object.fromEntries(state.project.cards.map((c) => [c.id, c.title]));
  const board = state.project.boards.find((b) => b.id === boardId);
  return Object.fromEntries(board.columns.map((c) => [c.name, (c.placements ?? []).map((p) => title[p.card])]));
}

export function register(test, { binary, artifacts }) {
  test('the Project menu opens New Column, New Card, Board Settings, Project Settings and Take snapshot', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-shell-dialogs-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      const { root, board } = await openProjectOnFirstBoard(page, parent);
      const first = board.columns[0].name;

      // New Column.
      await choose(page, 'Project', 'New Column');
      await dialog(page, 'New Column');
      await page.keyboard.type('  Drafted ');
      await page.keyboard.press('Enter');
      await page.waitForSelector('section[aria-label="Drafted column"]', { timeout: 15000 });
      await gone(page, 'New Column');

      // New Card with the new-card cell of "Drafted" highlighted goes there; the card is highlighted.
      await (await page.waitForSelector('section[aria-label="Drafted column"] button[data-cell-id^="new:"]')).click();
      await page.waitForSelector('section[aria-label="Drafted column"] input[aria-label="Card title"]');
      await page.keyboard.press('Escape');
      await choose(page, 'Project', 'New Card');
      await dialog(page, 'New Card');
      await page.keyboard.type('Harbour');
      await page.screenshot({ path: join(artifacts, 'shell-new-card.png') });
      await page.keyboard.press('Enter');
      await waitFor(async () => (await columns(page, board.id)).Drafted?.length === 1, 'the card in "Drafted"', 15000);
      assert.deepEqual(await columns(page, board.id), { [first]: [], Drafted: ['Harbour'] });
      // The card made is opened to be written (a tab, on a story board); closing it shows the board.
      await closeOpenedCard(page);

      // With a card highlighted, New Card puts an untitled card right below it.
      await page.waitForSelector('section[aria-label="Drafted column"] [data-card-id][aria-label="Harbour"]');
      await choose(page, 'Project', 'New Card');
      await waitFor(async () => (await columns(page, board.id)).Drafted.length === 2, 'a card below "Harbour"', 15000);
      assert.deepEqual((await columns(page, board.id)).Drafted, ['Harbour', 'Untitled']);
      assert.equal(await page.$('[role="dialog"][aria-label="New Card"]'), null);
      await closeOpenedCard(page);

      // Board Settings: the role is stored; "Manage project fields" leads to Project Settings' fields.
      await choose(page, 'Project', 'Board Settings');
      const settings = await dialog(page, 'Board settings');
      await page.select('[role="dialog"][aria-label="Board settings"] select[aria-label="Role"]', 'notes');
      await page.screenshot({ path: join(artifacts, 'shell-board-settings.png') });
      await (await button(page, '[role="dialog"][aria-label="Board settings"]', 'Save')).click();
      await gone(page, 'Board settings');
      await waitFor(async () => (await ok(page, 'workspace_state')).project.boards[0].role === 'notes', 'the board role', 10000);
      assert.ok(settings);

      await choose(page, 'Project', 'Board Settings');
      await dialog(page, 'Board settings');
      await (await page.waitForSelector('[role="dialog"][aria-label="Board settings"] [role="tab"]::-p-text(Card Display)')).click();
      await (await button(page, '[role="dialog"][aria-label="Board settings"]', 'Manage project fields')).click();
      await dialog(page, 'Project Settings');
      await gone(page, 'Board settings');
      const fieldsTab = await page.waitForSelector('[role="dialog"][aria-label="Project Settings"] [role="tab"][aria-selected="true"]');
      assert.equal(await fieldsTab.evaluate((e) => e.textContent), 'Fields');
      await (await page.waitForSelector('input[aria-label="New field"]')).type('Mood');
      await (await button(page, '[role="dialog"][aria-label="Project Settings"]', 'Add field')).click();
      await page.waitForSelector('input[aria-label="Field label Mood"]', { timeout: 10000 });
      await page.screenshot({ path: join(artifacts, 'shell-project-fields.png') });
      const fields = (await ok(page, 'workspace_state')).project.fields;
      assert.deepEqual(fields.map((f) => [f.key, f.label, f.kind.type]), [['mood', 'Mood', 'text']]);
      await page.keyboard.press('Escape');
      await gone(page, 'Project Settings');

      // Project Settings from the menu: a new name, saved, is the window's title.
      await choose(page, 'Project', 'Project Settings');
      await dialog(page, 'Project Settings');
      const name = await page.waitForSelector('input[aria-label="Project name"]');
      await name.click({ clickCount: 3 });
      await page.keyboard.type('  Saga Revised  ');
      await page.screenshot({ path: join(artifacts, 'shell-project-settings.png') });
      await (await button(page, '[role="dialog"][aria-label="Project Settings"]', 'Save')).click();
      await gone(page, 'Project Settings');
      await page.waitForFunction(() => document.body.innerText.includes('Saga Revised — Norvi'), { timeout: 10000 });
      assert.equal((await ok(page, 'workspace_state')).project.name, 'Saga Revised');

      // Take snapshot: a named tag in the project's history.
      await choose(page, 'Project', 'Take snapshot…');
      await dialog(page, 'Take snapshot');
      await page.keyboard.type(' First draft ');
      await page.screenshot({ path: join(artifacts, 'shell-take-snapshot.png') });
      await page.keyboard.press('Enter');
      await gone(page, 'Take snapshot');
      const tags = join(root, '.norvi', 'history', 'tags');
      const named = () =>
        existsSync(tags) && readdirSync(tags).some((file) => JSON.parse(readFileSync(join(tags, file), 'utf8')).name === 'First draft');
      await waitFor(named, 'the snapshot tag', 10000);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
