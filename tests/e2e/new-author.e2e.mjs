// What a new author meets in the window, with real key and mouse events: the sidebar's two
// "Settings", a horizontal timeline's row of cards, the board worked from the keyboard alone
// (reaching it with Tab, moving between cards and moving a card, making, opening, writing,
// closing and undoing), the documentation window's way back and its search in page bodies, and
// what may cover what (the board's zoom, the publish notice over the AI composer).
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { inKeyringSession, providerConfig, startFakeProvider, textReply } from './fake-ai-provider.mjs';
import { addCard, answerDialogs, answerFirstRunQuestions, appPage, boardStarted, dialogClosed, framesDrawn, launchNorvi, ok, openMenuItem, pressInMenu, skipFirstRun, toPageStart, waitFor } from './harness.mjs';

/** A fresh run with a new project shown on its first board, the first-run questions answered. */
async function openProject(binary, name, prepare = async () => {}, { ai = false } = {}) {
  // The chat shows its conversations only with a provider: the fake one on the loopback interface.
  const fake = ai ? await startFakeProvider() : null;
  const app = await launchNorvi(ai ? inKeyringSession(binary) : binary);
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  if (fake) await ok(page, 'save_ai_provider', providerConfig(fake));
  await answerFirstRunQuestions(page);
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-new-author-'));
  const created = await ok(page, 'create_project', { parent, name, template: null });
  const board = created.project.boards[0];
  const run = { app, page, parent, root: join(parent, name), board, fake };
  await prepare(run);
  await ok(page, 'set_board_sessions', { sessions: { sessions: {}, lastSelection: run.selection ?? { kind: 'board', id: board.id }, recentOpenedCardIds: [] } });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  return run;
}

async function closeProject({ app, parent, fake }) {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  await fake?.close();
  rmSync(parent, { recursive: true, force: true });
}

const project = async (page) => (await ok(page, 'workspace_state')).project;
const columnCards = async (page, boardId) =>
  (await project(page)).boards.find((b) => b.id === boardId).columns.map((c) => (c.placements ?? []).map((p) => p.card));
/** What has the keyboard focus: the card of a tile, an editor, or the element's tag. */
const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return 'nothing';
    if (e.closest('[contenteditable="true"]')) return 'editor';
    return e.getAttribute('data-card-id') ?? e.getAttribute('data-cell-id') ?? `${e.tagName.toLowerCase()}:${e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 30)}`;
  });
const press = async (page, ...keys) => {
  for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
};
const boxOf = (page, selector) =>
  page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
/** The pairs of the board's controls (its tab strip's and its own) drawn one over the other; one inside the other is no overlap. */
const crowdedControls = (page) =>
  page.evaluate(() => {
    const board = document.querySelector('[data-workspace-view="board"]');
    let chrome = document.querySelector('[data-tab-strip]');
    while (!chrome.contains(board)) chrome = chrome.parentElement;
    const shown = (e) => {
      let { left, top, right, bottom } = e.getBoundingClientRect();
      for (let a = e.parentElement; a; a = a.parentElement) {
        if (getComputedStyle(a).overflow === 'visible') continue;
        const c = a.getBoundingClientRect();
        [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
      }
      return right - left > 0.5 && bottom - top > 0.5 ? { left, top, right, bottom } : null;
    };
    const controls = [...chrome.querySelectorAll('button, [role="button"], [role="tab"], a[href], input, textarea')]
      .map((e) => ({ e, box: shown(e), name: e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 30) }))
      .filter((c) => c.box);
    const crowded = [];
    for (const [i, a] of controls.entries())
      for (const b of controls.slice(i + 1)) {
        if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
        const x = Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left);
        const y = Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top);
        if (x > 0.5 && y > 0.5) crowded.push(`${a.name} × ${b.name}`);
      }
    return crowded;
  });

