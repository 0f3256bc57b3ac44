// What an author new to the program does first, in the real application with real mouse and key
// events: a card's menu on a board and in a filter, a card dragged to another column, tiles'
// previews, undo and redo from the Edit menu, the spelling dialog, an import into the open
// project and the day's word count, the documentation window, a publish and where it went,
// Find in Project with thousands of matches, the text-expansion settings, and card bodies that
// carry style sheets, media and forms. Screens are kept in a light and a dark look.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, answerDialogs, appPage, chooseWithKeys, contextMenuFocused, dialogClosed, framesDrawn, launchNorvi, ok, openedFiles, openMenuItem, waitFor, clickClosingWindow, answerFirstRunQuestions, updatePreferences } from './harness.mjs';

/** A project made in a fresh run, shown on its first board with the first-run questions answered. */
async function openProject(binary, name) {
  const app = await launchNorvi(binary);
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await answerFirstRunQuestions(page);
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-author-'));
  const created = await ok(page, 'create_project', { parent, name, template: null });
  const board = created.project.boards[0];
  return { app, page, parent, root: join(parent, name), board, column: board.columns[0] };
}

async function closeProject({ app, parent }) {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}

/** Sets the light or dark look and reloads the window. */
async function look(page, appearance) {
  await updatePreferences(page, { appearance });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
  await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, {}, appearance);
}

/** A screenshot of the window in both looks, ending in the dark one; `show` brings the screen back after the reload. */
async function shootBothLooks(page, artifacts, name, show) {
  for (const appearance of ['light', 'dark']) {
    await look(page, appearance);
    await show();
    await new Promise((r) => setTimeout(r, 250));
    await page.screenshot({ path: join(artifacts, `${name}-${appearance}.png`) });
  }
}

const tile = (page, id) => page.waitForSelector(`[data-card-id="${id}"][role="button"]`, { timeout: 15000 });

