// The documentation window and the tutorial in the real application: New Tutorial Project makes
// the lesson project and opens it, Help → Documentation shows the tree and a page, the search
// finds a page by a word of its text and opens it where the word stands, Back and Forward (the
// buttons, Alt+Left and Alt+Right, the mouse's side buttons) move through the pages read, and a
// lesson's documentation link opens the window at its page. The screenshots the documentation's
// pages show are taken here: into the test's artifacts, and into the docs' own folder when
// NORVI_DOCS_SCREENSHOTS is set (scripts/docs_screenshots), optimised with pngquant and optipng.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { addCard, answerDialogs, appPage, displayOf, launchNorvi, ok, openMenuItem, skipFirstRun, waitFor, clickClosingWindow, xPointer } from './harness.mjs';

const DOCS_SCREENSHOTS = fileURLToPath(new URL('../../ui/public/img/screenshots/', import.meta.url));
let SCREENSHOTS = DOCS_SCREENSHOTS;
const VIEW = { width: 1280, height: 820 };

const byText = (page, selector, text, timeout = 15000) =>
  page.waitForFunction((s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t), { timeout }, selector, text);
const click = async (page, selector, text) => (await byText(page, selector, text)).asElement().click();
const docTitle = (docs) => docs.$eval('[data-doc-title]', (e) => e.textContent.trim());
/** The X server's own pointer or keys on the window of a page (what the window itself sees, not the page's synthetic events). */
async function xInput(app, page, ...args) {
  const display = await waitFor(() => displayOf(app), 'the display of the program', 10000);
  const origin = await page.evaluate(() => window.__norvi.shellOp('plugin:window|outer_position', {}));
  const box = await (await page.$('[data-doc-title]')).boundingBox();
  xPointer(display, 'mousemove', Math.round(origin.x + box.x + 4), Math.round(origin.y + box.y + box.height / 2));
  await new Promise((r) => setTimeout(r, 150));
  xPointer(display, ...args);
}
const navPages = (docs) => docs.$$eval('nav[aria-label="Documentation pages"] button[aria-current], nav[aria-label="Documentation pages"] li > button:not([aria-expanded])', (buttons) => buttons.map((b) => b.textContent.trim()));

