// A project whose folder is no longer where it was opened from: the real application, started
// again to reopen it, says the folder is no longer there (not that it is no project) and shows the
// welcome page with the project listed as missing; opening the path again says the same, and once
// the folder is back the project opens from the list.
import { mkdtempSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { invoke, openProjectOnFirstBoard, profileIn, startIn, stopRun, updatePreferences } from './harness.mjs';

const NO_LONGER_THERE = 'is no longer there: it was moved, renamed or removed, or its drive is not connected.';

const errorText = (page) => page.$eval('[role="alert"][aria-label="Error"]', (n) => n.textContent.trim());
const recentEntries = (page) =>
  page.$$eval('section[aria-label="Welcome"] li', (items) => items.map((item) => ({ text: item.textContent.trim(), link: !!item.querySelector('a') })));

export function register(test, { binary, artifacts }) {
  test('a last project whose folder was moved away is told to be no longer there, and opens again once it is back', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-folders-'));
    const profile = profileIn(base, 'home');
    let run;
    try {
      run = await startIn(binary, profile);
      await updatePreferences(run.page, { firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true, reopenLastProjectOnLaunch: true });
      const { root } = await openProjectOnFirstBoard(run.page, base, 'Saga');
      await stopRun(run);
      run = null;

      const away = join(base, 'Saga elsewhere');
      renameSync(root, away);
      run = await startIn(binary, profile);
      await run.page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 60000 });
      await run.page.waitForSelector('[role="alert"][aria-label="Error"]', { timeout: 30000 });
      const told = await errorText(run.page);
      assert.ok(told.includes(`The project folder ${root} ${NO_LONGER_THERE}`), told);
      assert.ok(!told.includes('is not a Norvi project'), told);
      await run.page.waitForFunction(() => document.querySelector('section[aria-label="Welcome"] li')?.textContent.includes('(missing)'), { timeout: 15000 });
      assert.deepEqual(await recentEntries(run.page), [{ text: `Saga (missing)${root}`, link: false }]);
      await run.page.screenshot({ path: join(artifacts, 'project-folder-missing.png') });

      // Opened again by its path (as File > Open Recent does): the same words.
      const again = await invoke(run.page, 'open_project', { root });
      assert.ok(String(again.error).includes(NO_LONGER_THERE), JSON.stringify(again));

      // The folder back where it was: the window, drawn anew, reopens it as the last project, or
      // its list offers it again and it opens from there.
      renameSync(away, root);
      await run.page.reload();
      const shown = await run.page.waitForSelector('[data-norvi-ready="project"], section[aria-label="Welcome"] a[href="#open-recent"]', { timeout: 60000 });
      if (await shown.evaluate((n) => n.matches('a'))) await shown.click();
      await run.page.waitForSelector('[data-norvi-ready="project"]', { timeout: 60000 });
      assert.equal(await run.page.$('[role="alert"][aria-label="Error"]'), null);
    } finally {
      await stopRun(run);
      rmSync(base, { recursive: true, force: true });
    }
  });
}