async function centerOf(element) {
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const menuItems = (page) =>
  page.$$eval('[role="menu"] [role="menuitem"]', (items) => items.map((i) => i.textContent.replace('›', '').trim()));

async function menuItemNamed(page, label) {
  const handle = await page.waitForFunction(
    (l) => [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].find((i) => i.textContent.trim() === l),
    { timeout: 15000 },
    label,
  );
  return handle.asElement();
}

/** The enabled button with that text, inside `within` when given. */
async function buttonNamed(page, label, within = null) {
  const handle = await page.waitForFunction(
    (root, l) => [...(root ?? document).querySelectorAll('button')].find((b) => b.textContent.trim() === l && !b.disabled),
    { timeout: 15000 },
    within,
    label,
  );
  return handle.asElement();
}

const cardFileCount = (root) => readdirSync(join(root, 'cards')).filter((f) => f.endsWith('.md')).length;

export function register(test, { binary, artifacts }) {
  test('a tile has its menu by right-click, menu key and Delete, on the board and in a filter; a dropped tile is drawn whole', async () => {
    const run = await openProject(binary, 'Harbour');
    const { page, root, board, column } = run;
    try {
      await ok(page, 'add_column', { board: board.id, name: 'Revised', section: null });
      const storm = await addCard(page, board.id, column.id, 'Storm', 'The _storm_ broke the **lantern** at ==dawn==.\n\n-   gulls\n-   rain\n\n> she said&nbsp;nothing');
      const quay = await addCard(page, board.id, column.id, 'Quay', 'Lamps along the quay.');
      const tide = await addCard(page, board.id, column.id, 'Tide', 'The tide turned.');
      await page.reload();
      await tile(page, storm);

      // The preview shows the words, not the markers.
      const preview = await page.$eval(`[data-card-id="${storm}"] p`, (p) => p.textContent);
      assert.equal(preview, 'The storm broke the lantern at dawn.\ngulls');

      // A press beside an open menu only closes it: the tile under the pointer does not open.
      const tabs = () => page.$$eval('[role="tab"]', (found) => found.map((t) => t.textContent.trim()));
      const tabsBefore = await tabs();
      await page.mouse.click(...Object.values(await centerOf(await tile(page, tide))), { button: 'right' });
      await page.waitForSelector('[role="menu"]');
      await page.mouse.click(...Object.values(await centerOf(await tile(page, quay))));
      await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(await tabs(), tabsBefore);

      // Right-click opens the card's menu; Delete Card asks, and the card goes to the trash.
      const before = cardFileCount(root);
      await page.mouse.click(...Object.values(await centerOf(await tile(page, tide))), { button: 'right' });
      await page.waitForSelector('[role="menu"]');
      const items = await menuItems(page);
      assert.deepEqual([items[0], items[1], items.at(-1)], ['Open in Pop-up', 'Open in Tab', 'Delete Card']);
      await page.screenshot({ path: join(artifacts, 'tile-menu.png') });
      await (await menuItemNamed(page, 'Delete Card')).click();
      const confirm = await page.waitForSelector('[role="dialog"][aria-label="Delete Card"], [role="alertdialog"]');
      assert.match(await confirm.evaluate((d) => d.textContent), /Delete this card\?/);
      await (await buttonNamed(page, 'Delete Card', confirm)).click();
      await page.waitForFunction((id) => !document.querySelector(`[data-card-id="${id}"]`), { timeout: 15000 }, tide);
      await waitFor(() => cardFileCount(root) === before - 1, 'the card file to go');
      assert.ok(!(await ok(page, 'workspace_state')).project.cards.some((c) => c.id === tide));

      // Shift+F10 and the menu key on a focused tile open the same menu; Delete asks to delete.
      await (await tile(page, quay)).focus();
      await page.keyboard.down('Shift');
      await page.keyboard.press('F10');
      await page.keyboard.up('Shift');
      await page.waitForSelector('[role="menu"]', { timeout: 5000 });
      assert.equal((await menuItems(page)).at(-1), 'Delete Card');
      await contextMenuFocused(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
      await (await tile(page, quay)).focus();
      await page.keyboard.press('ContextMenu');
      await page.waitForSelector('[role="menu"]', { timeout: 5000 });
      await contextMenuFocused(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
      await (await tile(page, quay)).focus();
      await page.keyboard.press('Delete');
      const asked = await page.waitForSelector('[role="dialog"][aria-label="Delete Card"], [role="alertdialog"]');
      await (await buttonNamed(page, 'Cancel', asked)).click();
      await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));
      await tile(page, quay);

      // A tile dropped in another column is drawn whole there, without a reload.
      await page.setDragInterception(true);
      try {
        const target = await page.waitForSelector('section[aria-label="Revised column"]');
        await page.mouse.dragAndDrop(await centerOf(await tile(page, storm)), await centerOf(target), { delay: 80 });
      } finally {
        await page.setDragInterception(false);
      }
      await page.waitForSelector(`section[aria-label="Revised column"] [data-card-id="${storm}"]`, { timeout: 15000 });
      await waitFor(
        () => page.$eval(`[data-card-id="${storm}"][role="button"]`, (e) => getComputedStyle(e).opacity === '1'),
        'the dropped tile to be drawn whole',
        5000,
      );

      await shootBothLooks(page, artifacts, 'tiles', () => tile(page, storm));

      // In the filter of all cards a tile has its menu too, and Delete asks there as well.
      await (await page.waitForSelector('nav[aria-label="Project navigation"] a[href="#filter-allCards"]')).click();
      await page.waitForSelector('[data-workspace-view="filter"]');
      const filtered = await page.waitForSelector(`[data-workspace-view="filter"] [data-card-id="${quay}"]`);
      await page.mouse.click(...Object.values(await centerOf(filtered)), { button: 'right' });
      await page.waitForSelector('[role="menu"]');
      assert.deepEqual(await menuItems(page), ['Open in Pop-up', 'Open in Tab', 'Delete Card']);
      await page.screenshot({ path: join(artifacts, 'filter-tile-menu.png') });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
      await (await page.waitForSelector(`[data-workspace-view="filter"] [data-card-id="${quay}"]`)).focus();
      await page.keyboard.press('Delete');
      const filterAsk = await page.waitForSelector('[role="dialog"][aria-label="Delete Card"], [role="alertdialog"]');
      await (await buttonNamed(page, 'Delete Card', filterAsk)).click();
      await page.waitForFunction((id) => !document.querySelector(`[data-workspace-view="filter"] [data-card-id="${id}"]`), { timeout: 15000 }, quay);
    } finally {
      await closeProject(run);
    }
  });

  test('after Edit → Undo in the editor, Edit → Redo is offered and redoes', async () => {
    const run = await openProject(binary, 'Lanterns');
    const { page, board, column } = run;
    try {
      const card = await addCard(page, board.id, column.id, 'Night', 'First line.');
      await page.reload();
      await (await tile(page, card)).click();
      const editor = await page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
      await editor.click();
      await page.keyboard.press('End');
      await page.keyboard.type(' More words');
      await page.waitForFunction(() => document.querySelector('.ProseMirror').textContent.includes('More words'));
      // The author pauses before reaching for the menu, as the editor's own history expects.
      await new Promise((r) => setTimeout(r, 1200));
      const typed = await page.$eval('.ProseMirror', (e) => e.textContent);
      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      await page.waitForFunction((t) => document.querySelector('.ProseMirror').textContent !== t, { timeout: 10000 }, typed);
      const redo = await openMenuItem(page, 'Edit', 'Redo');
      assert.equal(await redo.evaluate((b) => b.disabled || b.getAttribute('aria-disabled') === 'true'), false, 'Redo is offered');
      await page.screenshot({ path: join(artifacts, 'edit-menu-redo.png') });
      await redo.click();
      await page.waitForFunction((t) => document.querySelector('.ProseMirror').textContent === t, { timeout: 10000 }, typed);
    } finally {
      await closeProject(run);
    }
  });

  test('the spelling dialog lists the words of the text, not its Markdown markers', async () => {
    const run = await openProject(binary, 'Spelling');
    const { page, board, column } = run;
    try {
      const card = await addCard(page, board.id, column.id, 'Morning', '_Morning_ came. The _storm_ spent its lantern_ and a zorblax **glowed**.\n\n- [ ] mend the nets');
      await page.reload();
      await (await tile(page, card)).click();
      await page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
      await (await openMenuItem(page, 'Tools', 'Spelling and Grammar')).click();
      await (await page.waitForSelector('::-p-aria([name="Check Spelling and Grammar…"][role="menuitem"])')).click();
      const dialog = await page.waitForSelector('[role="dialog"][aria-label="Spelling and Grammar"]');
      const lines = await page.waitForFunction(
        (d) => {
          const found = [...d.querySelectorAll('button')].map((b) => b.textContent).filter((t) => t.includes(' — '));
          return found.length > 0 && found;
        },
        { timeout: 30000 },
        dialog,
      );
      const shown = await lines.jsonValue();
      assert.equal(shown.filter((l) => l.startsWith('Body — Unknown word "zorblax"')).length, 1, JSON.stringify(shown));
      assert.ok(shown.every((l) => !/Morning|storm|lantern|glowed|mend/.test(l)), `words of the dictionary are not listed: ${JSON.stringify(shown)}`);
      assert.ok(shown.every((l) => !/_|\*|\[/.test(l)), `no marker is listed: ${JSON.stringify(shown)}`);
      await page.screenshot({ path: join(artifacts, 'spelling-dialog-words.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('importing a file into the open project keeps the words written today', async () => {
    const run = await openProject(binary, 'Diary');
    const { app, page, parent, board, column } = run;
    try {
      const words = (n, word) => Array.from({ length: n }, () => word).join(' ');
      const card = await addCard(page, board.id, column.id, 'Today', 'Begun.');
      await ok(page, 'update_card', { card, title: 'Today', body: words(348, 'wrote'), fields: {} });
      const source = join(parent, 'Letters.md');
      writeFileSync(source, `# Letters\n\n${words(150, 'imported')}\n`);
      await page.reload();
      const status = () => page.$eval('[role="status"][aria-label="Word count"]', (e) => e.textContent);
      await waitFor(async () => (await status()).includes('Words Today: 348'), 'the day written so far', 20000);

      await (await openMenuItem(page, 'Project', 'Import File')).click();
      const fileImport = '[role="dialog"][aria-label="Import File"]';
      const dialog = await page.waitForSelector(fileImport);
      await chooseWithKeys(dialog, 'Source type', 'ulysses');
      answerDialogs(app, [source]);
      await (await buttonNamed(page, 'Choose source', dialog)).click();
      await (await buttonNamed(page, 'Import', dialog)).click();
      await dialogClosed(page, fileImport);
      await waitFor(async () => (await ok(page, 'workspace_state')).project.cards.length === 2, 'the imported card');
      await page.reload();
      await waitFor(async () => /Total: 5\d\d/.test(await status()), 'the new total', 20000);
      assert.match(await status(), /Words Today: 348\b/);
      const state = await ok(page, 'get_word_count_state');
      const today = state.days.at(-1);
      assert.equal(today.netWords, 348);
      assert.equal(today.importFlag, true);
    } finally {
      await closeProject(run);
    }
  });

  test('the documentation window draws its title bar, whose Close button closes it', async () => {
    const run = await openProject(binary, 'Docs');
    const { app, page } = run;
    try {
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await (await openMenuItem(page, 'Help', 'Documentation')).click();
      const docs = await appPage(app.browser, '?docsWindow');
      await docs.waitForSelector('header[data-norvi-drag-region] [data-window-title]', { timeout: 30000 });
      assert.equal(await docs.$eval('[data-window-title]', (e) => e.textContent), 'Documentation — Norvi');
      for (const label of ['Minimize', 'Maximize', 'Close']) assert.ok(await docs.$(`header button[aria-label="${label}"]`), label);
      for (const appearance of ['light', 'dark']) {
        await updatePreferences(page, { appearance });
        await docs.reload();
        await docs.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, { timeout: 15000 }, appearance);
        await docs.waitForSelector('header button[aria-label="Close"]');
        await docs.screenshot({ path: join(artifacts, `documentation-window-${appearance}.png`) });
      }
      await clickClosingWindow(docs, 'header button[aria-label="Close"]');
      await waitFor(async () => (await ok(page, 'documentation_window_is_open')) === false, 'the documentation window to close', 15000);
    } finally {
      await closeProject(run);
    }
  });

  test('a publish tells where the file went and opens the file and its folder', async () => {
    const run = await openProject(binary, 'Saga');
    const { app, page, parent, board, column } = run;
    try {
      await addCard(page, board.id, column.id, 'Opening', 'The first page.');
      // Once in each look, so that the notice is seen in both.
      for (const appearance of ['light', 'dark']) {
        await look(page, appearance);
        await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
        await (await openMenuItem(page, 'Project', 'Publish')).click();
        const dialog = await page.waitForSelector('[role="dialog"][aria-label="Publish board"]');
        const target = join(parent, 'Out', 'Saga-book');
        rmSync(join(parent, 'Out'), { recursive: true, force: true });
        mkdirSync(join(parent, 'Out'));
        answerDialogs(app, [target]);
        await (await buttonNamed(page, 'Publish', dialog)).click();
        await dialogClosed(page, '[role="dialog"][aria-label="Publish board"]');
        const notice = await page.waitForSelector('[role="status"][aria-label="Published"]', { timeout: 30000 });
        const text = await notice.evaluate((e) => e.textContent);
        const file = readdirSync(join(parent, 'Out'))[0];
        assert.ok(file && existsSync(join(parent, 'Out', file)));
        assert.ok(text.includes(`Published ${file}`), text);
        assert.equal(await notice.$eval('[data-published-folder]', (e) => e.textContent), join(parent, 'Out'));
        await page.screenshot({ path: join(artifacts, `publish-notice-${appearance}.png`) });

        // The file, then its folder, go to the desktop's applications (listed by the harness).
        const before = openedFiles(app).length;
        await (await buttonNamed(page, 'Open file', notice)).click();
        await waitFor(() => openedFiles(app).length === before + 1, 'the published file to be opened', 10000);
        await (await buttonNamed(page, 'Open folder', notice)).click();
        await waitFor(() => openedFiles(app).length === before + 2, 'its folder to be opened', 10000);
        assert.deepEqual(openedFiles(app).slice(before), [join(parent, 'Out', file), join(parent, 'Out')]);
        assert.equal(await page.$('[role="alert"]'), null, 'no error is shown');
        await (await buttonNamed(page, 'Dismiss', notice)).click();
        await page.waitForFunction(() => !document.querySelector('[aria-label="Published"]'));
      }
    } finally {
      await closeProject(run);
    }
  });

  test('Find in Project lists thousands of matches as a light list that scrolls to the last', async () => {
    const run = await openProject(binary, 'Common');
    const { page, board, column } = run;
    try {
      const body = Array.from({ length: 250 }, (_, i) => `The harbour light ${i} and the sea.`).join(' ');
      for (let n = 0; n < 12; n++) await addCard(page, board.id, column.id, `Chapter ${n + 1}`, body);
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await waitFor(async () => (await ok(page, 'search_index_status')) !== 'building', 'the search index', 30000);
      await (await openMenuItem(page, 'Project', 'Find in Project')).click();
      const dialog = await page.waitForSelector('[role="dialog"][aria-label="Find in Project"]');
      await page.keyboard.type('the');
      await page.keyboard.press('Enter');
      const heading = await dialog.waitForSelector('section[aria-label="Matches"] h3', { timeout: 30000 });
      assert.equal(await heading.evaluate((h) => h.textContent), '6,000 matches');
      const drawn = await dialog.$$eval('section[aria-label="Matches"] [data-find-match]', (rows) => rows.length);
      assert.ok(drawn > 0 && drawn < 80, `only the rows near the visible part are drawn (${drawn})`);
      await page.screenshot({ path: join(artifacts, 'find-in-project-many.png') });
      // The list scrolls to its end, where the last match is drawn.
      await dialog.$eval('section[aria-label="Matches"] ul', (list) => (list.scrollTop = list.scrollHeight));
      await page.waitForFunction(() => document.querySelector('section[aria-label="Matches"] li[aria-posinset="6000"]'), { timeout: 5000 }).catch(async (error) => {
        const seen = await dialog.$eval('section[aria-label="Matches"] ul', (list) => ({
          top: list.scrollTop, height: list.clientHeight, full: list.scrollHeight,
          rows: [...list.querySelectorAll('li[aria-posinset]')].map((li) => li.getAttribute('aria-posinset')).slice(0, 3),
        }));
        throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
      });
      // Up and Down walk the rows with the keyboard.
      await dialog.$eval('section[aria-label="Matches"] ul', (list) => (list.scrollTop = 0));
      await page.waitForFunction(() => document.querySelector('section[aria-label="Matches"] li[aria-posinset="1"] button'));
      await (await dialog.$('section[aria-label="Matches"] li[aria-posinset="1"] button')).focus();
      for (let i = 0; i < 30; i++) {
        await page.keyboard.press('ArrowDown');
        await framesDrawn(page);
      }
      await page.waitForFunction(() => document.activeElement?.closest('li')?.getAttribute('aria-posinset') === '31', { timeout: 5000 });

      // The same list in the dark look.
      await look(page, 'dark');
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await (await openMenuItem(page, 'Project', 'Find in Project')).click();
      const dark = await page.waitForSelector('[role="dialog"][aria-label="Find in Project"]');
      await page.keyboard.type('the');
      await page.keyboard.press('Enter');
      await dark.waitForSelector('section[aria-label="Matches"] h3', { timeout: 30000 });
      await page.screenshot({ path: join(artifacts, 'find-in-project-many-dark.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('the text-expansion row keeps its fields and its Add button in view', async () => {
    const run = await openProject(binary, 'Expansions');
    const { page } = run;
    try {
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      const show = async () => {
        await (await openMenuItem(page, 'Project', 'Text expansions')).click();
        await page.waitForSelector('input[aria-label="Replacement"]');
      };
      await show();
      await page.click('input[aria-label="Trigger"]');
      await page.keyboard.type('sig');
      await page.click('input[aria-label="Replacement"]');
      await page.keyboard.type('Yours faithfully, Ann');
      const sizes = await page.evaluate(() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        const add = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Add').getBoundingClientRect();
        const dialog = box('[role="dialog"]');
        return { replacement: box('input[aria-label="Replacement"]').width, add: { left: add.left, right: add.right }, dialog: { left: dialog.left, right: dialog.right } };
      });
      assert.ok(sizes.replacement > 160, `the replacement field is ${sizes.replacement}px wide`);
      assert.ok(sizes.add.right <= sizes.dialog.right && sizes.add.left >= sizes.dialog.left, `Add lies in the dialog: ${JSON.stringify(sizes)}`);
      await (await buttonNamed(page, 'Add')).click();
      await page.waitForFunction(() => document.querySelector('ul[aria-label="Text expansions"] li')?.textContent.includes('Yours faithfully'));
      await shootBothLooks(page, artifacts, 'text-expansions', show);
    } finally {
      await closeProject(run);
    }
  });

  test('style sheets, media and forms in card bodies stay out of the continuous document', async () => {
    const run = await openProject(binary, 'Styled');
    const { page, board, column } = run;
    try {
      await addCard(page, board.id, column.id, 'Plain', 'An ordinary page.');
      await addCard(
        page,
        board.id,
        column.id,
        'Loud',
        'Before the tide.\n\n<style>body, #root { display: none !important; }</style>\n\n<video src="x.mp4" autoplay controls></video>\n\n<audio src="y.ogg" controls></audio>\n\n<form><input name="q"><button>Send</button></form>\n\nAfter the tide.',
      );
      await addCard(page, board.id, column.id, 'Quiet', 'The last page.');
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      const show = async () => {
        // After a reload the document may be open already: its tab is then the one shown.
        const shown = await page.waitForSelector('button[aria-label="Continuous document"], section[data-workspace-view="continuous"]', { timeout: 30000 });
        if ((await shown.evaluate((e) => e.tagName)) === 'BUTTON' && (await shown.evaluate((b) => b.getAttribute('aria-pressed'))) !== 'true') await shown.click();
        await page.waitForFunction(() => [...document.querySelectorAll('[aria-label="Page preview"]')].some((p) => p.textContent.includes('After the tide')), { timeout: 30000 });
      };
      await show();
      const found = await page.evaluate(() => ({
        styles: document.querySelectorAll('#root style, [data-card-id] style').length,
        media: document.querySelectorAll('#root video, #root audio').length,
        forms: document.querySelectorAll('[aria-label="Page preview"] form, [aria-label="Page preview"] input, [aria-label="Page preview"] button').length,
        rootShown: getComputedStyle(document.getElementById('root')).display !== 'none' && getComputedStyle(document.body).display !== 'none',
        titleBar: !!document.querySelector('header[data-norvi-drag-region]')?.getBoundingClientRect().height,
      }));
      assert.deepEqual(found, { styles: 0, media: 0, forms: 0, rootShown: true, titleBar: true });
      await shootBothLooks(page, artifacts, 'continuous-sanitised', show);
    } finally {
      await closeProject(run);
    }
  });
  test('a horizontal timeline shows its labels on whole lines beside the period\'s cards', async () => {
    const run = await openProject(binary, 'Years');
    const { page } = run;
    try {
      const made = await ok(page, 'create_timeline', { name: 'Years' });
      const board = made.project.boards.find((b) => b.kind === 'timeline');
      await ok(page, 'add_timeline_label', { board: board.id, text: 'The long winter of the first year' });
      for (const title of ['Arrival', 'The storm', 'Departure']) await ok(page, 'create_card_on_timeline', { board: board.id, title });
      await ok(page, 'add_timeline_label', { board: board.id, text: 'Spring' });
      await ok(page, 'create_card_on_timeline', { board: board.id, title: 'Thaw' });
      await ok(page, 'update_timeline_view', { board: board.id, orientation: 'horizontal', zoom: 1, fieldFilter: null });
      await ok(page, 'set_board_sessions', { sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] } });
      const show = () => page.waitForSelector('[data-timeline-period-label] h3', { timeout: 30000 });
      await page.reload();
      await show();
      const labels = await page.$$eval('[data-timeline-period-label] h3', (headings) =>
        headings.map((h) => {
          const line = parseFloat(getComputedStyle(h).lineHeight);
          return { text: h.textContent, lines: Math.round(h.getBoundingClientRect().height / line), width: h.getBoundingClientRect().width };
        }),
      );
      assert.deepEqual(labels.map((l) => l.text), ['The long winter of the first year', 'Spring']);
      for (const label of labels) assert.ok(label.width > 150, `${label.text} has the label column's width (${label.width}px)`);
      assert.equal(labels[1].lines, 1, 'a short label is one line');
      assert.ok(labels[0].lines <= 3, `a long label wraps by words (${labels[0].lines} lines)`);
      await shootBothLooks(page, artifacts, 'timeline-horizontal', show);
    } finally {
      await closeProject(run);
    }
  });
}
