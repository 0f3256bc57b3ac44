// Reopening a project after a restart of the real application: on the same profile, and as a
// new installation (a fresh profile, as on another computer). Reopening records no step, and
// the first Ctrl+Z takes back the last step the author made, or does nothing when there is none.
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, profileIn, waitFor } from './harness.mjs';

const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

async function state(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.error, undefined, `${command}: ${answer.error}`);
  return answer.value;
}

// Every file of the folder outside its history, its search index and the window's own session
// (open tabs and selection, which the page keeps while it shows the project): path -> digest.
function digest(root) {
  const files = {};
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      const key = relative(root, path);
      if (key === join('.norvi', 'history') || key === join('.norvi', 'ui-session.json')) continue;
      if (key.startsWith(join('.norvi', 'search.sqlite'))) continue;
      if (statSync(path).isDirectory()) walk(path);
      else files[key] = createHash('sha256').update(readFileSync(path)).digest('hex');
    }
  };
  walk(root);
  return files;
}

const steps = (root) => readdirSync(join(root, '.norvi', 'history', 'operations')).filter((n) => n.endsWith('.json')).length;
const cardFiles = (root) => readdirSync(join(root, 'cards')).sort();

async function start(binary, profile) {
  const app = await launchNorvi(binary, { env: profile });
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const preferences = await state(page, 'get_app_preferences');
  await state(page, 'set_app_preferences', {
    preferences: { ...preferences, firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true },
  });
  return { app, page };
}

async function stop(run) {
  if (!run) return;
  await run.app.browser.disconnect().catch(() => {});
  await run.app.stop();
}

// Opens the project in the main window and shows it.
async function reopen(run, root) {
  const opened = await state(run.page, 'open_project', { root });
  await run.page.reload();
  await run.page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  return opened;
}

async function pressUndo(page) {
  await page.mouse.click(5, 300);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
}

export function register(test, { binary, artifacts }) {
  test('reopening a project after a restart records no step, and Ctrl+Z undoes the last step made', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-reopen-'));
    const profile = profileIn(base, 'home');
    const root = join(base, 'Saga');
    let run;
    try {
      // A project from a template, closed as it was made.
      run = await start(binary, profile);
      await state(run.page, 'create_project', { parent: base, name: 'Saga', template: 'shipped:Novel' });
      await stop(run);
      const made = digest(root);

      // Reopened twice on the same profile and once on a new one: nothing recorded, and the
      // first Ctrl+Z does nothing.
      for (const who of ['home', 'home', 'elsewhere']) {
        run = await start(binary, who === 'home' ? profile : profileIn(base, `${who}-${Date.now()}`));
        const opened = await reopen(run, root);
        assert.deepEqual(opened.history, { canUndo: false, canRedo: false }, who);
        await pressUndo(run.page);
        await new Promise((r) => setTimeout(r, 500));
        assert.equal(steps(root), 0, who);
        await stop(run);
        run = null;
        assert.deepEqual(digest(root), made, who);
      }

      // One card added; after a restart on a new profile the first Ctrl+Z takes it away again.
      run = await start(binary, profile);
      const shown = await reopen(run, root);
      const board = shown.project.boards.find((b) => b.id === shown.project.defaultBoardId) ?? shown.project.boards[0];
      const beforeCard = cardFiles(root);
      await state(run.page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Harbour' });
      const withCard = cardFiles(root);
      const recorded = steps(root);
      await stop(run);

      run = await start(binary, profileIn(base, 'another'));
      const again = await reopen(run, root);
      assert.deepEqual(again.history, { canUndo: true, canRedo: false });
      assert.equal(steps(root), recorded);
      await run.page.screenshot({ path: join(artifacts, 'history-reopen.png') });
      await pressUndo(run.page);
      await waitFor(() => cardFiles(root).length === withCard.length - 1, 'the added card to go', 15000);
      const after = await state(run.page, 'workspace_state');
      assert.equal(after.project.cards.some((c) => c.title === 'Harbour'), false);
      assert.deepEqual(after.history, { canUndo: false, canRedo: true });
      assert.deepEqual(cardFiles(root), beforeCard);
    } finally {
      await stop(run);
      rmSync(base, { recursive: true, force: true });
    }
  });
}
