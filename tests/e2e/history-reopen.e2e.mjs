// Reopening a project after a restart of the real application: on the same profile, and as a
// new installation (a fresh profile, as on another computer). Reopening records no step, and
// the first Ctrl+Z takes back the last step the author made, or does nothing when there is none;
// so too after each command that restores what the history recorded.
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { answerFirstRunQuestions, appPage, elementWithText, profileIn, startIn, stopRun, waitFor } from './harness.mjs';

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
      // The session file's temporary name while the page writes it.
      if (key.startsWith(join('.norvi', '.ui-session.json.tmp'))) continue;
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

// The commands that restore a recorded state, with the argument keys each reads, as the native
// build declares them for the page (ipc/tools/command_types.cpp writes the list from the command
// table).
function restoringCommands() {
  const declared = readFileSync(
    join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'src', 'native', 'generated', 'nativeCommands.ts'),
    'utf8',
  );
  const list = /export const HISTORY_RESTORING_COMMANDS = (\[[\s\S]*?\]) as const;/.exec(declared);
  assert.ok(list, 'the declaration lists the restoring commands');
  // Its rows are TypeScript: bare keys, single-quoted names, a comma after the last row.
  const json = list[1]
    .replace(/'([^'\\]*)'/g, '"$1"')
    .replace(/([{,]\s*)(\w+):/g, '$1"$2":')
    .replace(/,(\s*[\]}])/g, '$1');
  return JSON.parse(json);
}

async function start(binary, profile) {
  const run = await startIn(binary, profile);
  await answerFirstRunQuestions(run.page);
  return run;
}

// Opens the project in the main window and shows it.
async function reopen(run, root) {
  const opened = await state(run.page, 'open_project', { root });
  await run.page.reload();
  await run.page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  return opened;
}

// Runs `body` on a project "Saga" from a template with several boards, shown in a started
// program, whose card "Harbour" was edited twice ("The gulls cried.", then "The storm broke.");
// `ctx` holds the run (restartUnchanged starts another) and the profile it started on.
async function withEditedProject(binary, body) {
  const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-restore-'));
  const profile = profileIn(base, 'home');
  const root = join(base, 'Saga');
  const ctx = { run: null, binary, profile };
  try {
    ctx.run = await start(binary, profile);
    const run = ctx.run;
    await state(run.page, 'create_project', { parent: base, name: 'Saga', template: 'shipped:Novel' });
    const shown = await reopen(run, root);
    const board = shown.project.boards.find((b) => b.id === shown.project.defaultBoardId) ?? shown.project.boards[0];
    const created = await state(run.page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Harbour' });
    const card = created.project.cards.find((c) => c.title === 'Harbour').id;
    for (const text of ['The gulls cried.', 'The storm broke.']) {
      await state(run.page, 'update_card', { card, title: 'Harbour', body: text, fields: {} });
    }
    await body({ ctx, run, base, root, card });
  } finally {
    await stopRun(ctx.run);
    rmSync(base, { recursive: true, force: true });
  }
}

// Quits the run of `ctx` and starts again on its profile, showing the project at `root`: opening
// it records nothing, so the newest step, the step files, the folder's files and what can be
// undone and redone are as they were. Answers what was found before quitting.
async function restartUnchanged(ctx, root, what) {
  const label = await newestLabel(ctx.run.page);
  const { history } = await state(ctx.run.page, 'workspace_state');
  const recorded = steps(root);
  const files = digest(root);
  await stopRun(ctx.run);
  ctx.run = null;
  ctx.run = await start(ctx.binary, ctx.profile);
  const again = await reopen(ctx.run, root);
  assert.equal(await newestLabel(ctx.run.page), label, what);
  assert.equal(steps(root), recorded, what);
  assert.deepEqual(digest(root), files, what);
  assert.deepEqual(again.history, history, what);
  return { history, files };
}

const newestLabel = async (page) => (await state(page, 'list_history_timeline'))[0]?.label;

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
      await stopRun(run);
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
        await stopRun(run);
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
      await stopRun(run);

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
      await stopRun(run);
      rmSync(base, { recursive: true, force: true });
    }
  });
  test('after each restoring command and a restart, nothing is recorded on opening and Ctrl+Z takes the restore back', async () => {
    const commands = restoringCommands();
    assert.ok(commands.length > 0);
    for (const { name, keys } of commands) {
      await withEditedProject(binary, async ({ ctx, run, base, root, card }) => {
        const older = (await state(run.page, 'list_history_timeline')).find((entry) =>
          entry.cards.some((c) => c.excerpt.includes('The gulls cried.')),
        );
        assert.ok(older, 'the first edit among the recorded steps');

        // Restored from the older point; a command that makes a project of its own answers its folder.
        const values = { entry: older.id, card, parent: base, name: 'Saga restored' };
        const args = {};
        for (const key of keys) {
          assert.ok(key in values, `${name}: no value for its argument ${key}`);
          args[key] = values[key];
        }
        const answer = await state(run.page, name, args);

        const restored = typeof answer === 'string' ? answer : root;
        if (restored !== root) await reopen(run, restored);
        assert.notEqual(await newestLabel(run.page), 'External project changes', name);

        // Started again: the folder is what the history recorded, so opening records nothing, and
        // the first Ctrl+Z takes back the newest step, which the window shows.
        const { history, files } = await restartUnchanged(ctx, restored, name);
        if (history.canUndo) {
          await pressUndo(ctx.run.page);
          await waitFor(() => JSON.stringify(digest(restored)) !== JSON.stringify(files), `${name}: the first Ctrl+Z to change the project`, 15000);
        }
      });
    }
  });
  test('a card restored in the Project History window is the newest step after a restart, and Ctrl+Z takes it back', async () => {
    await withEditedProject(binary, async ({ ctx, run, root }) => {
      await run.page.reload();
      await run.page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });

      // View → Project History, the older edit, Restore.
      await (await run.page.waitForSelector('[role="menubar"] > [role="menuitem"]::-p-text(View)')).click();
      await (await run.page.waitForSelector('[data-app-menu] ::-p-aria([name="Project History"][role="menuitem"])')).click();
      const history = await appPage(run.app.browser, '?projectHistory');
      await history.waitForSelector('[aria-label="Timeline"] button', { timeout: 30000 });
      const older = await elementWithText(history, '[aria-label="Timeline"] button', 'The gulls cried.', 'the older edit in the timeline');
      await older.click();
      await (await history.waitForSelector('::-p-aria([name="Restore"][role="button"])')).click();
      await waitFor(() => readFileSync(join(root, 'cards', 'Harbour.md'), 'utf8').includes('The gulls cried.'), 'the card to be restored', 15000);
      assert.equal(await newestLabel(run.page), 'Restore card');

      const kept = await restartUnchanged(ctx, root, 'the restore');
      assert.deepEqual(kept.history, { canUndo: true, canRedo: false });
      await pressUndo(ctx.run.page);
      await waitFor(() => readFileSync(join(root, 'cards', 'Harbour.md'), 'utf8').includes('The storm broke.'), 'the first Ctrl+Z to take the restore back', 15000);
    });
  });
}
