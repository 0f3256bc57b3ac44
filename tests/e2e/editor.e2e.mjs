// The card editor in the real application: typing with real key events reaches the card file
// on disk, a split at the caret and its undo, wiki links opening a card window that rebinds
// to the linked card, back and forward, distraction-free mode, the Fields panel, the card image,
// the card window's menus, footnotes and references, drafts kept when windows or the project
// close or the program quits right after typing (a title with the focus still in it too), a card
// file another program wrote left as it is when the author only looks at it and its body kept
// when only its title changes, and pictures of a prose and a screenplay card.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, invoke, ok, launchNorvi, menuTrigger, openMenuItem, waitFor, clickClosingWindow, framesDrawn, profileIn } from './harness.mjs';

/** The body of the card file that carries the id (after its front matter), or null. */
function cardBodyOnDisk(root, id) {
  for (const name of readdirSync(join(root, 'cards'))) {
    const text = readFileSync(join(root, 'cards', name), 'utf8');
    if (text.includes(id)) return text.replace(/^---\n[\s\S]*?\n---\n?/, '');
  }
  return null;
}

/** The whole card file that carries the id, or null. */
function cardFileOnDisk(root, id) {
  const name = readdirSync(join(root, 'cards')).find((file) => readFileSync(join(root, 'cards', file), 'utf8').includes(id));
  return name ? readFileSync(join(root, 'cards', name), 'utf8') : null;
}

const cardCount = (root) => readdirSync(join(root, 'cards')).length;

/** Creates a project with cards of the given titles and bodies; answers the root and the ids. */
async function projectWithCards(page, parent, cards) {
  const created = await ok(page, 'create_project', { parent, name: 'Writing', template: null });
  const board = created.project.boards[0];
  const column = board.columns[0].id;
  const ids = {};
  for (const { title, body, screenplay } of cards) {
    const state = await ok(page, 'create_card', { board: board.id, column, title });
    const id = state.project.cards.find((card) => card.title === title).id;
    ids[title] = id;
    if (screenplay) await ok(page, 'update_card_formatting', { card: id, formatting: 'screenplay' });
    await ok(page, 'update_card', { card: id, title, body, fields: {} });
  }
  return { root: join(parent, 'Writing'), board: board.id, ids };
}

/** Shows the card as the active tab of its board (the stored session of the window), then reloads. */
async function showAsTab(page, board, card) {
  await ok(page, 'set_board_sessions', {
    sessions: {
      sessions: { [board]: { openCardIds: [card], activeTab: card } },
      lastSelection: { kind: 'board', id: board },
      recentOpenedCardIds: [],
    },
  });
  await page.reload();
  await page.waitForSelector(`[data-card-editor="${card}"] .ProseMirror`, { timeout: 30000 });
}

/** Puts a new title in the card's title input with real keys; the focus stays in the input. */
async function retitle(page, card, title) {
  const input = `[data-card-editor="${card}"] input[aria-label="Card title"]`;
  await page.waitForSelector(`[data-card-editor="${card}"] .ProseMirror p`, { timeout: 30000 });
  await page.click(input, { clickCount: 3 });
  await page.keyboard.type(title);
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Card title');
}

/** Clicks a card link and chooses Open in its menu. */
async function openLink(page, selector) {
  await page.click(selector);
  const open = await page.waitForSelector('[role="menu"][aria-label="Wiki-link"] [role="menuitem"]::-p-text(Open)', { timeout: 15000 });
  await open.click();
}

/** Asks the program to end at once (no pause for a save), then starts it again on the same profile with the project open. */
async function quitAndStartAgain(binary, app, page, profile, root) {
  page.evaluate(() => window.__norvi.invoke('exit_app')).catch(() => {});
  await waitFor(() => app.exited() !== null, 'norvi to exit', 15000);
  assert.equal(app.exited().code, 0);
  await app.stop();
  const again = await launchNorvi(binary, { env: profile });
  const shown = await appPage(again.browser);
  await shown.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await ok(shown, 'open_project', { root });
  return { app: again, page: shown };
}

/** Chooses `words` from the caret with Shift and the arrow `key`, and opens the context menu on them. */
async function chooseAndRightClick(page, words, key) {
  await page.keyboard.down('Shift');
  for (let i = 0; i < words.length; i++) await page.keyboard.press(key);
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => window.getSelection()?.toString()), words);
  const box = await page.evaluate(() => {
    const rect = window.getSelection().getRangeAt(0).getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  });
  await page.mouse.click(box.x, box.y, { button: 'right' });
}

const bodyText = (page, card) => page.$eval(`[data-card-editor="${card}"] .ProseMirror`, (e) => e.innerText);

