// The documentation window and the tutorial in the real application: New Tutorial Project makes
// the lesson project and opens it, Help → Documentation shows the tree and a page, the search
// finds a page by a word of its text, and a lesson's documentation link opens the window at its
// page. The screenshots the documentation's pages show are taken here: into the test's artifacts,
// and into the docs' own folder when NORVI_DOCS_SCREENSHOTS is set (refreshing the pages' pictures).
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, launchNorvi, ok, openMenuItem, skipFirstRun, waitFor, clickClosingWindow } from './harness.mjs';

const DOCS_SCREENSHOTS = fileURLToPath(new URL('../../ui/public/img/screenshots/', import.meta.url));
let SCREENSHOTS = DOCS_SCREENSHOTS;
const VIEW = { width: 1280, height: 820 };

const byText = (page, selector, text, timeout = 15000) =>
  page.waitForFunction((s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t), { timeout }, selector, text);
const click = async (page, selector, text) => (await byText(page, selector, text)).asElement().click();
const docTitle = (docs) => docs.$eval('[data-doc-title]', (e) => e.textContent.trim());
const navPages = (docs) => docs.$$eval('nav[aria-label="Documentation pages"] button[aria-current], nav[aria-label="Documentation pages"] li > button:not([aria-expanded])', (buttons) => buttons.map((b) => b.textContent.trim()));

/** A screenshot for the documentation: the window, cut to at most 1280 x 820. */
async function shoot(page, name) {
  await new Promise((r) => setTimeout(r, 400));
  const [width, height] = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  await page.screenshot({ path: join(SCREENSHOTS, name), clip: { x: 0, y: 0, width: Math.min(width, VIEW.width), height: Math.min(height, VIEW.height) } });
}

/** The program started for screenshots, its first-run questions answered, with an empty folder "Writing" for projects. */
async function started(binary) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await skipFirstRun(page);
    const parent = join(app.home, 'Writing');
    mkdirSync(parent);
    return { app, page, parent };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