export function register(test, { binary, artifacts }) {
  test('the sidebar tells the application\'s settings from a board named Settings', async () => {
    const run = await openProject(binary, 'Places', async ({ page }) => {
      await ok(page, 'create_board', { name: 'Settings', role: 'notes' });
    });
    const { page } = run;
    try {
      const nav = 'nav[aria-label="Project navigation"]';
      await page.waitForSelector(`${nav} ul[aria-label="Boards"] a::-p-text(Settings)`, { timeout: 15000 });
      const entries = await page.$$eval(`${nav} a, ${nav} button`, (all) => all.map((e) => e.textContent.trim()).filter((t) => /settings/i.test(t)));
      assert.deepEqual(entries.sort(), ['Application Settings', 'Settings'], 'the board keeps its name and the other entry says what it is');
      const appEntry = await page.waitForSelector(`${nav} button::-p-text(Application Settings)`);
      await appEntry.click();
      await page.waitForSelector('[role="dialog"][aria-label="Application Settings"]', { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'new-author-settings-entries.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('the title bar\'s and the tab strip\'s buttons show what they do, under the pointer and in the keyboard\'s focus', async () => {
    const run = await openProject(binary, 'Tips');
    const { page } = run;
    const tooltip = (text) =>
      page.waitForFunction((t) => [...document.querySelectorAll('[role="tooltip"]')].some((e) => e.textContent.trim() === t), { timeout: 10000 }, text);
    try {
      // The pointer resting on the AI panel button.
      const ai = await page.waitForSelector('header button[aria-label="AI panel"]', { timeout: 15000 });
      const box = await ai.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await tooltip('AI panel');
      // Away from it, the tooltip goes once the pointer has moved past the way to the tooltip.
      await page.mouse.move(5, 600, { steps: 4 });
      await page.mouse.move(8, 610);
      await page.waitForFunction(() => !document.querySelector('[role="tooltip"]'), { timeout: 10000 });
      // Tab reaching the tab strip's Pop out button.
      await page.evaluate(() => document.activeElement?.blur());
      let tabs = 0;
      while ((await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))) !== 'Pop out' && tabs < 60) {
        await page.keyboard.press('Tab');
        tabs++;
      }
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Pop out', `Tab reached Pop out within 60 presses (${tabs})`);
      await tooltip('Pop out');
    } finally {
      await closeProject(run);
    }
  });

  test('a horizontal timeline lays its labels and cards in one row of one height that scrolls sideways', async () => {
    const run = await openProject(binary, 'Years', async (r) => {
      const made = await ok(r.page, 'create_timeline', { name: 'Years' });
      const board = made.project.boards.find((b) => b.kind === 'timeline');
      // Two periods, the first with a label that wraps and cards of unlike bodies, the second
      // with one card: what the window once showed as rows of 2 and 1, the lone card stretched.
      await ok(r.page, 'add_timeline_label', { board: board.id, text: 'The long winter of the first year' });
      const bodies = ['One line.', 'A longer body that runs over two lines of the tile at the least, and then some more.'];
      for (const [i, title] of ['Arrival', 'The storm'].entries()) {
        const state = await ok(r.page, 'create_card_on_timeline', { board: board.id, title });
        const card = state.project.cards.find((c) => c.title === title);
        await ok(r.page, 'update_card', { card: card.id, title, body: bodies[i], fields: {} });
      }
      await ok(r.page, 'add_timeline_label', { board: board.id, text: 'Spring' });
      await ok(r.page, 'create_card_on_timeline', { board: board.id, title: 'Departure' });
      r.selection = { kind: 'board', id: board.id };
      r.timeline = board;
    });
    const { page, timeline } = run;
    const boxes = (selector) =>
      page.$$eval(selector, (all) => all.map((e) => e.getBoundingClientRect()).map((r) => ({ left: Math.round(r.left), top: Math.round(r.top), height: Math.round(r.height) })));
    const oneRow = async (count, what) => {
      const cards = await boxes('[data-timeline-card-id]');
      const labels = await boxes('[data-timeline-period-label]');
      assert.equal(cards.length, count, what);
      assert.equal(new Set([...cards, ...labels].map((t) => t.top)).size, 1, `${what}: one row ${JSON.stringify({ cards, labels })}`);
      assert.equal(new Set([...cards, ...labels].map((t) => t.height)).size, 1, `${what}: one height ${JSON.stringify({ cards, labels })}`);
      assert.deepEqual(cards.map((t) => t.left), [...cards.map((t) => t.left)].sort((x, y) => x - y), `${what}: the cards in time order from left to right`);
    };
    try {
      await (await page.waitForSelector('[role="toolbar"][aria-label="Timeline"] button[aria-label="Horizontal"]', { timeout: 30000 })).click();
      await page.waitForSelector('[data-timeline-period-cards] [data-timeline-card-id]', { timeout: 30000 });
      await oneRow(3, 'three cards of two periods');
      await page.screenshot({ path: join(artifacts, 'new-author-timeline-row.png') });

      // More cards than the window is wide: still one row, which scrolls sideways.
      for (let i = 0; i < 8; i++) await ok(page, 'create_card_on_timeline', { board: timeline.id, title: `Later ${i + 1}` });
      await page.reload();
      await waitFor(async () => (await boxes('[data-timeline-period-cards] [data-timeline-card-id]')).length === 11, 'the later cards shown', 30000);
      await oneRow(11, 'eleven cards');
      const region = await page.$eval('[aria-label="Timeline chronology"]', (e) => ({ scroll: e.scrollWidth, client: e.clientWidth }));
      assert.ok(region.scroll > region.client, `the chronology scrolls sideways (${region.scroll} > ${region.client})`);
      const chronology = await boxOf(page, '[aria-label="Timeline chronology"]');
      await page.mouse.move(chronology.left + 200, chronology.top + 60);
      await page.mouse.wheel({ deltaX: 2000 });
      await waitFor(() => page.$eval('[aria-label="Timeline chronology"]', (e) => e.scrollLeft > 0), 'the row scrolled sideways');
      await page.screenshot({ path: join(artifacts, 'new-author-timeline-wide.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('a card is made, moved, opened, written, closed and undone on the board with the keyboard alone', async () => {
    const run = await openProject(binary, 'Keys', async (r) => {
      const { page } = r;
      const added = await ok(page, 'add_column', { board: r.board.id, name: 'Revised', section: null });
      const board = (r.board = added.project.boards.find((b) => b.id === r.board.id));
      await ok(page, 'update_board_settings', { board: board.id, settings: { ...board.settings, alwaysOpenCardsAsTabs: true } });
      r.first = await addCard(page, board.id, board.columns[0].id, 'First', 'The first card.');
      r.second = await addCard(page, board.id, board.columns[0].id, 'Second', 'The second card.');
    });
    const { page, board, first, second } = run;
    const columns = board.columns.map((c) => c.id);
    try {
      await page.waitForSelector(`[data-card-id="${first}"][role="button"]`, { timeout: 30000 });
      // Tab reaches the board's first card from the top of the window.
      await boardStarted(page, first);
      await toPageStart(page);
      let tabs = 0;
      while ((await focused(page)) !== first && tabs < 40) {
        await page.keyboard.press('Tab');
        tabs++;
      }
      assert.equal(await focused(page), first, `Tab reached the board within 40 presses (${tabs})`);

      // The arrows move between cards; Ctrl+Shift with them moves the card itself.
      await page.keyboard.press('ArrowDown');
      await waitFor(async () => (await focused(page)) === second, 'the second card focused');
      await press(page, 'Control', 'Shift', 'ArrowRight');
      await waitFor(async () => (await columnCards(page, board.id))[1]?.includes(second), 'the card moved to the next column');
      await waitFor(async () => (await focused(page)) === second, 'the moved card keeps the focus');
      await press(page, 'Control', 'Shift', 'ArrowLeft');
      await waitFor(async () => (await columnCards(page, board.id))[0]?.includes(second), 'the card back in the first column');
      await press(page, 'Control', 'Shift', 'ArrowUp');
      await waitFor(async () => JSON.stringify((await columnCards(page, board.id))[0]) === JSON.stringify([second, first]), 'the card moved up its column');
      await waitFor(async () => (await focused(page)) === second, 'the focus stays on the card moved');

      // A menu action, picked with the keys, gives the focus back to the card.
      await press(page, 'Shift', 'F10');
      await page.waitForSelector('[role="menu"]', { timeout: 15000 });
      const seen = [];
      for (let i = 0; i < 12 && !/^Face color/.test(seen[seen.length - 1] ?? ''); i++) {
        seen.push(await pressInMenu(page, 'ArrowDown'));
      }
      assert.match(seen[seen.length - 1], /^Face color/, `the menu's rows: ${seen.join(' | ')}`);
      await page.keyboard.press('ArrowRight');
      await waitFor(() => page.evaluate(() => document.querySelectorAll('[role="menu"]').length === 2), `the face colours (${seen.join(' | ')})`);
      await pressInMenu(page, 'ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
      await waitFor(async () => (await focused(page)) === second, 'the card has the focus after its menu');

      // Ctrl+N makes a card below and opens it; what is typed reaches it.
      const before = new Set((await project(page)).cards.map((c) => c.id));
      await press(page, 'Control', 'KeyN');
      await waitFor(async () => (await project(page)).cards.length === before.size + 1, 'a new card');
      const made = (await project(page)).cards.find((c) => !before.has(c.id)).id;
      assert.deepEqual((await columnCards(page, board.id))[0], [second, made, first], 'the new card stands below the focused one');
      await waitFor(async () => (await focused(page)) === 'editor', 'the new card\'s editor has the focus');
      await page.keyboard.type('Written without a mouse.');
      await waitFor(() => readdirSync(join(run.root, 'cards')).some((f) => readFileSync(join(run.root, 'cards', f), 'utf8').includes('Written without a mouse.')), 'the text in the card file', 20000);
      await page.screenshot({ path: join(artifacts, 'new-author-keyboard-card.png') });

      // Ctrl+W closes it and the board gives the focus to that card.
      await press(page, 'Control', 'KeyW');
      await page.waitForSelector(`[data-card-id="${made}"][role="button"]`, { timeout: 15000 });
      await waitFor(async () => (await focused(page)) === made, 'the closed card focused on the board');

      // Enter on a column's New card, a title and Enter: the new card takes the focus.
      for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowDown');
      // The focus follows the highlight two frames after the last key.
      await waitFor(async () => (await focused(page)) === `new:${columns[0]}`, 'the New card slot of the first column focused', 15000);
      await page.keyboard.press('Enter');
      await page.waitForSelector('input[aria-label="Card title"]', { timeout: 15000 });
      await page.keyboard.type('Third');
      await page.keyboard.press('Enter');
      await waitFor(async () => (await project(page)).cards.some((c) => c.title === 'Third'), 'the card made inline');
      const third = (await project(page)).cards.find((c) => c.title === 'Third').id;
      await waitFor(async () => (await focused(page)) === third, 'the card made inline has the focus');

      // Ctrl+Z takes the last step back.
      const cardsBefore = (await project(page)).cards.length;
      await press(page, 'Control', 'KeyZ');
      await waitFor(async () => (await project(page)).cards.length === cardsBefore - 1, 'the inline card undone');
      await waitFor(async () => (await focused(page)) !== 'nothing', 'something has the focus after the undo');
      await page.screenshot({ path: join(artifacts, 'new-author-keyboard-board.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('the documentation window goes back, and its search finds words in page bodies and shows where', async () => {
    const app = await launchNorvi(binary);
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      await (await openMenuItem(page, 'Help', 'Documentation')).click();
      const docs = await appPage(app.browser, '?docsWindow');
      await docs.waitForSelector('nav[aria-label="Documentation pages"] button[aria-current="page"]', { timeout: 30000 });
      const title = () => docs.$eval('[data-doc-title]', (e) => e.textContent.trim());
      const first = await title();
      const back = await docs.waitForSelector('button[aria-label="Back"]');
      assert.equal(await back.evaluate((b) => b.disabled), true, 'nothing to go back to yet');

      // A word of a page's body (not of any title): the page is listed with the passage that holds it.
      await docs.click('input[aria-label="Search documentation"]');
      await docs.keyboard.type('parenthetical');
      const passage = await docs.waitForSelector('nav[aria-label="Documentation pages"] [data-doc-passage] mark', { timeout: 15000 });
      assert.equal((await passage.evaluate((m) => m.textContent)).toLowerCase(), 'parenthetical');
      await docs.screenshot({ path: join(artifacts, 'new-author-docs-search.png') });
      await (await docs.evaluateHandle(() => document.querySelector('nav[aria-label="Documentation pages"] [data-doc-passage]').parentElement.querySelector('button'))).click();
      await waitFor(async () => (await title()) !== first, 'the page found');
      const found = await title();
      // The page opens at the section of the passage: the word is in view.
      await waitFor(() => docs.evaluate(() => {
        const box = document.querySelector('article')?.parentElement?.getBoundingClientRect();
        const walker = document.createTreeWalker(document.querySelector('article'), NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          if (!/parenthetical/i.test(n.textContent)) continue;
          const r = n.parentElement.getBoundingClientRect();
          // Scroll offsets are whole pixels: a line at the edge may stand out by less than one.
          return r.top > box.top - 1 && r.bottom < box.bottom + 1;
        }
        return false;
      }), 'the word in view');

      // Back by the button, by Alt+Left and by the mouse's back button.
      await docs.click('input[aria-label="Search documentation"]', { clickCount: 3 });
      await docs.keyboard.press('Backspace');
      await (await docs.waitForSelector('article a[href$=".md"], article a[href*=".md#"]')).click();
      await waitFor(async () => (await title()) !== found, 'a linked page');
      await back.click();
      await waitFor(async () => (await title()) === found, 'back by the button');
      await (await docs.waitForSelector('article a[href$=".md"], article a[href*=".md#"]')).click();
      await waitFor(async () => (await title()) !== found, 'the linked page again');
      await docs.click('article');
      await press(docs, 'Alt', 'ArrowLeft');
      await waitFor(async () => (await title()) === found, 'back by Alt+Left');
      const box = await boxOf(docs, 'article');
      await docs.mouse.move(box.left + 20, box.top + 20);
      await docs.mouse.down({ button: 'back' });
      await docs.mouse.up({ button: 'back' });
      await waitFor(async () => (await title()) === first, 'back by the mouse\'s back button');
      await docs.screenshot({ path: join(artifacts, 'new-author-docs-back.png') });
    } finally {
      await app.stop();
    }
  });

  test('the board\'s zoom covers none of the board\'s buttons, and the publish notice leaves the AI composer free and goes on its own', async () => {
    const run = await openProject(binary, 'Cover', async (r) => {
      const { page, board } = r;
      await addCard(page, board.id, board.columns[0].id, 'Opening', 'The first page.');
      for (const name of ['Middle', 'Ending']) await ok(page, 'add_column', { board: board.id, name, section: null });
      // Sections, whose headers carry Above, Below and Delete at the board's right edge.
      for (let i = 0; i < 3; i++) await ok(page, 'add_section', { board: board.id });
    });
    const { app, page, parent } = run;
    // What of an element the window shows: its box cut by every ancestor that clips it.
    const shownBoxes = (selector) =>
      page.$$eval(selector, (all) =>
        all.map((e) => {
          let { left, top, right, bottom } = e.getBoundingClientRect();
          for (let a = e.parentElement; a; a = a.parentElement) {
            if (getComputedStyle(a).overflow === 'visible') continue;
            const c = a.getBoundingClientRect();
            [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
          }
          const name = e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 30);
          return { name, left, top, right, bottom, shown: right > left && bottom > top };
        }).filter((b) => b.shown),
      );
    const sizes = [
      { width: 900, height: 600 },
      { width: 1600, height: 1000 },
    ];
    try {
      await page.waitForSelector('[role="group"][aria-label="Zoom"]', { timeout: 30000 });
      await page.waitForSelector('section[aria-label^="Section"] button[aria-label="Delete section"]', { timeout: 30000 });
      // At the smallest and a large window, with the AI panel beside the board and without.
      for (const panel of [false, true]) {
        if (panel) {
          await press(page, 'Control', 'Shift', 'KeyA');
          await page.waitForSelector('[data-ai-panel] textarea', { timeout: 15000 });
        }
        for (const size of sizes) {
          await page.setViewport(size);
          // The section rail gives way where it would leave the board less than a column's width,
          // as the board's size is observed in the frame after the resize.
          await framesDrawn(page);
          const scroller = await boxOf(page, '[data-board-scroll]');
          assert.ok(scroller.width >= 280, `at ${size.width}×${size.height}${panel ? ' with the AI panel' : ''} the board keeps a column's width (${scroller.width} px)`);
          // A section's frame holds its columns, however many there are beside the board's width.
          const spilled = await page.$$eval('section[aria-label^="Section"]', (all) =>
            all.flatMap((section) => {
              const frame = section.getBoundingClientRect();
              return [...section.querySelectorAll('button, input, [aria-label]')]
                .filter((e) => { const box = e.getBoundingClientRect(); return box.width > 0 && (box.right > frame.right + 0.5 || box.left < frame.left - 0.5); })
                .map((e) => `${section.getAttribute('aria-label')}: ${e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 30)}`);
            }),
          );
          assert.deepEqual(spilled, [], `at ${size.width}×${size.height}${panel ? ' with the AI panel' : ''} every section's frame holds its columns`);
          const [own] = await shownBoxes('[role="group"][aria-label="Zoom"]');
          assert.ok(own.top >= scroller.bottom - 0.5 && own.left >= scroller.left - 0.5 && own.right <= scroller.right + 0.5,
            `at ${size.width}×${size.height} the zoom ${JSON.stringify(own)} has its own space under the board ${JSON.stringify(scroller)}`);
          // Each section's header in view, the pointer on it so that its buttons show.
          for (const header of await page.$$('section[aria-label^="Section"] > header')) {
            const remove = await header.$('button[aria-label="Delete section"]');
            await remove.evaluate((b) => b.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
            const box = await remove.boundingBox();
            await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
            const [zoom] = await shownBoxes('[role="group"][aria-label="Zoom"]');
            const buttons = await shownBoxes('button, [role="button"]');
            assert.ok(buttons.some((b) => b.name === 'Delete section'), 'the section\'s buttons are among those checked');
            for (const button of buttons.filter((b) => !['Zoom out', 'Zoom in', 'Reset zoom'].includes(b.name)))
              assert.ok(!overlap(zoom, button), `at ${size.width}×${size.height} the zoom ${JSON.stringify(zoom)} covers none of "${button.name}" ${JSON.stringify(button)}`);
          }
          // Nor does any control of the board run over another, and the window's own buttons stay in it.
          await page.mouse.move(5, size.height / 2);
          assert.deepEqual(await crowdedControls(page), [], `at ${size.width}×${size.height}${panel ? ' with the AI panel' : ''} no control of the board covers another`);
          assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `at ${size.width}×${size.height} the window is as wide as its content`);
          // The board as it stands at its left edge, where the sections' names are.
          await page.$eval('[data-board-scroll]', (e) => (e.scrollLeft = 0));
          await framesDrawn(page);
          await page.screenshot({ path: join(artifacts, `new-author-board-zoom-${size.width}${panel ? '-ai' : ''}.png`) });
        }
      }

      await (await openMenuItem(page, 'Project', 'Publish')).click();
      const dialog = await page.waitForSelector('[role="dialog"][aria-label="Publish board"]');
      answerDialogs(app, [join(parent, 'Cover-book')]);
      await (await dialog.waitForSelector('::-p-aria([name="Publish"][role="button"])')).click();
      await dialogClosed(page, '[role="dialog"][aria-label="Publish board"]');
      await page.waitForSelector('[role="status"][aria-label="Published"]', { timeout: 30000 });
      for (const size of [...sizes].reverse()) {
        await page.setViewport(size);
        await page.mouse.move(5, 200);
        const [notice] = await shownBoxes('[role="status"][aria-label="Published"]');
        const inputs = await shownBoxes('[data-ai-panel] textarea, textarea, input, [contenteditable="true"], [data-ai-panel] button');
        assert.equal((await shownBoxes('[data-ai-panel] textarea')).length, 1, 'the AI composer is shown');
        for (const input of inputs) assert.ok(!overlap(notice, input), `at ${size.width}×${size.height} the notice ${JSON.stringify(notice)} covers none of "${input.name}" ${JSON.stringify(input)}`);
        await page.screenshot({ path: join(artifacts, `new-author-publish-notice-${size.width}.png`) });
      }
      // Left alone (the pointer elsewhere), it goes.
      await page.waitForFunction(() => !document.querySelector('[aria-label="Published"]'), { timeout: 30000 });
      await page.screenshot({ path: join(artifacts, 'new-author-publish-notice-gone.png') });
    } finally {
      await closeProject(run);
    }
  });
  test('a chat reply\'s link opens its card with the caret on its line or says the card or board is gone; the chronology report of a Timeline opens it and its cards', async () => {
    const lost = 'This card was moved or deleted. This link is no longer valid because the cards have changed.';
    const lostBoard = 'This board was moved or deleted. This link is no longer valid because the boards have changed.';
    const run = await openProject(binary, 'Links', async (r) => {
      const { page, board } = r;
      r.harbour = await addCard(page, board.id, board.columns[0].id, 'Harbour', 'First line.\n\nThe tide came in at noon.\n\nThird line.');
      const made = await ok(page, 'create_timeline', { name: 'Years' });
      r.timeline = made.project.boards.find((b) => b.kind === 'timeline');
      for (const title of ['Arrival', 'Departure']) await ok(page, 'create_card_on_timeline', { board: r.timeline.id, title });
      r.arrival = (await project(page)).cards.find((c) => c.title === 'Arrival').id;
      await ok(page, 'ensure_timeline_conversation', {
        boardId: r.timeline.id,
        issues: [{ message: 'Arrival comes after Departure.', cardIds: [r.arrival, 'a-card-long-gone'] }],
      });
      r.selection = { kind: 'board', id: r.timeline.id };
    }, { ai: true });
    const { app, page, fake, timeline, harbour } = run;
    try {
      const report = 'section[aria-label="Timeline issue report"]';
      const discuss = async () => {
        await (await page.waitForSelector('[role="toolbar"][aria-label="Timeline"] button[aria-label="Discuss timeline"]', { timeout: 30000 })).click();
        return page.waitForSelector(report, { timeout: 30000 });
      };
      const shown = await (await discuss()).evaluate((e) => e.textContent);
      for (const text of ['Timeline issue report', 'Open Timeline Years', 'Arrival comes after Departure.', 'Open card Arrival', 'Card unavailable'])
        assert.ok(shown.includes(text), `the report shows "${text}": ${shown}`);
      await page.screenshot({ path: join(artifacts, 'new-author-chronology-report.png') });

      // The assistant answers in the Timeline's conversation with links of the scheme.
      fake.answer({
        pieces: textReply([
          `See [the third line](norvi://card/${harbour}?line=3), [a line past the end](norvi://card/${harbour}?line=40), `,
          '[a lost card](norvi://card/a-card-long-gone) and [a lost board](norvi://board/a-board-long-gone).',
        ]),
      });
      await page.click('[data-workspace-view="chat"] textarea[aria-label="Message to the assistant"]');
      await page.keyboard.type('Where does the tide come in?');
      await page.keyboard.press('Enter');
      // The reply is drawn again once its run has ended and it is stored: a link drawn before that
      // may go from under the pointer, and is looked up again.
      await page.waitForSelector('[data-workspace-view="chat"] button[aria-label="Send"]', { timeout: 30000 });
      const clickLink = (href) =>
        waitFor(async () => {
          await (await page.waitForSelector(`[data-chat-transcript] a[href="${href}"]`, { timeout: 20000 })).click();
          return true;
        }, `a click on ${href}`, 30000);

      // Links to a card and a board that are gone: the notice in the window's notice stack, above
      // the status bar and clear of the chat's composer, until dismissed.
      const noticeBox = '[data-notice-stack] [role="status"][aria-label="Link no longer valid"]';
      const notice = () => page.$eval(`${noticeBox} [data-stale-link]`, (e) => e.textContent).catch(() => null);
      await clickLink('norvi://card/a-card-long-gone');
      await waitFor(async () => (await notice()) === lost, 'the notice of a gone card');
      const box = await boxOf(page, noticeBox);
      const composer = await boxOf(page, '[data-workspace-view="chat"] textarea[aria-label="Message to the assistant"]');
      assert.ok(!overlap(box, composer), `the notice ${JSON.stringify(box)} leaves the composer ${JSON.stringify(composer)} free`);
      await page.screenshot({ path: join(artifacts, 'new-author-stale-link.png') });
      await (await page.waitForSelector(`${noticeBox} ::-p-text(Dismiss)`)).click();
      await waitFor(async () => (await notice()) === null, 'the notice dismissed');
      await clickLink('norvi://board/a-board-long-gone');
      await waitFor(async () => (await notice()) === lostBoard, 'the notice of a gone board');

      // A link to a line: the card's window shows the card with the caret at the start of that line.
      await clickLink(`norvi://card/${harbour}?line=3`);
      const cardWindow = await appPage(app.browser, `?cardWindow=${harbour}`);
      await cardWindow.waitForSelector(`[data-card-editor="${harbour}"] .ProseMirror`, { timeout: 30000 });
      const caret = () =>
        cardWindow.evaluate(() => {
          const selection = window.getSelection();
          if (!selection || selection.rangeCount === 0 || !document.activeElement?.closest('.ProseMirror')) return null;
          const range = selection.getRangeAt(0).cloneRange();
          const line = (range.startContainer.nodeType === Node.TEXT_NODE ? range.startContainer.parentElement : range.startContainer).closest('p');
          const before = document.createRange();
          before.setStart(line, 0);
          before.setEnd(range.startContainer, range.startOffset);
          return { collapsed: selection.isCollapsed, line: line?.textContent, before: before.toString() };
        });
      let seen = null;
      const caretAt = (expected, what) =>
        waitFor(async () => JSON.stringify((seen = await caret())) === JSON.stringify(expected), what, 15000).catch((error) => {
          throw new Error(`${error.message}; the caret is at ${JSON.stringify(seen)}`);
        });
      await caretAt({ collapsed: true, line: 'The tide came in at noon.', before: '' }, 'the caret at the start of line 3');
      assert.equal(await cardWindow.$('[data-stale-line]'), null, 'no note for a line the card has');
      await cardWindow.screenshot({ path: join(artifacts, 'new-author-card-at-line.png') });
      await page.bringToFront();
      await waitFor(async () => (await notice()) === null, 'the notice cleared by a link that works');

      // A line past the end (the card has five): the same window puts the caret on the last line and says so quietly.
      await clickLink(`norvi://card/${harbour}?line=40`);
      await cardWindow.waitForSelector('[data-stale-line]', { timeout: 15000 });
      await caretAt({ collapsed: true, line: 'Third line.', before: '' }, 'the caret at the start of the last line');
      await cardWindow.screenshot({ path: join(artifacts, 'new-author-card-past-the-end.png') });
      await cardWindow.bringToFront();
      await cardWindow.keyboard.press('End');
      await waitFor(async () => (await cardWindow.$('[data-stale-line]')) === null, 'the note gone once the author carries on');
      await page.bringToFront();

      // The report's card opens on its Timeline; the report's Timeline opens too.
      const panel = `section[data-workspace-view="timeline"] aside[data-timeline-panel]`;
      await (await page.waitForSelector(`${report} ::-p-text(Open card Arrival)`)).click();
      await page.waitForSelector(`${panel}[aria-label="Arrival"]`, { timeout: 30000 });
      await page.screenshot({ path: join(artifacts, 'new-author-chronology-card.png') });
      await discuss();
      await (await page.waitForSelector(`${report} ::-p-text(Open Timeline Years)`)).click();
      await page.waitForSelector(`section[data-workspace-view="timeline"][aria-label="Years timeline"]`, { timeout: 30000 });
      assert.equal(timeline.name, 'Years');
    } finally {
      await closeProject(run);
    }
  });
}