export function register(test, { binary, artifacts }) {
  test('typing, splitting, undoing and following links in the card editor', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, parent, [
        { title: 'Opening', body: 'The night was long.\n\nShe called [[Anna]] at dawn.' },
        { title: 'Anna', body: 'Anna keeps the key. Ask [[Bob]].' },
        { title: 'Bob', body: 'Bob waits by the door.' },
      ]);
      const opening = ids.Opening;
      await showAsTab(page, board, opening);

      // Real key presses at the end of the first paragraph reach the card file.
      await page.click(`[data-card-editor="${opening}"] .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' It rained.');
      await waitFor(() => cardBodyOnDisk(root, opening)?.includes('The night was long. It rained.'), 'the draft on disk', 15000);

      // A split at the caret, staying on the card: the text after it becomes a new card.
      for (let i = 0; i < ' It rained.'.length; i++) await page.keyboard.press('ArrowLeft');
      await page.keyboard.down('Control');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Period');
      await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      await waitFor(() => cardCount(root) === 4, 'the new card file', 15000);
      await waitFor(async () => (await bodyText(page, opening)).trim() === 'The night was long.', 'the editor to hold the first half');
      assert.equal(cardBodyOnDisk(root, opening).trim(), 'The night was long.');
      const tabs = await page.$$eval('[role="tablist"] [role="tab"]', (list) => list.map((tab) => tab.textContent));
      assert.ok(tabs.some((text) => text.includes('Untitled')), `tabs: ${tabs}`);

      // Undo of the split: the card gets its whole text back and the new card goes.
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyZ');
      await page.keyboard.up('Control');
      await waitFor(() => cardCount(root) === 3, 'the split card to go', 15000);
      await waitFor(async () => (await bodyText(page, opening)).includes('She called Anna at dawn.'), 'the whole text again');
      assert.match(cardBodyOnDisk(root, opening), /The night was long\. It rained\.\n\nShe called \[\[Anna\]\] at dawn\./);

      // A wiki link's menu opens its card in a card window.
      await openLink(page, `[data-card-editor="${opening}"] a[href="wiki:Anna"]`);
      const cardWindow = await appPage(app.browser, `?cardWindow=${ids.Anna}`);
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Anna}"] .ProseMirror`, { timeout: 30000 });
      assert.equal(await cardWindow.$eval('header[data-norvi-drag-region] [data-window-title]', (e) => e.textContent), 'Anna — Norvi');

      // A link inside the card window rebinds it; Back returns to the card shown before.
      await openLink(cardWindow, `[data-card-editor="${ids.Anna}"] a[href="wiki:Bob"]`);
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Bob}"] .ProseMirror`, { timeout: 30000 });
      assert.match(cardWindow.url(), new RegExp(`cardWindow=${ids.Bob}`));
      await waitFor(async () => (await cardWindow.title()) === 'Bob — Norvi' || (await cardWindow.$eval('header[data-norvi-drag-region] [data-window-title]', (e) => e.textContent)) === 'Bob — Norvi', 'the title');
      await cardWindow.click('button[aria-label="Back"]');
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Anna}"] .ProseMirror`, { timeout: 30000 });
      assert.equal(await cardWindow.$('button[aria-label="Back"]'), null);

      // Previous and next follow the board's order: Opening, Anna, Bob.
      await cardWindow.click('button[aria-label="Next card"]');
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Bob}"] .ProseMirror`, { timeout: 30000 });
      assert.equal(await cardWindow.$eval('button[aria-label="Next card"]', (b) => b.disabled), true);
      await cardWindow.click('button[aria-label="Previous card"]');
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Anna}"] .ProseMirror`, { timeout: 30000 });

      // The main window's back button returns to the tab, forward to the card window again.
      await page.bringToFront();
      await page.mouse.move(600, 400);
      await page.mouse.down({ button: 'back' });
      await page.mouse.up({ button: 'back' });
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      await page.mouse.down({ button: 'forward' });
      await page.mouse.up({ button: 'forward' });
      const again = await appPage(app.browser, `?cardWindow=${ids.Anna}`);

      // "Open as tab" closes the card window and the main window shows the card as its tab.
      await again.waitForSelector('button::-p-text(Open as tab)', { timeout: 30000 });
      await again.click('button::-p-text(Open as tab)');
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      await page.waitForSelector(`[data-card-editor="${ids.Anna}"] .ProseMirror`, { timeout: 30000 });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('the caret stays in view as the author types: new lines at the bottom scroll the card, a key after scrolling away brings the caret back, and typing in view moves nothing', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const paragraphs = Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1} of the long night, the lamp still burning.`);
      const { board, ids } = await projectWithCards(page, parent, [{ title: 'Long', body: paragraphs.join('\n\n') }]);
      const card = ids.Long;
      await showAsTab(page, board, card);
      const editor = `[data-card-editor="${card}"] .ProseMirror`;
      // The caret's place against the window and against the box that scrolls the card, and that box's offset.
      const caretPlace = () =>
        page.evaluate((selector) => {
          const editorElement = document.querySelector(selector);
          let box = editorElement.parentElement;
          while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
          const rect = window.getSelection().getRangeAt(0).getBoundingClientRect();
          const shown = box.getBoundingClientRect();
          return { top: rect.top, bottom: rect.bottom, boxTop: shown.top, boxBottom: shown.top + box.clientHeight, scrollTop: box.scrollTop, height: window.innerHeight };
        }, editor);
      const inView = (place) => place.top >= place.boxTop && place.bottom <= place.boxBottom && place.top >= 0 && place.bottom <= place.height;

      // New lines typed at the end of the last paragraph in view: the card scrolls along.
      await page.click(`${editor} p:nth-child(8)`);
      await page.keyboard.press('End');
      const start = await caretPlace();
      for (let i = 0; i < 30; i++) {
        await page.keyboard.press('Enter');
        await page.keyboard.type('x');
      }
      await framesDrawn(page);
      const typedDown = await caretPlace();
      assert.ok(inView(typedDown), `the caret after 30 new lines is in view: ${JSON.stringify(typedDown)}`);
      assert.ok(typedDown.scrollTop > start.scrollTop, 'the card scrolled down with the new lines');

      // Scrolled away from the caret, the next key brings it back into view.
      await page.evaluate((selector, place) => {
        let box = document.querySelector(selector).parentElement;
        while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
        box.scrollTop = place.scrollTop > 2000 ? 0 : box.scrollHeight;
      }, editor, typedDown);
      await framesDrawn(page);
      assert.ok(!inView(await caretPlace()), 'the caret is out of view after the scroll');
      await page.keyboard.type('y');
      await framesDrawn(page);
      assert.ok(inView(await caretPlace()), 'a key brings the caret back into view');

      // Typing where the caret is in view leaves the card where it is.
      const settled = await caretPlace();
      await page.keyboard.type(' and more words');
      await framesDrawn(page);
      assert.equal((await caretPlace()).scrollTop, settled.scrollTop);
      assert.match(await bodyText(page, card), /burning\.\n+(?:x\n+){29}xy and more words\n+Paragraph 9 /);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('card links completed while typing, a new card from the picker and from the selection', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-links-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await page.setViewport({ width: 1280, height: 820 });
      const { root, board, ids } = await projectWithCards(page, parent, [
        { title: 'Opening', body: 'She met' },
        { title: 'Mina Harker', body: 'Teaches at the village school.' },
        { title: 'Amir', body: 'Keeps the mill.' },
      ]);
      const people = (await ok(page, 'create_board', { name: 'People', role: 'notes' })).project.boards.find((b) => b.name === 'People');
      assert.ok(people.columns.length > 0, 'the notes board has a column');
      const card = ids.Opening;
      const editor = `[data-card-editor="${card}"] .ProseMirror`;
      const picker = '[role="dialog"][aria-label="Wiki-link picker"]';
      const optionTexts = () => page.$$eval(`${picker} [role="option"]`, (list) => list.map((o) => o.innerText.split('\n')[0]));
      await showAsTab(page, board, card);

      // "[[mi" offers the other cards whose title holds "mi" and a new card; Enter links the first.
      await page.click(`${editor} p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' [[mi');
      await page.waitForSelector(picker, { visible: true, timeout: 15000 });
      await waitFor(async () => (await optionTexts()).length === 3, 'the options');
      assert.deepEqual(await optionTexts(), ['Mina Harker', 'Amir', 'Create “mi”']);
      await page.screenshot({ path: join(artifacts, 'editor-link-picker.png') });
      await page.keyboard.press('Enter');
      await waitFor(async () => (await page.$(picker)) === null, 'the picker to close');
      await waitFor(() => cardBodyOnDisk(root, card)?.includes('She met [[Mina Harker]]'), 'the link on disk', 15000);

      // A title no card has: the create option makes the card in the board's first column and links it.
      await page.keyboard.type(' by [[The Harbour');
      await waitFor(async () => (await optionTexts()).join() === 'Create “The Harbour”', 'only the create option');
      await page.keyboard.press('Tab');
      await waitFor(() => cardCount(root) === 4, 'the new card file', 15000);
      await waitFor(() => cardBodyOnDisk(root, card)?.includes('by [[The Harbour]]'), 'the new link on disk', 15000);

      // Text chosen with the keyboard becomes a note on the notes board through the context menu.
      await page.keyboard.type(' with Captain Reed');
      for (let i = 0; i < 'Captain Reed'.length; i++) await page.keyboard.press('ArrowLeft');
      await chooseAndRightClick(page, 'Captain Reed', 'ArrowRight');
      const createNote = await page.waitForSelector('[role="menuitem"]::-p-text(Create note)', { timeout: 15000 });
      await createNote.hover();
      const target = await page.waitForSelector('[role="menuitem"]::-p-text(People)', { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'editor-create-note.png') });
      await target.click();
      await waitFor(() => cardCount(root) === 5, 'the note card file', 15000);
      await waitFor(() => cardBodyOnDisk(root, card)?.includes('with [[Captain Reed]]'), 'the selection linked', 15000);
      const state = await ok(page, 'workspace_state', {});
      const reed = state.project.cards.find((c) => c.title === 'Captain Reed');
      const notes = state.project.boards.find((b) => b.id === people.id);
      assert.ok(notes.columns[0].placements.some((p) => p.card === reed.id), 'the note is on the notes board');

      // The note is tracked: its name in the body is underlined as a mention in the board's colour.
      await page.waitForSelector(`${editor} .reference-mention-mark[aria-label="Captain Reed"]`, { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'editor-mention.png') });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('quitting right after typing saves the words not yet sent as a draft', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-quit-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, parent, [{ title: 'Ending', body: 'The end' }]);
      await showAsTab(page, board, ids.Ending);
      await page.click(`[data-card-editor="${ids.Ending}"] .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' came quietly.');
      // No pause for the draft: the program is asked to end at once.
      page.evaluate(() => window.__norvi.invoke('exit_app')).catch(() => {});
      await waitFor(() => app.exited() !== null, 'norvi to exit', 15000);
      assert.equal(app.exited().code, 0);
      assert.match(cardBodyOnDisk(root, ids.Ending), /The end came quietly\./);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a card window the program closes right after typing saves the words not yet sent as a draft', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-close-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, ids } = await projectWithCards(page, parent, [
        { title: 'Harbour', body: 'The boats' },
        { title: 'Market', body: 'The stalls' },
      ]);
      const closes = [
        { card: ids.Harbour, typed: ' came in.', saved: 'The boats came in.', close: () => ok(page, 'close_card_window', { card: ids.Harbour }) },
        { card: ids.Market, typed: ' opened late.', saved: 'The stalls opened late.', close: () => ok(page, 'close_all_card_windows', {}) },
      ];
      for (const { card, typed, saved, close } of closes) {
        await ok(page, 'open_or_focus_card_window', { card, geometry: null, originBoard: null, originFilter: null });
        const cardWindow = await appPage(app.browser, `?cardWindow=${card}`);
        await cardWindow.waitForSelector(`[data-card-editor="${card}"] .ProseMirror p`, { timeout: 30000 });
        await cardWindow.click(`[data-card-editor="${card}"] .ProseMirror p`);
        await cardWindow.keyboard.press('End');
        await cardWindow.keyboard.type(typed);
        // No pause for the draft: the window is closed by the program at once.
        await close();
        await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
        assert.ok(cardBodyOnDisk(root, card).includes(saved), `${card}: ${cardBodyOnDisk(root, card)}`);
      }
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('closing the project right after typing keeps the words of its card window and of the main window', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-close-project-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, parent, [
        { title: 'Harbour', body: 'The boats' },
        { title: 'Market', body: 'The stalls' },
      ]);
      await showAsTab(page, board, ids.Market);
      await ok(page, 'open_or_focus_card_window', { card: ids.Harbour, geometry: null, originBoard: null, originFilter: null });
      const cardWindow = await appPage(app.browser, `?cardWindow=${ids.Harbour}`);
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Harbour}"] .ProseMirror p`, { timeout: 30000 });
      await page.click(`[data-card-editor="${ids.Market}"] .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' opened late.');
      await cardWindow.click(`[data-card-editor="${ids.Harbour}"] .ProseMirror p`);
      await cardWindow.keyboard.press('End');
      await cardWindow.keyboard.type(' came in.');
      // No pause for the drafts: File > Close Project at once.
      await (await openMenuItem(page, 'File', 'Close Project')).click();
      await page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 30000 });
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      assert.ok(cardBodyOnDisk(root, ids.Harbour).includes('The boats came in.'), cardBodyOnDisk(root, ids.Harbour));
      assert.ok(cardBodyOnDisk(root, ids.Market).includes('The stalls opened late.'), cardBodyOnDisk(root, ids.Market));
      await new Promise((resolve) => setTimeout(resolve, 500));
      await page.screenshot({ path: join(artifacts, 'editor-project-closed.png') });
      assert.equal(await page.$('[role="alert"]'), null, 'the welcome page shows no error');
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a title typed with the focus still in it is kept as its card window closes and the program quits; the Close button keeps the body typed', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-title-'));
    // One profile for both runs: the second finds the project as the first left it.
    const profile = profileIn(base, 'home');
    let app = await launchNorvi(binary, { env: profile });
    try {
      let page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, base, [
        { title: 'Harbour', body: 'The boats' },
        { title: 'Market', body: 'The stalls' },
      ]);
      const titleOf = async (card) => (await ok(page, 'workspace_state', {})).project.cards.find((c) => c.id === card).title;

      // The card window closed by the program right after the title was typed, the focus still in it.
      await ok(page, 'open_or_focus_card_window', { card: ids.Harbour, geometry: null, originBoard: null, originFilter: null });
      const cardWindow = await appPage(app.browser, `?cardWindow=${ids.Harbour}`);
      await retitle(cardWindow, ids.Harbour, 'Harbour at night');
      await ok(page, 'close_card_window', { card: ids.Harbour });
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      assert.equal(await titleOf(ids.Harbour), 'Harbour at night');

      // The program quit right after the title was typed in a tab, the focus still in it.
      await showAsTab(page, board, ids.Market);
      await retitle(page, ids.Market, 'Market day');
      ({ app, page } = await quitAndStartAgain(binary, app, page, profile, root));
      await showAsTab(page, board, ids.Market);
      const market = `[data-card-editor="${ids.Market}"]`;
      assert.equal(await page.$eval(`${market} input[aria-label="Card title"]`, (input) => input.value), 'Market day');
      assert.equal(await titleOf(ids.Harbour), 'Harbour at night');

      // The window's own Close button right after typing in the body: the window ends the program.
      await page.click(`${market} .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' opened late.');
      await clickClosingWindow(page, 'button[aria-label="Close"]');
      await waitFor(() => app.exited() !== null, 'norvi to exit', 15000);
      assert.match(cardBodyOnDisk(root, ids.Market), /The stalls opened late\./);
      assert.match(cardFileOnDisk(root, ids.Market), /^title: Market day$/m);
    } finally {
      await app.stop();
      rmSync(base, { recursive: true, force: true });
    }
  });

  test('a comment note and a caption typed and not submitted are kept as the program quits, the focus still in the caption', async () => {
    const base = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-unsent-'));
    const profile = profileIn(base, 'home');
    let app = await launchNorvi(binary, { env: profile });
    try {
      let page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, base, [{ title: 'Harbour', body: 'The boats' }]);
      const card = ids.Harbour;
      const editor = `[data-card-editor="${card}"]`;
      await showAsTab(page, board, card);
      // A comment on the last word, its note typed and neither Done nor Cancel pressed.
      await page.click(`${editor} .ProseMirror p`);
      await page.keyboard.press('End');
      await chooseAndRightClick(page, 'boats', 'ArrowLeft');
      await (await page.waitForSelector('[role="menuitem"]::-p-text(Add comment)', { timeout: 15000 })).click();
      await page.waitForSelector('textarea[aria-label="Comment note"]', { timeout: 15000 });
      await page.type('textarea[aria-label="Comment note"]', 'count them at dawn');
      // A caption typed in its bar, the focus left in it.
      await page.click(`${editor} .ProseMirror p`);
      await page.keyboard.press('End');
      await (await openMenuItem(page, 'Format', 'Caption…')).click();
      await page.waitForSelector(`${editor} form[aria-label="Caption"] input[aria-label="Caption text"]`, { timeout: 15000 });
      await page.keyboard.type('The harbour at night');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Caption text');
      await page.screenshot({ path: join(artifacts, 'editor-unsent-comment-and-caption.png') });
      ({ app, page } = await quitAndStartAgain(binary, app, page, profile, root));
      const comments = await ok(page, 'list_inline_comments', { card });
      assert.deepEqual(comments.map((c) => [c.anchor.excerpt, c.body]), [['boats', 'count them at dawn']]);
      assert.match(cardBodyOnDisk(root, card), /<caption label="figure">\s*The harbour at night\s*<\/caption>/);
    } finally {
      await app.stop();
      rmSync(base, { recursive: true, force: true });
    }
  });

  test('a card window has the menus without File; its View items act on the card and its Close button saves', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-window-menus-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, ids } = await projectWithCards(page, parent, [{ title: 'Harbour', body: 'The boats' }]);
      await ok(page, 'open_or_focus_card_window', { card: ids.Harbour, geometry: null, originBoard: null, originFilter: null });
      const cardWindow = await appPage(app.browser, `?cardWindow=${ids.Harbour}`);
      const harbour = `[data-card-editor="${ids.Harbour}"]`;
      await cardWindow.waitForSelector(`${harbour} .ProseMirror p`, { timeout: 30000 });
      const menus = await cardWindow.$$eval('[role="menubar"] > [role="menuitem"]', (items) => items.map((item) => item.textContent));
      assert.ok(!menus.includes('File') && menus.includes('Edit') && menus.includes('View'), menus.join(', '));
      await (await openMenuItem(cardWindow, 'View', 'Fields')).click();
      await cardWindow.waitForSelector(`${harbour} aside[aria-label="Fields"]`);
      await (await openMenuItem(cardWindow, 'View', 'Distraction Free')).click();
      await cardWindow.waitForSelector(`${harbour}[data-distraction-free]`);
      await cardWindow.screenshot({ path: join(artifacts, 'editor-card-window-distraction-free.png') });
      // The mode is left from the keyboard: the View menu opened, its item chosen with the arrows and Enter.
      await (await menuTrigger(cardWindow, 'View')).click();
      await cardWindow.waitForSelector('[data-app-menu][aria-label="View"]');
      await cardWindow.screenshot({ path: join(artifacts, 'editor-card-window-view-menu.png') });
      await waitFor(async () => {
        await cardWindow.keyboard.press('ArrowDown');
        return cardWindow.evaluate(() => document.activeElement?.getAttribute('aria-label') === 'Distraction Free');
      }, 'the Distraction Free item to take the focus', 15000);
      await cardWindow.keyboard.press('Enter');
      await cardWindow.waitForSelector(`${harbour}:not([data-distraction-free])`);
      await cardWindow.click(`${harbour} .ProseMirror p`);
      await cardWindow.keyboard.press('End');
      await cardWindow.keyboard.type(' came in.');
      // Edit > Undo and Redo act on this window's editor.
      await (await openMenuItem(cardWindow, 'Edit', 'Undo')).click();
      await waitFor(async () => !(await bodyText(cardWindow, ids.Harbour)).includes('came in.'), 'the undo in the card window');
      await (await openMenuItem(cardWindow, 'Edit', 'Redo')).click();
      await waitFor(async () => (await bodyText(cardWindow, ids.Harbour)).includes('The boats came in.'), 'the redo in the card window');
      await clickClosingWindow(cardWindow, 'header[data-norvi-drag-region] button[aria-label="Close"]');
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      assert.ok(cardBodyOnDisk(root, ids.Harbour).includes('The boats came in.'), cardBodyOnDisk(root, ids.Harbour));
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a footnote and a reference from the Format menu: their markers at the caret and their definitions in the card file', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-notes-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, parent, [{ title: 'Harbour', body: 'The boats came in.' }]);
      const harbour = ids.Harbour;
      await showAsTab(page, board, harbour);
      const editorOf = `[data-card-editor="${harbour}"]`;
      await page.click(`${editorOf} .ProseMirror p`);
      await page.keyboard.press('End');

      await (await openMenuItem(page, 'Format', 'Footnote')).click();
      await page.waitForSelector(`${editorOf} form[aria-label="Footnote"] input[aria-label="Footnote text"]`);
      await page.keyboard.type('The log of the harbour master.');
      await page.screenshot({ path: join(artifacts, 'editor-note-bar.png') });
      await page.keyboard.press('Enter');
      await page.waitForSelector(`${editorOf} form[aria-label="Footnote"]`, { hidden: true });

      await (await openMenuItem(page, 'Format', 'Reference')).click();
      await page.waitForSelector(`${editorOf} form[aria-label="Reference"] input[aria-label="Reference text"]`);
      await page.keyboard.type('Tide tables, p. 12');
      await page.keyboard.press('Enter');
      await waitFor(
        () => cardBodyOnDisk(root, harbour)?.trim() === 'The boats came in.[^1][@ref]\n\n[^1]: The log of the harbour master.\n[@ref]: Tide tables, p. 12',
        'both notes in the card file',
        15000,
      );
      assert.equal(await bodyText(page, harbour), 'The boats came in.[^1][@ref]');

      // With the caret on its marker the Reference item edits that reference.
      await (await openMenuItem(page, 'Format', 'Reference')).click();
      const referenceText = await page.waitForSelector(`${editorOf} form[aria-label="Reference"] input[aria-label="Reference text"]`);
      assert.equal(await referenceText.evaluate((input) => input.value), 'Tide tables, p. 12');
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Control');
      await page.keyboard.type('Tide tables, p. 14');
      await page.click(`${editorOf} form[aria-label="Reference"] button[type="submit"]`);
      await waitFor(() => cardBodyOnDisk(root, harbour)?.includes('[@ref]: Tide tables, p. 14'), 'the edited reference on disk', 15000);
      assert.equal(cardBodyOnDisk(root, harbour).match(/\[@ref\]/g).length, 2, cardBodyOnDisk(root, harbour));
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('comments typed as "[todo: …]" and added to a selection are kept and marked again after reopening', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-comments-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await page.setViewport({ width: 1280, height: 820 });
      const { root, board, ids } = await projectWithCards(page, parent, [
        { title: 'Harbour', body: 'The boats came in at dawn.\n\nThe **nets** were torn.' },
      ]);
      const card = ids.Harbour;
      const editor = `[data-card-editor="${card}"] .ProseMirror`;
      const commentsOnDisk = () => {
        try {
          return JSON.parse(readFileSync(join(root, '.norvi', 'comments', `${card}.json`), 'utf8'));
        } catch {
          return [];
        }
      };
      await showAsTab(page, board, card);

      // The closing bracket finishes a typed comment: the text stays, the comment holds its tag and words.
      await page.click(`${editor} p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' [todo: check the tide]');
      await waitFor(() => commentsOnDisk().length === 1, 'the typed comment', 15000);
      const [typed] = commentsOnDisk();
      assert.equal(typed.tag, 'todo');
      assert.equal(typed.body, 'check the tide');
      assert.equal(typed.anchor.excerpt, '[todo: check the tide]');
      const saved = await ok(page, 'load_card_body', { card });
      assert.equal(saved.slice(typed.anchor.start, typed.anchor.end), '[todo: check the tide]');
      await page.waitForSelector(`.inline-comment-mark[data-comment-id="${typed.id}"]`, { timeout: 15000 });
      await page.waitForSelector('aside[aria-label="References"] ::-p-text(check the tide)', { timeout: 15000 });

      // A word chosen with the mouse gets a comment from the editor's context menu, anchored in the Markdown.
      const nets = await page.$(`${editor} strong`);
      await nets.click({ count: 2 });
      assert.equal(await page.evaluate(() => window.getSelection()?.toString()), 'nets');
      await nets.click({ button: 'right' });
      const addComment = await page.waitForSelector('[role="menuitem"]::-p-text(Add comment)', { timeout: 15000 });
      await addComment.click();
      await waitFor(() => commentsOnDisk().length === 2, 'the comment of the selection', 15000);
      const added = commentsOnDisk().find((c) => c.id !== typed.id);
      assert.equal(added.anchor.excerpt, 'nets');
      assert.equal((await ok(page, 'load_card_body', { card })).slice(added.anchor.start, added.anchor.end), 'nets');
      await page.waitForSelector('textarea[aria-label="Comment note"]', { timeout: 15000 });
      await page.type('textarea[aria-label="Comment note"]', 'mend before Friday');
      await page.click('aside[aria-label="References"] button::-p-text(Done)');
      await waitFor(() => commentsOnDisk().find((c) => c.id === added.id)?.body === 'mend before Friday', 'the note saved', 15000);

      // Shown again from the files: both marks, and a click on one lists its comment.
      await page.reload();
      await page.waitForSelector(`${editor}`, { timeout: 30000 });
      await page.waitForSelector(`.inline-comment-mark[data-comment-id="${added.id}"]`, { timeout: 15000 });
      // A mark may be drawn as several elements where other decorations (spelling lines) cut it.
      const marked = await page.$$eval('.inline-comment-mark', (list) => {
        const byComment = new Map();
        for (const e of list) {
          const id = e.getAttribute('data-comment-id');
          byComment.set(id, (byComment.get(id) ?? '') + e.textContent);
        }
        return [...byComment.values()];
      });
      assert.deepEqual(marked, ['[todo: check the tide]', 'nets']);
      await page.click(`.inline-comment-mark[data-comment-id="${added.id}"]`);
      await page.waitForSelector('aside[aria-label="References"] ::-p-text(mend before Friday)', { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'editor-comments.png') });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a card file another program wrote is not rewritten by a look, keeps its body when only its title changes, and its comments and raw HTML through an edit', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-foreign-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { root, board, ids } = await projectWithCards(page, parent, [{ title: 'Other', body: 'Another card.' }]);
      await ok(page, 'close_project');
      // As another tool writes it: CR LF, a key this program does not know, no formatting, a
      // footnote, a hard break of two blanks, an HTML comment, raw HTML the editor does not read (a
      // details block, a frame), marks around wiki links, a wiki link's text holding what reads as
      // Markdown elsewhere, an element across a blank line, a fence
      // of tildes, an indented list.
      const id = 'ForeignHarbour0000001';
      const rest = [
        '',
        'She went to the harbour[^1] at dawn.  ',
        'Hard-broken line; see [[Other]].',
        '',
        '<!-- note to self: fix this -->',
        '',
        '<details><summary>Route</summary>Past the <kbd>north</kbd> light.</details>',
        '',
        '<iframe src="http://127.0.0.1:9/never-loaded" width="560" height="315"></iframe>',
        '',
        'Marked: ==see [[Other]]== and **now [[Other]]**, then [[Other|the *other* `one`]].',
        '',
        '<div class="route">',
        'Past *the* light',
        '',
        'More.',
        '</div>',
        '',
        '~~~',
        'code kept',
        '~~~',
        '',
        '+ plus item',
        '    - nested',
        '',
        '[^1]: The note.',
        '',
        '',
      ].join('\r\n');
      const written = `---\r\nid: ${id}\r\ntitle: Harbour\r\ntags: [draft, act-1]\r\n---\r\n${rest}`;
      writeFileSync(join(root, 'cards', 'Harbour.md'), written);
      // The same body in a prose card, for the edit below.
      const proseId = 'ForeignLog00000000001';
      writeFileSync(join(root, 'cards', 'Log.md'), `---\r\nid: ${proseId}\r\ntitle: Log\r\nformatting: normal\r\n---\r\n${rest}`);
      await ok(page, 'open_project', { root });
      const fileOf = () => {
        const name = readdirSync(join(root, 'cards')).find((file) => readFileSync(join(root, 'cards', file), 'utf8').includes(id));
        return name ? { name, text: readFileSync(join(root, 'cards', name), 'utf8') } : null;
      };
      const harbour = `[data-card-editor="${id}"]`;
      // Each look ends in a move to another card, which waits for the card's saves.
      const unchanged = async (what) => {
        await framesDrawn(page);
        assert.deepEqual(fileOf(), { name: 'Harbour.md', text: written }, what);
      };

      // In a tab: the title clicked into, then the body, then another card's tab.
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board]: { openCardIds: [id, ids.Other], activeTab: id } }, lastSelection: { kind: 'board', id: board }, recentOpenedCardIds: [] },
      });
      await page.reload();
      await page.waitForSelector(`${harbour} .ProseMirror`, { timeout: 30000 });
      await page.click(`${harbour} input[aria-label="Card title"]`);
      await page.click(`${harbour} .ProseMirror p`);
      await page.screenshot({ path: join(artifacts, 'editor-foreign-card.png') });
      await page.click(`${harbour} input[aria-label="Card title"]`);
      await (await page.waitForSelector('[role="tablist"] [role="tab"]::-p-text(Other)')).click();
      await page.waitForSelector(`[data-card-editor="${ids.Other}"] .ProseMirror`, { timeout: 30000 });
      await unchanged('after a look in a tab and a move to another card');

      // In a card window: the title and the body clicked into, a link followed to another card,
      // and the window closed.
      await ok(page, 'open_or_focus_card_window', { card: id, geometry: null, originBoard: null, originFilter: null });
      const cardWindow = await appPage(app.browser, `?cardWindow=${id}`);
      await cardWindow.waitForSelector(`${harbour} .ProseMirror p`, { timeout: 30000 });
      await cardWindow.click(`${harbour} input[aria-label="Card title"]`);
      await cardWindow.click(`${harbour} .ProseMirror p`);
      await openLink(cardWindow, `${harbour} a[href="wiki:Other"]`);
      await cardWindow.waitForSelector(`[data-card-editor="${ids.Other}"] .ProseMirror`, { timeout: 30000 });
      await clickClosingWindow(cardWindow, 'header[data-norvi-drag-region] button[aria-label="Close"]');
      await waitFor(async () => !(await app.browser.pages()).some((p) => p.url().includes('cardWindow=')), 'the card window to close', 15000);
      await unchanged('after a look in a card window, a link followed and the window closed');

      // The title changed alone: the file takes the new title and this program's front matter,
      // and keeps its body byte for byte.
      await (await page.waitForSelector('[role="tablist"] [role="tab"]::-p-text(Harbour)')).click();
      await page.click(`${harbour} input[aria-label="Card title"]`, { clickCount: 3 });
      await page.keyboard.type('Harbour at dawn');
      await page.keyboard.press('Enter');
      await waitFor(() => fileOf()?.text.includes('title: Harbour at dawn'), 'the new title in the card file', 15000);
      const renamed = fileOf().text;
      assert.ok(renamed.endsWith(`\r\n---\r\n${rest}`), JSON.stringify(renamed));
      const frontmatter = renamed.slice(0, renamed.length - rest.length);
      assert.match(frontmatter, /\r\ntitle: Harbour at dawn\r\n/);
      assert.doesNotMatch(frontmatter, /tags:/, 'the keys this program does not know are gone after a write');

      // A real edit of the prose card, typed at the start of its body: the body is written again
      // by this program, and keeps what the editor shows but does not edit, the HTML comment and
      // the raw HTML as written where they stood (an element's raw lines with it), the marks around
      // wiki links, the footnote marker and its note, the hard break.
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board]: { openCardIds: [proseId, ids.Other], activeTab: proseId } }, lastSelection: { kind: 'board', id: board }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const log = `[data-card-editor="${proseId}"]`;
      const logFile = () => readFileSync(join(root, 'cards', 'Log.md'), 'utf8');
      const keptPieces = `${log} .ProseMirror .kept-source`;
      await page.waitForSelector(keptPieces, { timeout: 30000 });
      // The comment and the raw HTML are shown as their text: none of the elements is in the page.
      const shown = await page.$$eval(keptPieces, (elements) => elements.map((element) => element.textContent));
      assert.deepEqual(shown, [
        '<!-- note to self: fix this -->',
        '<details><summary>Route</summary>Past the <kbd>north</kbd> light.</details>',
        '<iframe src="http://127.0.0.1:9/never-loaded" width="560" height="315"></iframe>',
        '<div class="route">\nPast *the* light',
        '</div>',
      ]);
      assert.equal(await page.$(`${log} iframe, ${log} details, ${log} kbd`), null);
      // A wiki link's text is shown as it stands: no emphasis or code read in it.
      const labelled = await page.$$eval(`${log} .ProseMirror a[href="wiki:Other"]`, (links) => links.map((link) => link.innerHTML));
      assert.ok(labelled.includes('the *other* `one`'), JSON.stringify(labelled));
      // A click at the left end of the first line puts the caret before its first word.
      await page.click(`${log} .ProseMirror p`, { offset: { x: 2, y: 8 } });
      await page.keyboard.type('So ');
      await page.$eval(keptPieces, (element) => element.scrollIntoView({ block: 'center' }));
      await page.screenshot({ path: join(artifacts, 'editor-foreign-comment.png') });
      // A move to another card sends the card's text to its file.
      await (await page.waitForSelector('[role="tablist"] [role="tab"]::-p-text(Other)')).click();
      await waitFor(() => logFile().includes('So She went'), 'the edit in the card file', 15000);
      const edited = logFile().replace(/\r\n/g, '\n');
      assert.match(edited, /\n\nSo She went to the harbour\[\^1\] at dawn\.\nHard-broken line; see \[\[Other\]\]\.\n\n<!-- note to self: fix this -->\n\n/);
      assert.ok(
        edited.includes(
          '\n\n<details><summary>Route</summary>Past the <kbd>north</kbd> light.</details>\n\n' +
            '<iframe src="http://127.0.0.1:9/never-loaded" width="560" height="315"></iframe>\n\n' +
            'Marked: ==see [[Other]]== and **now [[Other]]**, then [[Other|the *other* `one`]].\n\n<div class="route">\nPast *the* light\n\nMore.\n</div>\n\n',
        ),
        edited,
      );
      assert.match(edited, /\n\n\[\^1\]: The note\.\n?$/);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a prose card and a screenplay card as the author sees them', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-look-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await page.setViewport({ width: 1280, height: 820 });
      const prose = [
        '# The Lighthouse {.title}',
        'The keeper climbed the stairs at dusk, counting each step as his father had. The lamp was ==cold== and the glass thick with salt.',
        '## Night',
        'He wrote in the log: _Wind from the north, rising._ Then he waited for [[Anna]].',
        '<callout>\nThe log book is the oldest thing in the tower.\n</callout>',
        '*   oil for the lamp\n*   bread and cheese\n*   a letter for the mainland',
        '> The sea keeps what it takes.',
        '- [x] Light the lamp\n- [ ] Mend the shutter',
      ].join('\n\n');
      const screenplay = [
        'INT. LIGHTHOUSE - NIGHT',
        'Wind rattles the windows. THOMAS (60s) trims the wick.',
        'THOMAS',
        '(to himself)',
        'Another night, another storm.',
        'ANNA',
        'You should come down, Father.',
        'CUT TO:',
      ].join('\n');
      const { root, board, ids } = await projectWithCards(page, parent, [
        { title: 'The Lighthouse', body: prose },
        { title: 'Anna', body: 'Anna.' },
        { title: 'Storm Scene', body: screenplay, screenplay: true },
      ]);
      await ok(page, 'create_project_field', { label: 'Point of view', kind: { type: 'text' } });
      await ok(page, 'create_project_field', { label: 'Lamp lit', kind: { type: 'flag' } });
      await showAsTab(page, board, ids['The Lighthouse']);
      await page.screenshot({ path: join(artifacts, 'editor-prose-card.png') });

      // F11 hides the sidebar and the bar above the page; the View menu lets the toolbar back
      // in for as long as the mode lasts, and Escape leaves the mode.
      const lighthouse = `[data-card-editor="${ids['The Lighthouse']}"]`;
      const formatting = `${lighthouse} [role="toolbar"][aria-label="Formatting"]`;
      await page.click(`${lighthouse} .ProseMirror p`);
      await page.keyboard.press('F11');
      await page.waitForSelector(`${lighthouse}[data-distraction-free]`);
      assert.equal(await page.$('nav[aria-label="Project navigation"]'), null);
      assert.equal(await page.$(formatting), null);
      const linkLine = (selector) => page.$eval(selector, (a) => getComputedStyle(a).textDecorationLine);
      assert.equal(await linkLine(`${lighthouse} .ProseMirror a`), 'none', 'links read as plain text');
      await page.screenshot({ path: join(artifacts, 'editor-distraction-free.png') });
      await (await openMenuItem(page, 'View', 'Show Editor Toolbar')).click();
      await page.waitForSelector(formatting);
      await page.click(`${lighthouse} .ProseMirror p`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('nav[aria-label="Project navigation"]');
      assert.equal(await page.$(`${lighthouse}[data-distraction-free]`), null);
      assert.ok(await page.$(formatting), 'the toolbar follows its own setting again');

      // The Fields panel from the View menu: a typed value reaches the card file when the
      // author leaves the field.
      await (await openMenuItem(page, 'View', 'Fields')).click();
      const pov = await page.waitForSelector(`${lighthouse} aside[aria-label="Fields"] ::-p-aria([name="Point of view"][role="textbox"])`);
      await pov.click();
      await page.keyboard.type('Keeper Thomas');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Space');
      await page.keyboard.press('Tab');
      await waitFor(() => {
        const file = cardFileOnDisk(root, ids['The Lighthouse']);
        return file?.includes('Keeper Thomas') && /: true\n/.test(file);
      }, 'the field values in the card file', 15000);
      await page.screenshot({ path: join(artifacts, 'editor-fields-panel.png') });

      // Format > Set Card Image… takes a picture file as the card's image.
      const picture = join(parent, 'lamp.png');
      writeFileSync(picture, Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
      await (await openMenuItem(page, 'Format', 'Set Card Image…')).click();
      const chooser = await page.waitForSelector('[role="dialog"][aria-label="Associated image"] input[type="file"]');
      await chooser.uploadFile(picture);
      await page.waitForSelector('[role="dialog"][aria-label="Associated image"]', { hidden: true, timeout: 15000 });
      const imaged = await ok(page, 'workspace_state', {});
      assert.ok(imaged.project.cards.find((card) => card.id === ids['The Lighthouse']).cardImage, 'the card has its image');
      await showAsTab(page, board, ids['Storm Scene']);
      const elements = await page.$$eval('[data-screenplay-element]', (list) => list.map((p) => p.getAttribute('data-screenplay-element')));
      assert.deepEqual(elements, ['scene-heading', 'action', 'character', 'parenthetical', 'dialogue', 'character', 'dialogue', 'transition']);
      await page.screenshot({ path: join(artifacts, 'editor-screenplay-card.png') });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
