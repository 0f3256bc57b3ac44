// The web shell in the real application: the first run's welcome page, a new project made
// through the New Project dialog, its board in the sidebar and a tab, application settings
// and a colour theme applied to the page, and the same project and selection after a restart.
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, launchNorvi, waitFor } from './harness.mjs';

const ready = (page, state) => page.waitForSelector(`[data-norvi-ready="${state}"]`, { timeout: 30000 });
const byText = (page, selector, text) =>
  page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t),
    { timeout: 15000 },
    selector,
    text,
  );
const click = async (page, selector, text) => (await byText(page, selector, text)).asElement().click();
const computed = (page, selector, property) =>
  page.$eval(selector, (e, p) => getComputedStyle(e).getPropertyValue(p), property);

export function register(test, { binary, artifacts }) {
  test('first run, a new project, settings and theme, and the same project and selection after a restart', async () => {
    const first = await launchNorvi(binary);
    let second;
    try {
      const page = await appPage(first.browser);
      await ready(page, 'welcome');
      await byText(page, 'h1', 'Welcome');
      await byText(page, '[role="dialog"] h2', 'Getting started');
      await page.screenshot({ path: join(artifacts, 'home-page.png') });

      // The project goes into a folder of this run's home, chosen in the folder dialog.
      const parent = join(first.home, 'Writing');
      mkdirSync(parent);
      await click(page, 'button', 'Create a new project');
      await click(page, '[role="dialog"][aria-label="Tutorial tip"] button', 'Continue');
      await byText(page, '[role="dialog"] h2', 'New Project');
      answerDialogs(first, [parent]);
      await click(page, 'button', 'Choose folder');
      const folder = parent;
      await page.waitForFunction((f) => document.querySelector('input[aria-label="Project folder"]')?.value === f, {}, folder);
      await page.type('input[placeholder="Untitled project"]', '  Harbour Lights  ');
      await click(page, 'button', 'Create');
      await ready(page, 'project');

      const root = join(folder, 'Harbour Lights');
      assert.ok(existsSync(join(root, '.norvi', 'project.json')), 'the manifest is on disk');
      const boardFiles = readdirSync(join(root, 'boards')).filter((f) => f.endsWith('.json'));
      assert.equal(boardFiles.length, 1, 'one board file');

      // The board shows in the sidebar and as the workspace tab.
      const boards = await page.$$eval('nav[aria-label="Project navigation"] ul[aria-label="Boards"] a', (links) =>
        links.map((a) => [a.textContent.trim(), a.getAttribute('aria-current')]),
      );
      assert.equal(boards.length, 1);
      const [boardName, current] = boards[0];
      assert.equal(current, 'page');
      await page.waitForSelector(`[role="tablist"][aria-label="${boardName} tabs"] [role="tab"][aria-selected="true"]`);
      assert.equal(await page.title(), 'Norvi');
      await byText(page, 'header span', `Harbour Lights — Norvi`);
      await page.screenshot({ path: join(artifacts, 'project-window.png') });

      // A setting and a theme: the computed colours and sizes of the page change.
      const before = await computed(page, 'body', 'background-color');
      await click(page, 'nav[aria-label="Project navigation"] button', 'Settings');
      await page.waitForSelector('[role="dialog"][aria-label="Application Settings"]');
      await (await page.$('[role="radio"][aria-label="Light"]')).click();
      await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
      await (await page.$('button[aria-label="Frost"]')).click();
      await page.waitForFunction(() => document.documentElement.getAttribute('data-color-theme') === 'frost');
      const size = await page.$('input[type="number"]');
      await size.click({ clickCount: 3 });
      await size.type('16');
      await page.waitForFunction(() => Math.abs(parseFloat(getComputedStyle(document.body).fontSize) - (16 * 4) / 3) < 0.01);
      const after = await computed(page, 'body', 'background-color');
      assert.notEqual(after, before);
      assert.equal(after, 'rgb(244, 244, 245)');
      assert.equal(await computed(page, 'html', '--color-accent'), '#0284c7');
      await page.screenshot({ path: join(artifacts, 'settings-dialog.png') });
      await (await page.$('[aria-label="Application Settings"] button[aria-label="Close"]')).click();

      // A selection other than the default: the built-in filter of all cards.
      await click(page, 'nav[aria-label="Project navigation"] a', 'All cards');
      await page.waitForSelector('[role="tablist"][aria-label="All cards tabs"]');
      await waitFor(async () => {
        const text = await page.evaluate(() => window.__norvi.invoke('get_board_sessions')).catch(() => null);
        return text?.lastSelection?.id === 'allCards';
      }, 'the selection to be stored', 15000);

      // The page goes away with the process, so the call may never answer.
      await page.evaluate(() => window.__norvi.invoke('exit_app')).catch(() => {});
      await waitFor(() => first.exited() !== null, 'the first run to exit', 20000);

      second = await launchNorvi(binary, { env: first.dirs });
      const again = await appPage(second.browser);
      await ready(again, 'project');
      await byText(again, 'header span', 'Harbour Lights — Norvi');
      await again.waitForSelector('nav a[aria-current="page"][href="#filter-allCards"]');
      await again.waitForSelector('[role="tablist"][aria-label="All cards tabs"]');
      assert.equal(await again.evaluate(() => document.documentElement.getAttribute('data-color-theme')), 'frost');
      assert.equal(await computed(again, 'body', 'background-color'), 'rgb(244, 244, 245)');
    } finally {
      if (second) {
        await second.browser.disconnect().catch(() => {});
        await second.stop();
      }
      await first.browser.disconnect().catch(() => {});
      await first.stop();
    }
  });
}
