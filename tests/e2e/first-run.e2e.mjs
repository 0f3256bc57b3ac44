// The web shell in the real application: the first run's welcome page, a new project made
// through the New Project dialog, its board in the sidebar and a tab, application settings
// and a colour theme applied to the page, and the same project and selection after a restart.
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, displayOf, launchNorvi, waitFor, xPointer } from './harness.mjs';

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

/** One click of the X server's pointer in the middle of an element of the window's page. */
async function realClick(app, page, element) {
  const display = await waitFor(() => displayOf(app), 'the display of the program', 10000);
  const origin = await page.evaluate(() => window.__norvi.shellOp('plugin:window|outer_position', {}));
  const box = await (element.asElement?.() ?? element).boundingBox();
  xPointer(display, 'mousemove', Math.round(origin.x + box.x + box.width / 2), Math.round(origin.y + box.y + box.height / 2));
  await new Promise((r) => setTimeout(r, 150));
  xPointer(display, 'click', 1);
}

export function register(test, { binary, artifacts }) {
  test('the first click on New Project after a first-run dialog is closed opens it, and the consent waits for a quiet home page', async () => {
    const app = await launchNorvi(binary);
    try {
      const page = await appPage(app.browser);
      await ready(page, 'welcome');
      // The keyboard starts on the prompt's first action.
      await page.waitForFunction(() => document.activeElement?.closest('[role="dialog"][aria-label="Getting started"]') && document.activeElement.textContent.trim() === 'Open the Tutorial', { timeout: 15000 });
      // The prompt in both looks, set as the author would; the questions stay unanswered.
      for (const appearance of ['light', 'dark']) {
        const preferences = await page.evaluate(() => window.__norvi.invoke('get_app_preferences'));
        await page.evaluate((p) => window.__norvi.invoke('set_app_preferences', { preferences: p }), { ...preferences, appearance });
        await page.reload();
        await ready(page, 'welcome');
        await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, {}, appearance);
        await page.waitForSelector('[role="dialog"][aria-label="Getting started"]', { timeout: 15000 });
        await page.screenshot({ path: join(artifacts, `first-run-getting-started-${appearance}.png`) });
      }
      // "Create a new project", its tip, then the New Project dialog cancelled: the click that
      // follows at once on the home page's New Project opens it again.
      const newProjectButton = () => byText(page, 'section[aria-label="Welcome"] button', 'New Project');
      await realClick(app, page, await byText(page, '[role="dialog"][aria-label="Getting started"] button', 'Create a new project'));
      await realClick(app, page, await byText(page, '[role="dialog"][aria-label="Tutorial tip"] button', 'Continue'));
      await page.waitForSelector('[role="dialog"][aria-label="New Project"]', { timeout: 15000 });
      await realClick(app, page, await byText(page, '[role="dialog"][aria-label="New Project"] button', 'Cancel'));
      await page.waitForFunction(() => !document.querySelector('[role="dialog"][aria-label="New Project"]'), { timeout: 15000 });
      await realClick(app, page, await newProjectButton());
      await page.waitForSelector('[role="dialog"][aria-label="New Project"]', { timeout: 5000 });
      assert.equal(await page.$('[role="dialog"][aria-label="Usage reports"]'), null, 'the consent waits while New Project is open');

      // Cancelled again and left alone, the home page shows the consent; once it is answered the
      // first click on New Project opens it.
      await realClick(app, page, await byText(page, '[role="dialog"][aria-label="New Project"] button', 'Cancel'));
      await page.waitForSelector('[role="dialog"][aria-label="Usage reports"]', { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'first-run-usage-reports.png') });
      await realClick(app, page, await byText(page, '[role="dialog"][aria-label="Usage reports"] button', 'Not now'));
      await page.waitForFunction(() => !document.querySelector('[role="dialog"]'), { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'first-run-welcome-after-dialogs.png') });
      await realClick(app, page, await newProjectButton());
      await page.waitForSelector('[role="dialog"][aria-label="New Project"]', { timeout: 5000 });
      await page.screenshot({ path: join(artifacts, 'first-run-new-project.png') });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
    }
  });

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
      await click(page, 'nav[aria-label="Project navigation"] button', 'Application Settings');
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

  test("the welcome page's text is set in the stylesheet's font, its list naming only families the engine finds", async () => {
    const app = await launchNorvi(binary);
    try {
      const page = await appPage(app.browser);
      await ready(page, 'welcome');
      const found = await page.evaluate(() => {
        const stylesheet = [...document.styleSheets]
          .flatMap((sheet) => [...sheet.cssRules])
          .find((rule) => rule.selectorText === ':root' && rule.style.getPropertyValue('--font-sans'))
          .style.getPropertyValue('--font-sans');
        const used = getComputedStyle(document.documentElement).getPropertyValue('--font-sans');
        const canvas = document.createElement('canvas').getContext('2d');
        const width = (font) => ((canvas.font = font), canvas.measureText('Welcome to your projects 0123456789').width);
        const generics = ['system-ui', 'sans-serif', 'serif', 'monospace'];
        const families = used.split(',').map((family) => family.trim());
        const fallback = families.find((family) => generics.includes(family));
        return {
          stylesheet,
          used,
          // The width of the sample at the sizes and weights of the page, set in either list.
          widths: ['600 30px', '400 14px', '500 14px', '600 12px', '400 11px'].map((size) => [width(`${size} ${stylesheet}`), width(`${size} ${used}`)]),
          missing: families.slice(0, families.indexOf(fallback)).filter((family) => width(`16px ${family}, ${fallback}`) === width(`16px ${fallback}`)),
          heading: getComputedStyle(document.querySelector('section[aria-label="Welcome"] h1')).fontFamily,
        };
      });
      for (const [stylesheetWidth, usedWidth] of found.widths) assert.equal(usedWidth, stylesheetWidth, `${found.used} against ${found.stylesheet}`);
      assert.deepEqual(found.missing, [], `families the engine lacks in ${found.used}`);
      assert.equal(found.heading.replace(/\s/g, ''), found.used.replace(/\s/g, ''));
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
    }
  });
}