export function register(test, { artifacts, binary }) {
  if (!process.env.NORVI_DOCS_SCREENSHOTS) SCREENSHOTS = join(artifacts, 'docs-screenshots');
  test('the tutorial project and the documentation window', async () => {
    const { app, page, parent } = await started(binary);
    try {
      await page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 30000 });
      await shoot(page, 'home-page.png');

      // Help → New Tutorial Project, into a folder chosen in the folder dialog.
      await (await openMenuItem(page, 'Help', 'New Tutorial Project')).click();
      const dialog = await page.waitForSelector('[role="dialog"][aria-label="New Tutorial Project"]');
      answerDialogs(app, [parent]);
      await (await dialog.waitForSelector('button[aria-label="Choose folder"]')).click();
      await page.waitForFunction((f) => document.querySelector('input[aria-label="Project folder"]')?.value === f, {}, parent);
      assert.equal(await dialog.$eval('input:not([aria-label="Project folder"])', (e) => e.value), 'Getting Started Tutorial');
      await shoot(page, 'new-tutorial-project.png');
      await click(page, '[role="dialog"] button', 'Create');
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });

      const root = join(parent, 'Getting Started Tutorial');
      assert.equal(readdirSync(join(root, 'cards')).filter((f) => f.endsWith('.md')).length, 40);
      await page.waitForSelector('section[aria-label="Start Here column"] [data-card-id][aria-label="Welcome to the tutorial"]', { timeout: 30000 });
      const lessons = await page.$$eval('[data-card-id]', (tiles) => tiles.length);
      assert.equal(lessons, 37, 'the lesson board shows its 37 cards');
      await shoot(page, 'tutorial-board.png');

      // Help → Documentation opens the window on the first page with its group open.
      await (await openMenuItem(page, 'Help', 'Documentation')).click();
      const docs = await appPage(app.browser, '?docsWindow');
      await docs.waitForSelector('nav[aria-label="Documentation pages"] button[aria-current="page"]', { timeout: 30000 });
      assert.equal(await docTitle(docs), 'Your first project');
      await docs.waitForSelector('button[aria-label="Collapse Getting started"][aria-expanded="true"]');
      await docs.waitForSelector('button[aria-label="Expand How-to guides"][aria-expanded="false"]');
      assert.ok((await navPages(docs)).includes('What is Norvi?'));
      assert.ok(await docs.$('header[data-norvi-drag-region] button[aria-label="Close"]'), 'the window has its own close button');

      // A word that only the text of a page holds finds it.
      await docs.click('input[aria-label="Search documentation"]');
      await docs.keyboard.type('parenthetical');
      await docs.waitForFunction(() => [...document.querySelectorAll('nav[aria-label="Documentation pages"] li > button:not([aria-expanded])')].some((b) => b.textContent.trim() === 'Use screenplay formatting'), { timeout: 15000 });
      await click(docs, 'nav[aria-label="Documentation pages"] button', 'Use screenplay formatting');
      await waitFor(async () => (await docTitle(docs)) === 'Use screenplay formatting', 'the found page');
      // A link between pages is followed inside the window.
      await click(docs, 'article a', 'Screenplay formatting');
      await waitFor(async () => (await docTitle(docs)) === 'Screenplay formatting', 'the linked page');
      await docs.click('input[aria-label="Search documentation"]', { clickCount: 3 });
      await docs.keyboard.press('Backspace');
      await shoot(docs, 'documentation-window.png');

      // A lesson card's documentation link moves the open window to its page.
      await page.bringToFront();
      await page.click('[data-card-id][aria-label="Projects are folders"]', { clickCount: 2 });
      const link = await page.waitForSelector('.ProseMirror a[href="/docs/discussions/projects-as-folders.md"]', { timeout: 30000 });
      await shoot(page, 'card-editor.png');
      await link.click();
      await waitFor(async () => (await docTitle(docs)) === 'Projects as folders', 'the lesson link to open its page');
      await docs.screenshot({ path: join(artifacts, 'documentation-from-lesson.png') });

      // The window's own close button closes it.
      await clickClosingWindow(docs, 'header[data-norvi-drag-region] button[aria-label="Close"]');
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('docsWindow')), 'the documentation window to close');
    } finally {
      await app.stop();
    }
  });

  test('the main screens the documentation pages show, taken from the tutorial project', async () => {
    const { app, page, parent } = await started(binary);
    try {
      await ok(page, 'create_tutorial_project', { parent, name: 'Getting Started Tutorial' });
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await page.waitForSelector('[data-card-id]', { timeout: 30000 });
      const closeAll = async () => {
        for (let i = 0; i < 3 && (await page.$('[role="dialog"], [data-app-menu]')); i++) {
          await page.keyboard.press('Escape');
          await new Promise((r) => setTimeout(r, 300));
        }
      };
      for (const { menu, item, file, dialog, toggle, window } of MAIN_SCREENS) {
        await (await openMenuItem(page, menu, item)).click();
        if (dialog) await page.waitForSelector('[role="dialog"]', { timeout: 15000 });
        if (window) {
          // A screen of its own window: taken there, then the window is closed.
          const opened = await appPage(app.browser, window.query);
          await opened.waitForFunction(() => document.body.innerText.trim() !== '', { timeout: 30000 });
          await new Promise((r) => setTimeout(r, 1200));
          await shoot(opened, file);
          await ok(page, 'close_project_window', { label: window.label });
          await waitFor(async () => !(await app.browser.pages()).includes(opened), `the window of ${file} to close`, 15000);
          continue;
        }
        await new Promise((r) => setTimeout(r, 800));
        await shoot(page, file);
        await closeAll();
        if (toggle) await (await openMenuItem(page, menu, item)).click();
        await new Promise((r) => setTimeout(r, 300));
      }
      for (const { file } of MAIN_SCREENS) assert.ok(readdirSync(SCREENSHOTS).includes(file), file);
    } finally {
      await app.stop();
    }
  });
}

// The screens taken for the documentation's pages: the menu item that shows each, the file it is
// kept in, whether it is a dialog or a window of its own, and whether the same item hides it again.
const MAIN_SCREENS = [
  { menu: 'File', item: 'Application Settings', file: 'application-settings.png', dialog: true },
  { menu: 'Project', item: 'Project Settings', file: 'project-settings.png', dialog: true },
  { menu: 'Project', item: 'Board Settings', file: 'board-settings.png', dialog: true },
  { menu: 'Project', item: 'New Board', file: 'new-board.png', dialog: true },
  { menu: 'Project', item: 'New Timeline', file: 'new-timeline.png', dialog: true },
  { menu: 'Project', item: 'Publish', file: 'publish.png', dialog: true },
  { menu: 'Project', item: 'Find in Project', file: 'find-in-project.png' },
  { menu: 'Project', item: 'Text expansions', file: 'text-expansions.png', dialog: true },
  { menu: 'View', item: 'Project History', file: 'project-history.png', window: { query: '?projectHistory=1', label: 'project-history' } },
  { menu: 'View', item: 'List view', file: 'list-view.png', toggle: true },
  { menu: 'View', item: 'AI Panel', file: 'ai-panel.png', toggle: true },
  { menu: 'Tools', item: 'Word Count', file: 'word-count.png', dialog: true },
];
