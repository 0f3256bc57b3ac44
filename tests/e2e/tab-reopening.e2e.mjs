// A start never repeats a crash while reopening a project's tabs: the real application, killed
// with SIGKILL while it reopens a card tab, opens the project without its tabs the next time and
// says why; a start after that reopens the tabs again.
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, openProjectOnFirstBoard, profileIn, startIn, stopRun, updatePreferences, waitFor } from './harness.mjs';

const NOTICE = 'Norvi closed unexpectedly while reopening your tabs last time, so they were not reopened.';
const MARKER = 'reopening-tabs';

// The folder under the profile's data home that holds the application's preferences file.
function dataFolderOf(profile) {
  const search = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isFile() && entry.name === 'preferences.json') return folder;
      if (entry.isDirectory()) {
        const found = search(path);
        if (found) return found;
      }
    }
    return null;
  };
  return search(profile.XDG_DATA_HOME);
}

// The process of the application itself (not xvfb-run), found by the environment the harness gave it.
function applicationPid(app) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      const command = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (command === 'norvi' && env.includes(`NORVI_TEST_DIALOG_ANSWERS=${app.dialogAnswers}`)) return Number(pid);
    } catch {}
  }
  return null;
}

const tabNames = (page) => page.$$eval('[role="tab"]', (found) => found.map((t) => t.textContent.trim()));
const storedTabs = (root) => {
  const file = join(root, '.norvi', 'ui-session.json');
  if (!existsSync(file)) return [];
  return Object.values(JSON.parse(readFileSync(file, 'utf8')).sessions ?? {}).flatMap((s) => s.openCardIds ?? []);
};

// Opens the card's tab from its tile's menu with real pointer events, and waits until the window
// has stored it in the project's UI session.
async function openInTab(page, root, card) {
  const tile = await page.waitForSelector(`[data-card-id="${card}"][role="button"]`, { timeout: 15000 });
  const box = await tile.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'right' });
  const item = await page.waitForFunction(
    () => [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].find((i) => i.textContent.trim() === 'Open in Tab'),
    { timeout: 15000 },
  );
  await item.asElement().click();
  await waitFor(async () => (await tabNames(page)).some((name) => name.includes('Harbour')), 'the card tab to open', 15000);
  await waitFor(() => storedTabs(root).includes(card), 'the tab to be stored', 15000);
}

const showsProject = (page) => page.waitForSelector('[data-norvi-ready="project"]', { timeout: 60000 });

export function register(test, { binary, artifacts }) {
  test('a start after a crash while reopening the tabs opens the project without them and says why; the next reopens them', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-tabs-'));
    const profile = profileIn(base, 'home');
    let run;
    try {
      // A project with a card open in a tab, left as a normal run leaves it.
      run = await startIn(binary, profile);
      await updatePreferences(run.page, { firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true, reopenLastProjectOnLaunch: true });
      const { root, board } = await openProjectOnFirstBoard(run.page, base);
      const card = await addCard(run.page, board.id, board.columns[0].id, 'Harbour', 'The boats came in at dusk.');
      await run.page.reload();
      await showsProject(run.page);
      await openInTab(run.page, root, card);
      const data = dataFolderOf(profile);
      assert.ok(data, 'the application keeps its preferences under the data home');
      const marker = join(data, MARKER);
      await waitFor(() => !existsSync(marker), 'the first run to finish reopening its tabs', 30000);
      await stopRun(run);
      run = null;

      // The next start reopens the project and its tab; killed while it does so.
      run = await startIn(binary, profile);
      await showsProject(run.page);
      await waitFor(() => existsSync(marker), 'the marker of tabs being reopened', 30000);
      const pid = applicationPid(run.app);
      assert.ok(pid, 'the application process is found');
      process.kill(pid, 'SIGKILL');
      await waitFor(() => run.app.exited() !== null, 'the killed application to be gone', 30000);
      assert.ok(existsSync(marker), 'the killed run left the marker');
      await stopRun(run);
      run = null;

      // The start after the crash: the project without its tab, and the notice.
      run = await startIn(binary, profile);
      await showsProject(run.page);
      const notice = await run.page.waitForSelector('[data-tabs-not-reopened]', { timeout: 30000 });
      assert.equal(await notice.$eval('p', (n) => n.textContent.trim()), NOTICE);
      assert.equal((await tabNames(run.page)).some((name) => name.includes('Harbour')), false);
      assert.equal(existsSync(marker), false, 'the marker is gone once the start has seen it');
      await run.page.screenshot({ path: join(artifacts, 'tabs-not-reopened.png') });
      const dismiss = await notice.$('button[aria-label="Dismiss"]');
      await dismiss.click();
      await run.page.waitForFunction(() => !document.querySelector('[data-tabs-not-reopened]'), { timeout: 15000 });

      // The author opens the card again; a normal start after that reopens it, with no notice.
      await openInTab(run.page, root, card);
      await stopRun(run);
      run = null;
      run = await startIn(binary, profile);
      await showsProject(run.page);
      await waitFor(async () => (await tabNames(run.page)).some((name) => name.includes('Harbour')), 'the tab to be reopened', 30000);
      assert.equal(await run.page.$('[data-tabs-not-reopened]'), null);
      await waitFor(() => !existsSync(marker), 'the reopening to finish', 30000);
      await run.page.screenshot({ path: join(artifacts, 'tabs-reopened.png') });
    } finally {
      await stopRun(run);
      rmSync(base, { recursive: true, force: true });
    }
  });
}