/** A screenshot for the documentation: the window, cut to at most 1280 x 820. */
async function shoot(page, name) {
  assert.ok(SCREENS.some((screen) => screen.file === name), `${name} is a picture of documentation-screens.json`);
  await new Promise((r) => setTimeout(r, 400));
  const [width, height] = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  const path = join(SCREENSHOTS, name);
  await page.screenshot({ path, clip: { x: 0, y: 0, width: Math.min(width, VIEW.width), height: Math.min(height, VIEW.height) } });
  // A picture kept in the documentation is stored small: its colours reduced to a palette that
  // keeps the text sharp, then the file compressed again.
  if (SCREENSHOTS === DOCS_SCREENSHOTS) {
    execFileSync('pngquant', ['--quality=80-98', '--speed', '1', '--strip', '--force', '--output', path, path]);
    execFileSync('optipng', ['-quiet', '-o2', path]);
  }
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

      // A word that only the text of a page holds finds it, its passage marking the word; the hit
      // opens the page at the section that holds it.
      await docs.click('input[aria-label="Search documentation"]');
      await docs.keyboard.type('parenthetical');
      await docs.waitForFunction(() => [...document.querySelectorAll('nav[aria-label="Documentation pages"] li > button:not([aria-expanded])')].some((b) => b.textContent.trim() === 'Use screenplay formatting'), { timeout: 15000 });
      const found = await byText(docs, 'ul[aria-label="Pages found"] > li > button', 'Use screenplay formatting');
      const marked = await docs.evaluate((button) => [...document.getElementById(button.getAttribute('aria-describedby')).querySelectorAll('mark')].map((m) => m.textContent.toLowerCase()), found);
      assert.ok(marked.length > 0 && marked.every((word) => word === 'parenthetical'), `the passage marks the word: ${marked}`);
      await click(docs, 'nav[aria-label="Documentation pages"] button', 'Use screenplay formatting');
      await waitFor(async () => (await docTitle(docs)) === 'Use screenplay formatting', 'the found page');
      // A link between pages is followed inside the window.
      await click(docs, 'article a', 'Screenplay formatting');
      await waitFor(async () => (await docTitle(docs)) === 'Screenplay formatting', 'the linked page');
      await docs.click('input[aria-label="Search documentation"]', { clickCount: 3 });
      await docs.keyboard.press('Backspace');
      await shoot(docs, 'documentation-window.png');

      // Back and Forward through the three pages read: Your first project, Use screenplay
      // formatting, Screenplay formatting.
      const shows = (title, what) => waitFor(async () => (await docTitle(docs)) === title, what);
      const withAlt = async (key) => {
        await docs.keyboard.down('Alt');
        await docs.keyboard.press(key);
        await docs.keyboard.up('Alt');
      };
      const disabled = (name) => docs.$eval(`button[aria-label="${name}"]`, (b) => b.disabled);
      assert.equal(await disabled('Forward'), true);
      await docs.click('button[aria-label="Back"]');
      await shows('Use screenplay formatting', 'the Back button');
      await withAlt('ArrowLeft');
      await shows('Your first project', 'Alt+Left');
      assert.equal(await disabled('Back'), true);
      await docs.click('button[aria-label="Forward"]');
      await shows('Use screenplay formatting', 'the Forward button');
      await withAlt('ArrowRight');
      await shows('Screenplay formatting', 'Alt+Right');
      // The mouse's side buttons, pressed on the X server (its buttons 8 and 9 are the page's 3 and 4).
      await xInput(app, docs, 'click', 8);
      await shows('Use screenplay formatting', "the mouse's back button");
      await xInput(app, docs, 'click', 9);
      await shows('Screenplay formatting', "the mouse's forward button");
      assert.ok(docs.url().includes('docsWindow'), 'the window stays on the documentation');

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
      // Two scenes written on the Outline board, steps for the history to show.
      const { project } = await ok(page, 'workspace_state');
      const outline = project.boards.find((board) => board.name === 'Outline');
      await addCard(page, outline.id, outline.columns[1].id, 'The radio', 'Mara climbs to the lamp room and tries the radio again. Nothing answers but the sea.');
      await addCard(page, outline.id, outline.columns[2].id, 'The light goes out', 'At midnight the lamp fails, and the stranger is the only one who knows why.');
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await page.waitForSelector('[data-card-id]', { timeout: 30000 });
      const closeAll = async () => {
        for (let i = 0; i < 3 && (await page.$('[role="dialog"], [data-app-menu]')); i++) {
          await page.keyboard.press('Escape');
          await new Promise((r) => setTimeout(r, 300));
        }
      };
      for (const { file, view, menu, item, button, ready, dialog, toggle, window } of SCREENS.filter((screen) => !screen.taken)) {
        // The board or filter the screen is of, chosen in the project navigation.
        await click(page, 'nav[aria-label="Project navigation"] a', view);
        await page.waitForSelector('[data-workspace-view]', { timeout: 15000 });
        const show = async () => {
          if (menu) await (await openMenuItem(page, menu, item)).click();
          if (button) await (await page.waitForSelector(`button[aria-label="${button}"]`)).click();
        };
        await show();
        if (ready) await page.waitForSelector(ready, { timeout: 20000 });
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
        if (toggle) await show();
        await new Promise((r) => setTimeout(r, 300));
      }
      // Every picture of the table is taken, by this test or the tutorial's.
      for (const { file } of SCREENS) assert.ok(readdirSync(SCREENSHOTS).includes(file), file);
    } finally {
      await app.stop();
    }
  });
}

// The screens taken for the documentation's pages (documentation-screens.json): each picture's file,
// the pages that show it, and how it is reached: "taken" names the point of the tutorial test where
// it is shot; the others are shot by the main screens test from the board or filter "view" chosen
// in the project navigation, through the "menu" item or the "button" (by its label) that shows it
// ("ready" waits for what the screen draws, "dialog" for its dialog, "window" for its own window,
// "toggle" runs the item or button again afterwards to hide it).
const SCREENS = JSON.parse(readFileSync(new URL('./documentation-screens.json', import.meta.url), 'utf8')).screens;
