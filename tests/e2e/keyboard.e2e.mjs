// The main work of an author in the real application with the keyboard alone (key events only,
// no pointer at all): the board reached from the window's start, a new card made with Ctrl+N,
// moved within its column and across columns, opened, titled, written, closed, the move undone,
// the card deleted from its menu, and Ctrl+N in a card window. After every step something named
// holds the focus, and the focused states are kept as screenshots.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, appPage, boardStarted, contextMenuFocused, framesDrawn, launchNorvi, ok, openProjectOnFirstBoard, pressInMenu, scrolledOutOfKeysReach, skipFirstRun, toPageStart, waitFor } from './harness.mjs';

/** What holds the focus: a board cell by its cell, anything else by its name, or "nothing". */
const focused = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'nothing';
    // A field without a label of its own goes by the text of the label that names it.
    const label = active.matches('input, select, textarea') ? active.labels?.[0]?.textContent.trim() : undefined;
    return active.getAttribute('data-cell-id') ?? active.getAttribute('aria-label') ?? label ?? active.textContent.trim();
  });

async function expectFocus(page, want, step) {
  await waitFor(async () => (await focused(page)) === want, `${want} focused ${step}`, 15000).catch(async (error) => {
    throw new Error(`${error.message}; ${await focused(page)} holds the focus`);
  });
}

/** Whether the focused element shows its ring: it matches :focus-visible and draws an outline or a shadow. */
const ringShown = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active?.matches(':focus-visible')) return false;
    const style = getComputedStyle(active);
    return style.boxShadow !== 'none' || (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0);
  });

async function chord(page, modifiers, key) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}

/** Column name to the titles of its cards, as the project holds them. */
async function placements(page, boardId) {
  const { project } = await ok(page, 'workspace_state');
  const title = Object.fromEntries(project.cards.map((c) => [c.id, c.title]));
  const board = project.boards.find((b) => b.id === boardId);
  return Object.fromEntries(board.columns.map((c) => [c.name, c.placements.map((p) => title[p.card])]));
}

async function expectPlacements(page, boardId, want, step) {
  await waitFor(async () => JSON.stringify(await placements(page, boardId)) === JSON.stringify(want), `the cards ${step}`, 15000).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await placements(page, boardId))}`);
  });
}

/** Presses Tab (Shift+Tab with `back`) until `want` has the focus; fails once the walk comes round. */
async function tabTo(page, want, back = false) {
  const seen = new Set();
  for (;;) {
    const now = await focused(page);
    if (now === want) return;
    if (seen.has(now)) throw new Error(`Tab went round without reaching ${want}: ${[...seen].join(', ')}`);
    seen.add(now);
    await chord(page, back ? ['Shift'] : [], 'Tab');
  }
}

/** Presses Tab until the focus is on an element matching `selector`; fails once the walk has come round (elements may share a name). */
async function tabToMatching(page, selector) {
  const steps = await page.evaluate(() => document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]').length);
  for (let step = 0; !(await page.evaluate((selector) => !!document.activeElement?.matches(selector), selector)); step++) {
    if (step > steps) throw new Error(`Tab went round without reaching ${selector}; ${await focused(page)} holds the focus`);
    await page.keyboard.press('Tab');
  }
}

/** Runs a menu item with keys alone: the menu bar reached from the search field, then the arrows down the menu and into a submenu. */
async function menuByKeys(page, menu, ...items) {
  await chord(page, ['Control'], 'KeyK');
  await expectFocus(page, 'Search', 'in the search field');
  await tabTo(page, menu, true);
  await page.keyboard.press('Enter');
  for (const [at, item] of items.entries()) {
    await page.waitForSelector(`[data-app-menu] [role^="menuitem"]:focus`, { timeout: 15000 });
    const seen = new Set();
    for (;;) {
      const now = await focused(page);
      if (now === item) break;
      if (seen.has(now)) throw new Error(`${item} is not in the menu: ${[...seen].join(', ')}`);
      seen.add(now);
      await page.keyboard.press('ArrowDown');
    }
    await page.keyboard.press(at < items.length - 1 ? 'ArrowRight' : 'Enter');
  }
}

/** Walks an open menu down with the arrows to the row of that label (a submenu's without its mark); fails once the walk comes round. */
async function menuRow(page, label) {
  const seen = new Set();
  for (let now = await pressInMenu(page, 'Home'); now.replace('›', '').trim() !== label; now = await pressInMenu(page, 'ArrowDown')) {
    if (seen.has(now)) throw new Error(`${label} is not in the menu: ${[...seen].join(', ')}`);
    seen.add(now);
  }
}

/** Whether the focused element lies wholly inside the window and inside every region that scrolls it. */
const focusInSight = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return false;
    const box = active.getBoundingClientRect();
    const within = (outer) => box.top >= outer.top - 1 && box.bottom <= outer.bottom + 1 && box.left >= outer.left - 1 && box.right <= outer.right + 1;
    if (!within({ top: 0, left: 0, bottom: innerHeight, right: innerWidth })) return false;
    for (let parent = active.parentElement; parent; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (/(auto|scroll|hidden)/.test(style.overflowY + style.overflowX) && !within(parent.getBoundingClientRect())) return false;
    }
    return true;
  });

/** Runs `body` with the application started and a new project of that name open on its first board. */
async function withProject(binary, name, body) {
  const app = await launchNorvi(binary);
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-keys-'));
  try {
    const page = await appPage(app.browser);
    await page.waitForSelector('[data-norvi-ready]', { timeout: 60000 });
    await skipFirstRun(page);
    const { board } = await openProjectOnFirstBoard(page, parent, name);
    await body({ app, page, board });
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    rmSync(parent, { recursive: true, force: true });
  }
}

export function register(test, { binary, artifacts }) {
  test('keyboard only: reach the board, new card, move it within and across columns, open, title, write, close, undo, delete', async () => {
    await withProject(binary, 'Keys', async ({ app, page, board }) => {
      await ok(page, 'add_column', { board: board.id, name: 'Revised', section: null });
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', '<p>The harbour.</p>');
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      const shot = (name) => page.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });

      // The window starts with the focus on the board's tile; from the page's start (the focus on
      // nothing) the first Tab stop leads past the chrome to the board.
      await boardStarted(page, alpha);
      await toPageStart(page);
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Skip to board', 'by the first Tab');
      assert.ok(await ringShown(page), 'the skip link shows it has the focus');
      await shot('skip-link');
      await page.keyboard.press('Enter');
      await expectFocus(page, alpha, 'after the skip link');
      assert.ok(await ringShown(page), 'the focused tile shows its ring');
      await shot('board-reached');

      // Ctrl+N makes a card below the current one and opens it for writing.
      await chord(page, ['Control'], 'KeyN');
      await expectPlacements(page, board.id, { Story: ['Alpha', 'Untitled'], Revised: [] }, 'after Ctrl+N');
      await expectFocus(page, 'Card body', 'in the new card');
      const fresh = (await ok(page, 'workspace_state')).project.cards.find((c) => c.title === 'Untitled').id;

      // Its title, from the body: Enter in the title goes back to the body, not to nothing.
      await chord(page, ['Shift'], 'Tab');
      await expectFocus(page, 'Card title', 'after Shift+Tab from the body');
      await page.keyboard.type('Beacon');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'after Enter in the title');
      await shot('title-entered');
      await page.keyboard.type('The lamp is lit.');

      // Ctrl+W right after the last key closes the card, its words saved; its tile has the focus again.
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, fresh, 'after the card was closed');
      await waitFor(async () => {
        const saved = (await ok(page, 'workspace_state')).project.cards.find((c) => c.id === fresh);
        return saved?.title === 'Beacon' && /The lamp is lit\./.test(saved?.bodyExcerpt ?? '');
      }, 'the title and the body saved', 15000);

      // Ctrl+Shift+arrows move it up its column and into the next one, one undo step each.
      await chord(page, ['Control', 'Shift'], 'ArrowUp');
      await expectPlacements(page, board.id, { Story: ['Beacon', 'Alpha'], Revised: [] }, 'after Ctrl+Shift+Up');
      await expectFocus(page, fresh, 'after the move up');
      await chord(page, ['Control', 'Shift'], 'ArrowRight');
      await expectPlacements(page, board.id, { Story: ['Alpha'], Revised: ['Beacon'] }, 'after Ctrl+Shift+Right');
      await expectFocus(page, fresh, 'after the move across');
      assert.ok(await ringShown(page), 'the moved tile shows its ring');
      await shot('moved-across');

      // Enter opens it, Ctrl+W closes it, and Ctrl+Z undoes the move across: the tile drawn
      // back in its first column keeps the focus.
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened card');
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, fresh, 'after the card was closed again');
      await chord(page, ['Control'], 'KeyZ');
      await expectPlacements(page, board.id, { Story: ['Beacon', 'Alpha'], Revised: [] }, 'after Ctrl+Z');
      await expectFocus(page, fresh, 'after the undo');
      await shot('move-undone');

      // Home and End walk the column.
      await page.keyboard.press('End');
      await expectFocus(page, alpha, 'after End');
      await page.keyboard.press('Home');
      await expectFocus(page, fresh, 'after Home');

      // Delete asks first; Escape keeps the card and its tile the focus.
      await page.keyboard.press('Delete');
      await page.waitForSelector('[role="dialog"][aria-label="Delete Card"]', { timeout: 15000 });
      await page.keyboard.press('Escape');
      await expectFocus(page, fresh, 'after the deletion was declined');

      // The card's menu (Shift+F10): Delete Card, confirmed; the next card takes the focus.
      await chord(page, ['Shift'], 'F10');
      await page.waitForSelector('[role="menu"]', { timeout: 15000 });
      await contextMenuFocused(page);
      assert.equal(await pressInMenu(page, 'End'), 'Delete Card', 'End in the menu lights its last row');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[role="dialog"][aria-label="Delete Card"]', { timeout: 15000 });
      await shot('delete-asked');
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Delete Card', 'on the confirming button');
      await page.keyboard.press('Enter');
      await expectPlacements(page, board.id, { Story: ['Alpha'], Revised: [] }, 'after the deletion');
      await expectFocus(page, alpha, 'after the deletion');
      assert.ok(await ringShown(page), 'the next tile shows its ring');
      await shot('deleted');

      // Open in Pop-up, the menu's first row: the tile keeps the focus of the main window, and
      // Ctrl+N in the card window makes the card below the window's card and shows it there.
      await chord(page, ['Shift'], 'F10');
      await page.waitForSelector('[role="menu"]', { timeout: 15000 });
      await expectFocus(page, 'Open in Pop-up', 'as the menu opens');
      await page.keyboard.press('Enter');
      const popup = await appPage(app.browser, `?cardWindow=${alpha}`);
      await expectFocus(page, alpha, 'in the main window after Open in Pop-up');
      await popup.waitForSelector('[aria-label="Card body"]', { timeout: 30000 });
      await expectFocus(popup, 'Card body', 'in the card window');
      await chord(popup, ['Control'], 'KeyN');
      await expectPlacements(page, board.id, { Story: ['Alpha', 'Untitled'], Revised: [] }, 'after Ctrl+N in the card window');
      const below = (await ok(page, 'workspace_state')).project.cards.find((c) => c.title === 'Untitled').id;
      await waitFor(() => popup.url().includes(`cardWindow=${below}`), 'the card window showing the new card', 15000);
      await popup.screenshot({ path: join(artifacts, 'keyboard-card-window-new-card.png') });
    });
  });
  test('keyboard only: a board moved up in the sidebar from its menu, and a card moved to another column from its row’s menu in the list view', async () => {
    await withProject(binary, 'Moves', async ({ page, board }) => {
      await ok(page, 'add_column', { board: board.id, name: 'Revised', section: null });
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', '<p>The harbour.</p>');
      await addCard(page, board.id, board.columns[0].id, 'Beacon', '<p>The lamp.</p>');
      await ok(page, 'create_board', { name: 'Places', role: 'notes' });
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      await boardStarted(page, alpha);
      const shot = (name) => page.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });
      const boardNames = async () => (await ok(page, 'workspace_state')).project.boards.map((b) => b.name);
      const [upper, lower] = await boardNames();

      // The sidebar's entry of the second board, its menu (Shift+F10): Move Up. The entry keeps
      // the focus at its new place, in sight.
      for (;;) {
        await tabTo(page, lower, true);
        if (await page.evaluate(() => !!document.activeElement?.closest('nav[aria-label="Project navigation"]'))) break;
        await chord(page, ['Shift'], 'Tab');
      }
      await chord(page, ['Shift'], 'F10');
      await contextMenuFocused(page);
      await menuRow(page, 'Move Up');
      await shot('board-move-up-asked');
      await page.keyboard.press('Enter');
      await waitFor(async () => JSON.stringify(await boardNames()) === JSON.stringify([lower, upper]), 'the boards reordered', 15000);
      await waitFor(
        () => page.evaluate(() => [...document.querySelectorAll('nav [aria-label="Boards"] a')].map((a) => a.textContent.trim()).join('|')).then((shown) => shown === `${lower}|${upper}`),
        'the sidebar drawn in the new order',
        15000,
      );
      await expectFocus(page, lower, 'after Move Up');
      assert.ok(await page.evaluate(() => !!document.activeElement?.closest('nav[aria-label="Project navigation"] [aria-label="Boards"]')), 'the focus is on the sidebar’s entry');
      assert.ok(await ringShown(page), 'the moved entry shows its ring');
      assert.ok(await focusInSight(page), 'the moved entry is in sight');
      await shot('board-moved-up');

      // The first board again, shown as a list (its toolbar's List button); the row of Alpha, its
      // menu: Move to Column › Revised. The row drawn in that column keeps the focus, in sight.
      await tabTo(page, board.name);
      await page.keyboard.press('Enter');
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      await tabToMatching(page, '[aria-label="Board display"] button[aria-label="List"]');
      await page.keyboard.press('Enter');
      await page.waitForSelector(`tr[data-card-id="${alpha}"] button[data-list-card]`, { timeout: 30000 });
      await tabToMatching(page, `tr[data-card-id="${alpha}"] button[data-list-card]`);
      await chord(page, ['Shift'], 'F10');
      await contextMenuFocused(page);
      await menuRow(page, 'Move to Column');
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => document.querySelectorAll('[role="menu"]').length === 2 && document.activeElement?.closest('[role="menu"]') === [...document.querySelectorAll('[role="menu"]')].pop(), { timeout: 15000 });
      await menuRow(page, 'Revised');
      await shot('card-move-to-column-asked');
      await page.keyboard.press('Enter');
      await expectPlacements(page, board.id, { Story: ['Beacon'], Revised: ['Alpha'] }, 'after Move to Column');
      await waitFor(
        () => page.evaluate((alpha) => document.activeElement?.matches(`tr[data-card-id="${alpha}"] button[data-list-card]`) && document.activeElement.closest('tbody')?.getAttribute('aria-label'), alpha).then((rows) => rows === 'Revised section rows'),
        'the moved row focused in its new column',
        15000,
      ).catch(async (error) => {
        throw new Error(`${error.message}; ${await focused(page)} holds the focus`);
      });
      assert.ok(await ringShown(page), 'the moved row shows its ring');
      assert.ok(await focusInSight(page), 'the moved row is in sight');
      await shot('card-moved-to-column');
    });
  });

  test('keyboard only: the card editor’s bars and the side panels give the focus back as they close', async () => {
    await withProject(binary, 'Bars', async ({ page, board }) => {
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', '<p>The harbour is quiet.</p>');
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      const shot = (name) => page.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });
      await boardStarted(page, alpha);
      await toPageStart(page);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await expectFocus(page, alpha, 'after the skip link');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened card');

      // The find bar: Escape in Find and in Replace with, Enter on Close find.
      for (const [key, field] of [['KeyF', 'Find'], ['KeyH', 'Replace with']]) {
        await chord(page, ['Control'], key);
        await expectFocus(page, 'Find', `as Ctrl+${key.slice(3)} opens the find bar`);
        await page.keyboard.type('harbour');
        await page.keyboard.press('Enter');
        await tabTo(page, field);
        await page.keyboard.press('Escape');
        await expectFocus(page, 'Card body', `after Escape in ${field}`);
      }
      await chord(page, ['Control'], 'KeyF');
      await expectFocus(page, 'Find', 'as the find bar opens again');
      await tabTo(page, 'Close find');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'after Close find');
      // The link bar: Escape, and Cancel.
      for (const how of ['Escape', 'Cancel']) {
        await chord(page, ['Control'], 'KeyL');
        await expectFocus(page, 'Link address', 'as the link bar opens');
        if (how === 'Cancel') await tabTo(page, 'Cancel');
        await page.keyboard.press(how === 'Cancel' ? 'Enter' : 'Escape');
        await expectFocus(page, 'Card body', `after ${how} in the link bar`);
      }
      // The keys that follow write in the card.
      await page.keyboard.press('End');
      await page.keyboard.type(' Still.');
      await page.waitForFunction(() => document.querySelector('[aria-label="Card body"]')?.textContent.endsWith('Still.'), { timeout: 15000 });

      // The side panels opened from the menus take the focus, though the menu gives it back to
      // the card's text before the panel's code has come, and give it back as they close.
      for (const [name, close, path] of [
        ['Card History', 'Close Card History', ['View', 'Card History']],
        ['References', 'Close references', ['Tools', 'References', 'Open References']],
      ]) {
        await menuByKeys(page, ...path);
        await expectFocus(page, name, `as ${name} opens`);
        assert.ok(await ringShown(page), `${name} shows it has the focus`);
        await shot(`${name.toLowerCase().replace(' ', '-')}-opened`);
        await tabTo(page, close);
        await page.keyboard.press('Enter');
        await page.waitForFunction((label) => !document.querySelector(`aside[aria-label="${label}"]`), { timeout: 15000 }, name);
        await expectFocus(page, 'Card body', `after ${close}`);
      }
    });
  });

  test('keyboard only: the menus of the sidebar and of the tab strip give the focus back to the control they were opened from', async () => {
    await withProject(binary, 'Menus', async ({ page, board }) => {
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', '<p>The harbour.</p>');
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      await boardStarted(page, alpha);
      // Shift+F10 on a board's entry, on its actions button and on the Boards heading's button;
      // Enter on the actions button: each menu takes the focus, and Escape gives it back.
      const entry = board.name;
      // (The entry's actions button follows the entry; the Boards heading's button comes before both.)
      for (const [control, how, back] of [
        [entry, 'Shift+F10', true],
        [`${entry} actions`, 'Enter', false],
        ['Boards menu', 'Enter', true],
      ]) {
        // The board's tab bears its name too: the walk goes on until the sidebar's control has it.
        for (;;) {
          await tabTo(page, control, back);
          if (await page.evaluate(() => !!document.activeElement?.closest('nav[aria-label="Project navigation"]'))) break;
          await chord(page, back ? ['Shift'] : [], 'Tab');
        }
        if (how === 'Enter') await page.keyboard.press('Enter');
        else await chord(page, ['Shift'], 'F10');
        await contextMenuFocused(page);
        await page.screenshot({ path: join(artifacts, `keyboard-menu-${control.toLowerCase().replaceAll(' ', '-')}.png`) });
        await page.keyboard.press('Escape');
        await expectFocus(page, control, `after Escape in the menu of ${control}`);
        assert.ok(await ringShown(page), `${control} shows it has the focus again`);
      }
      // The card's tab in the strip: its menu from the keys, and Escape.
      await page.focus(`[data-cell-id="${alpha}"]`);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened card');
      await page.focus('[data-tab-strip] [role="tab"][aria-selected="true"]');
      const tab = await focused(page);
      await chord(page, ['Shift'], 'F10');
      await contextMenuFocused(page);
      await page.keyboard.press('Escape');
      await expectFocus(page, tab, "after Escape in the card tab's menu");
    });
  });

  test('keyboard only: the board keys leave the other controls of the window alone, and the board keeps its scroll across a card tab', async () => {
    await withProject(binary, 'Scrolls', async ({ page, board }) => {
      // A board wider than the window, and a first column longer than it.
      const first = [];
      for (let i = 0; i < 24; i++) first.push(await addCard(page, board.id, board.columns[0].id, `Row ${i}`, `<p>Row ${i}.</p>`));
      const wide = [];
      for (let i = 0; i < 9; i++) {
        const state = await ok(page, 'add_column', { board: board.id, name: `Part ${i}`, section: null });
        const column = state.project.boards.find((b) => b.id === board.id).columns.at(-1).id;
        wide.push(await addCard(page, board.id, column, `Far ${i}`, `<p>Far ${i}.</p>`));
      }
      // More cards in the last column, so that the filter of all cards is taller than the window.
      const last = (await ok(page, 'workspace_state')).project.boards.find((b) => b.id === board.id).columns.at(-1).id;
      for (let i = 0; i < 24; i++) await addCard(page, board.id, last, `Late ${i}`, `<p>Late ${i}.</p>`);
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${wide[4]}"]`, { timeout: 30000 });
      const shot = (name) => page.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });
      const highlighted = () => page.evaluate(() => document.querySelector('[data-cell-id][aria-current="true"]')?.getAttribute('data-cell-id') ?? null);
      const tabs = () => page.evaluate(() => [...document.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent.trim()));
      const offsets = () =>
        page.evaluate(() => {
          const element = document.querySelector('[data-board-scroll]');
          return { left: Math.round(element.scrollLeft), top: Math.round(element.scrollTop) };
        });

      // A tile reached with the arrows from the first one holds the highlight.
      await page.focus(`[data-cell-id="${first[0]}"]`);
      await page.keyboard.press('ArrowDown');
      await expectFocus(page, first[1], 'after ArrowDown');
      const before = await tabs();

      // Enter, Space and the arrows on the window's controls are theirs: the card stays closed and
      // the highlight stays.
      await page.focus('button[aria-label="Zoom in"]');
      await page.keyboard.press('Enter');
      await waitFor(async () => (await page.evaluate(() => document.querySelector('[aria-label="Zoom"] span')?.textContent)) === '125%', 'the board zoomed in by Enter', 15000);
      await page.keyboard.press(' ');
      await waitFor(async () => (await page.evaluate(() => document.querySelector('[aria-label="Zoom"] span')?.textContent)) === '150%', 'the board zoomed in by Space', 15000);
      await page.focus('button[aria-label="Reset zoom"]');
      await page.keyboard.press('Enter');
      for (const key of ['ArrowDown', 'ArrowUp', 'ArrowRight', 'Home', 'End']) {
        await page.keyboard.press(key);
        await expectFocus(page, 'Reset zoom', `after ${key} on Reset zoom`);
      }
      assert.deepEqual(await tabs(), before, 'no card opened from the zoom buttons');
      assert.equal(await highlighted(), first[1], 'the highlight stayed on its tile');

      // Every other focusable control the window draws: a key pressed on it leaves the board's
      // highlight and the focus where they were.
      const taken = await page.evaluate(async (cell) => {
        const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done))));
        const controls = [...document.querySelectorAll('a[href], button:not([disabled]), input, select, textarea, [tabindex]')].filter(
          (element) => !element.closest('[data-cell-id], [role="menubar"]') && element.getClientRects().length > 0,
        );
        const wrong = [];
        for (const control of controls) {
          control.focus();
          if (document.activeElement !== control) continue;
          for (const key of ['ArrowDown', 'ArrowRight', 'End']) {
            control.dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true }));
            await frames();
            const now = document.querySelector('[data-cell-id][aria-current="true"]')?.getAttribute('data-cell-id');
            const name = control.getAttribute('aria-label') ?? control.textContent.trim();
            if (now !== cell) wrong.push(`${name} ${key}: the highlight moved to ${now}`);
            if (document.activeElement?.closest('[data-cell-id]')) wrong.push(`${name} ${key}: the board took the focus`);
          }
        }
        return { wrong, count: controls.length };
      }, first[1]);
      assert.ok(taken.count > 10, `the window's controls were found (${taken.count})`);
      assert.deepEqual(taken.wrong, []);

      // A tile far to the right, the board scrolled sideways: opened with Enter and closed with
      // Ctrl+W, or left with Ctrl+Tab and come back to, the board stands where it stood.
      await page.focus(`[data-cell-id="${wide[4]}"]`);
      const sideways = await page.evaluate((cell) => {
        const element = document.querySelector('[data-board-scroll]');
        const tile = document.querySelector(`[data-cell-id="${cell}"]`);
        element.scrollLeft += tile.getBoundingClientRect().left - element.getBoundingClientRect().left - 40;
        return Math.round(element.scrollLeft);
      }, wide[4]);
      assert.ok(sideways > 300, `the board scrolled sideways (${sideways})`);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the card opened from the far tile');
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, wide[4], 'after the far card was closed');
      assert.deepEqual(await offsets(), { left: sideways, top: 0 }, 'the board scrolled as it was after Ctrl+W');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the far card again');
      await chord(page, ['Control'], 'Tab');
      await expectFocus(page, wide[4], 'back on the board by Ctrl+Tab');
      assert.deepEqual(await offsets(), { left: sideways, top: 0 }, 'the board scrolled as it was after Ctrl+Tab');
      await shot('scroll-kept-board');

      // The list, scrolled down: the row opened takes the focus back, and the list its scroll.
      await page.focus('button[aria-label="List"]');
      await page.keyboard.press('Enter');
      await page.waitForSelector('button[data-list-card]', { timeout: 15000 });
      // Scrolled to its end, the row in the middle of the view takes the focus.
      const { down, row } = await page.evaluate(() => {
        const element = document.querySelector('[data-board-scroll]');
        element.scrollTop = element.scrollHeight;
        const box = element.getBoundingClientRect();
        const middle = (box.top + box.bottom) / 2;
        const distance = (button) => Math.abs(button.getBoundingClientRect().top - middle);
        const button = [...document.querySelectorAll('button[data-list-card]')].sort((a, b) => distance(a) - distance(b))[0];
        button.focus({ preventScroll: true });
        return { down: Math.round(element.scrollTop), row: button.closest('tr').getAttribute('data-card-id') };
      });
      assert.ok(down > 100, `the list scrolled down (${down})`);
      const rowFocused = () => page.evaluate((card) => document.activeElement?.closest('tr')?.getAttribute('data-card-id') === card, row);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the card opened from the list');
      await chord(page, ['Control'], 'KeyW');
      await waitFor(rowFocused, 'the row opened focused after Ctrl+W', 15000);
      assert.deepEqual(await offsets(), { left: 0, top: down }, 'the list scrolled as it was');
      await shot('scroll-kept-list');

      // A filter's view, scrolled down as soon as it is drawn: a card opened from it and closed, the
      // view stands as it stood and the tile opened has the focus again.
      await page.focus('nav[aria-label="Project navigation"] a[href="#filter-allCards"]');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-workspace-view="filter"] [data-card-id][tabindex]', { timeout: 15000 });
      const filtered = await page.evaluate(() => {
        const element = document.querySelector('[data-board-scroll]');
        element.scrollTop = element.scrollHeight;
        const box = element.getBoundingClientRect();
        const tile = [...element.querySelectorAll('[data-card-id][tabindex]')].find((t) => t.getBoundingClientRect().top > box.top + 20 && t.getBoundingClientRect().bottom < box.bottom);
        tile.focus({ preventScroll: true });
        return { down: Math.round(element.scrollTop), card: tile.getAttribute('data-card-id') };
      });
      assert.ok(filtered.down > 100, `the filter's view scrolled down (${filtered.down})`);
      // A filter opens its cards in their own windows unless asked: Open in Tab, from the tile's menu.
      await chord(page, ['Shift'], 'F10');
      await contextMenuFocused(page);
      assert.equal(await pressInMenu(page, 'ArrowDown'), 'Open in Tab');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the card opened from the filter');
      await chord(page, ['Control'], 'KeyW');
      await waitFor(() => page.evaluate((card) => document.activeElement?.getAttribute('data-card-id') === card, filtered.card), 'the tile opened focused after Ctrl+W', 15000);
      assert.deepEqual(await offsets(), { left: 0, top: filtered.down }, "the filter's view scrolled as it was");
      await shot('scroll-kept-filter');
    });
  });

  test('keyboard only: PageDown and PageUp through the continuous document keep the focus in the card each scroll makes the edited one', async () => {
    await withProject(binary, 'Pages', async ({ page, board }) => {
      const lines = (n) => Array.from({ length: 14 }, (_, i) => `<p>Card ${n}, line ${i}: the lamps burned low along the quay.</p>`).join('');
      const cards = [];
      for (let i = 0; i < 4; i++) cards.push(await addCard(page, board.id, board.columns[0].id, `Part ${i}`, lines(i)));
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${cards[0]}"]`, { timeout: 30000 });
      await boardStarted(page, cards[0]);
      await tabTo(page, 'Continuous document', true);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened continuous document');
      // The card whose editor is drawn, and the card whose section holds the focus.
      const where = () =>
        page.evaluate(() => {
          const edited = document.querySelector('[data-workspace-view="continuous"] [aria-label="Card body"]')?.closest('section[data-card-id]');
          const active = document.activeElement;
          const holding = active === document.body ? 'the page' : (active?.closest('section[data-card-id]')?.getAttribute('data-card-id') ?? active?.getAttribute('aria-label'));
          const selection = window.getSelection();
          const caret = selection.rangeCount > 0 ? Math.round(selection.getRangeAt(0).getBoundingClientRect().top) : null;
          return { edited: edited?.getAttribute('data-card-id'), holding, at: `${document.querySelector('[data-continuous-scroll]').scrollTop}:${caret}` };
        });
      // Where things stand once the document has come to rest (a key's scroll is smooth, and the
      // edited card changes once the scrolling rests).
      const settled = async () => {
        for (let before = await where(); ; ) {
          await framesDrawn(page);
          await framesDrawn(page);
          const now = await where();
          if (JSON.stringify(now) === JSON.stringify(before)) return now;
          before = now;
        }
      };
      // Each key pressed until neither the document nor the caret moves any more (twice): the
      // focus stays in the edited card, whichever card the scroll made it.
      const walk = async (key) => {
        const seen = [];
        for (let last = null, still = 0; still < 2; ) {
          await page.keyboard.press(key);
          await waitFor(async () => {
            const now = await settled();
            return now.holding === now.edited;
          }, `the focus in the edited card after ${key} (${seen.join(', ')})`, 15000).catch(async (error) => {
            throw new Error(`${error.message}: ${JSON.stringify(await where())}`);
          });
          const now = await settled();
          if (seen.at(-1) !== now.edited) seen.push(now.edited);
          still = now.at === last ? still + 1 : 0;
          last = now.at;
        }
        return seen;
      };
      const down = await walk('PageDown');
      assert.equal(down.at(-1), cards.at(-1), `PageDown reached the last card (${down.join(', ')})`);
      await page.screenshot({ path: join(artifacts, 'keyboard-continuous-page-down.png') });
      // What is typed then is written in that card.
      await page.keyboard.type(' Dawn.');
      await page.waitForFunction((card) => document.querySelector(`section[data-card-id="${card}"] [aria-label="Card body"]`)?.textContent.includes('Dawn.'), { timeout: 15000 }, cards.at(-1));
      const up = await walk('PageUp');
      assert.equal(up.at(-1), cards[0], `PageUp came back to the first card (${up.join(', ')})`);
    });
  });

  test('keyboard only: the arrows move along the settings sections and choices, and the continuous document takes the focus and gives it back', async () => {
    await withProject(binary, 'Arrows', async ({ page, board }) => {
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', '<p>The harbour.</p>');
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      const shot = (name) => page.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });
      const chosen = (role) => page.evaluate((role) => document.querySelector(`[role="dialog"] [role="${role}"][aria-${role === 'radio' ? 'checked' : 'selected'}="true"]`)?.textContent.trim(), role);

      // The continuous document, opened with Enter on its toolbar button, takes the focus into its
      // card; Ctrl+W closes it and the board's tile has the focus again.
      await boardStarted(page, alpha);
      await toPageStart(page);
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Skip to board', 'by the first Tab');
      await page.keyboard.press('Enter');
      await expectFocus(page, alpha, 'after the skip link');
      await tabTo(page, 'Continuous document', true);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened continuous document');
      await shot('continuous-opened');
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, alpha, 'after the continuous document was closed');

      // The settings' sections are one Tab stop, the section shown; the arrows show the next one.
      await chord(page, ['Control'], 'Comma');
      await page.waitForSelector('[role="dialog"][aria-label="Application Settings"]', { timeout: 15000 });
      await expectFocus(page, 'Search settings', 'as the settings open');
      const first = await chosen('tab');
      await page.keyboard.press('Tab');
      await expectFocus(page, first, 'on the section shown');
      await page.keyboard.press('ArrowDown');
      const second = await focused(page);
      assert.notEqual(second, first, 'ArrowDown moves to the next section');
      assert.equal(await chosen('tab'), second, 'and shows it');
      const sections = await page.$$eval('[role="dialog"] [role="tab"]', (tabs) => tabs.map((tab) => tab.textContent.trim()));
      await page.keyboard.press('End');
      await expectFocus(page, sections.at(-1), 'after End');
      await page.keyboard.press('Home');
      await expectFocus(page, sections[0], 'after Home');
      assert.equal(await chosen('tab'), sections[0], 'Home shows the first section');

      // A choice of the section is one Tab stop too: the arrows choose the next value.
      const value = await chosen('radio');
      await tabTo(page, value);
      await page.keyboard.press('ArrowRight');
      const next = await focused(page);
      assert.notEqual(next, value, 'ArrowRight moves to the next choice');
      assert.equal(await chosen('radio'), next, 'and chooses it');
      await shot('settings-choice-arrowed');
      await page.keyboard.press('Tab');
      const after = await page.evaluate(() => document.activeElement?.closest('[role="radiogroup"]') === null || document.activeElement?.getAttribute('aria-checked') === null);
      assert.ok(after, 'Tab leaves the group from its chosen value');
      await page.keyboard.press('Escape');
      await expectFocus(page, alpha, 'after the settings closed');
    });
  });

  test('keyboard only: a card’s fields of each kind, a comment, Find in Project and Replace in Project, and the history window’s comparison', async () => {
    await withProject(binary, 'Finds', async ({ app, page, board }) => {
      for (const [label, type] of [['Mood', 'text'], ['Lamp lit', 'flag'], ['Tags', 'list']]) await ok(page, 'create_project_field', { label, kind: { type } });
      const alpha = await addCard(page, board.id, board.columns[0].id, 'Alpha', 'The harbour is quiet.');
      const beta = await addCard(page, board.id, board.columns[0].id, 'Beta', ['The harbour lamps.', ...Array.from({ length: 120 }, (_, i) => `Line ${i}: the lamps.`)].join('\n\n'));
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${alpha}"]`, { timeout: 30000 });
      const shot = (name, on = page) => on.screenshot({ path: join(artifacts, `keyboard-${name}.png`) });
      const reachable = async (on, step) => assert.deepEqual(await scrolledOutOfKeysReach(on), [], `every box that scrolls is in the keys' reach ${step}`);
      await boardStarted(page, alpha);

      // The card's Fields panel from its toggle; each kind of field written with keys, and
      // Escape in the panel closes it and gives the focus back to the toggle.
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the opened card');
      await tabTo(page, 'Fields', true);
      await page.keyboard.press('Enter');
      await page.waitForSelector('aside[aria-label="Fields"]', { timeout: 15000 });
      await expectFocus(page, 'Fields', 'after the panel opened');
      await tabTo(page, 'Mood');
      await page.keyboard.type('Calm');
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Lamp lit', 'on the flag');
      assert.ok(await ringShown(page), 'the flag shows its ring');
      await page.keyboard.press(' ');
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Tags', 'on the list');
      await page.keyboard.type('sea, night');
      await reachable(page, 'in the Fields panel');
      await shot('fields-written');
      await page.keyboard.press('Escape');
      await expectFocus(page, 'Fields', 'after Escape in the panel');
      assert.ok(await ringShown(page), 'the toggle shows its ring again');
      // The card's values by the fields' labels.
      const values = async () => {
        const { project } = await ok(page, 'workspace_state');
        const fields = project.cards.find((c) => c.id === alpha)?.fields ?? {};
        return JSON.stringify(Object.fromEntries(project.fields.map((field) => [field.label, fields[field.key]])));
      };
      const written = JSON.stringify({ Mood: 'Calm', 'Lamp lit': true, Tags: ['sea', 'night'] });
      await waitFor(async () => (await values()) === written, 'the three fields saved', 15000).catch(async (error) => {
        throw new Error(`${error.message}: ${await values()}`);
      });

      // A comment on the first word: its note written and Done; the comment
      // then holds the focus, Enter on Edit opens it again, and Escape closes the panel.
      await tabTo(page, 'Card body');
      await page.keyboard.press('Home');
      for (let i = 0; i < 3; i++) await chord(page, ['Shift'], 'ArrowRight');
      // From the text's own menu, which asks the editor what it can do as it opens.
      await chord(page, ['Shift'], 'F10');
      await contextMenuFocused(page);
      const passed = new Set();
      for (let row = await page.evaluate(() => document.activeElement.textContent.trim()); row !== 'Add comment'; row = await pressInMenu(page, 'ArrowDown')) {
        assert.ok(!passed.has(row), `Add comment is in the text's menu: ${[...passed].join(', ')}`);
        passed.add(row);
      }
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Comment note', 'as the comment is added');
      await page.keyboard.type('Which harbour?');
      await tabTo(page, 'Done');
      await page.keyboard.press('Enter');
      await waitFor(() => page.evaluate(() => !!document.activeElement?.closest('[aria-label="Comments"] li') && document.activeElement.textContent.includes('Which harbour?')), 'the comment written focused after Done', 15000);
      assert.ok(await ringShown(page), 'the comment shows its ring');
      await page.keyboard.press('Tab');
      await expectFocus(page, 'Edit', 'on the comment’s Edit');
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Comment note', 'in the comment opened again');
      await page.keyboard.press('Escape');
      await waitFor(() => page.evaluate(() => !!document.activeElement?.closest('[aria-label="Comments"] li')), 'the comment focused after Escape in its note', 15000);
      await page.keyboard.press('Escape');
      await expectFocus(page, 'Card body', 'after Escape in the references');
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, alpha, 'after the card was closed');

      // Find in Project: the matches listed, walked with the arrows, and the one chosen opens its
      // card with the match selected.
      // Opened from the Project menu, the query typed (and what replaces it) and Enter: the matches listed.
      const search = async (item, replacement) => {
        await menuByKeys(page, 'Project', item);
        await expectFocus(page, 'Find', `as ${item} opens`);
        await page.keyboard.type('harbour');
        if (replacement) {
          await page.keyboard.press('Tab');
          await expectFocus(page, 'Replace with', 'after Tab from Find');
          await page.keyboard.type(replacement);
        }
        await page.keyboard.press('Enter');
        await page.waitForSelector('[data-find-match]', { timeout: 15000 });
      };
      await search('Find in Project');
      await expectFocus(page, 'Find', 'after the search');
      await tabToMatching(page, '[data-find-index="0"] button');
      assert.ok(await ringShown(page), 'the first match shows its ring');
      await page.keyboard.press('ArrowDown');
      await waitFor(() => page.evaluate(() => !!document.activeElement?.closest('[data-find-index="1"]')), 'the second match focused by ArrowDown', 15000);
      await page.keyboard.press('ArrowUp');
      await waitFor(() => page.evaluate(() => !!document.activeElement?.closest('[data-find-index="0"]')), 'the first match focused by ArrowUp', 15000);
      await reachable(page, 'in Find in Project');
      await shot('find-in-project');
      const opened = await page.evaluate(() => document.activeElement.getAttribute('data-find-match').split(':')[0]);
      await page.keyboard.press('Enter');
      await expectFocus(page, 'Card body', 'in the card of the match');
      await waitFor(() => page.evaluate(() => window.getSelection().toString().toLowerCase() === 'harbour'), 'the match selected in its card', 15000);
      await chord(page, ['Control'], 'KeyW');
      await expectFocus(page, opened, 'after the match’s card was closed');

      // Replace in Project: Replace again and again from the keys, the focus kept on it when no
      // match is left; Escape gives the focus back to the board.
      await search('Replace in Project', 'bay');
      const count = await page.$$eval('[data-find-match]', (rows) => rows.length);
      await tabTo(page, 'Replace');
      for (let left = count; left > 0; left--) {
        await page.keyboard.press('Enter');
        await waitFor(async () => (await page.$$eval('[data-find-match]', (rows) => rows.length)) === left - 1, `${left - 1} matches left`, 15000);
        await expectFocus(page, 'Replace', `with ${left - 1} matches left`);
      }
      const bodies = (await ok(page, 'workspace_state')).project.cards.filter((c) => c.id === alpha || c.id === beta).map((c) => c.bodyExcerpt);
      assert.ok(bodies.every((body) => body.includes('bay') && !body.includes('harbour')), `the matches replaced: ${JSON.stringify(bodies)}`);
      await shot('replaced');
      await page.keyboard.press('Escape');
      await waitFor(() => page.evaluate(() => !!document.activeElement?.matches('[data-cell-id]')), 'a tile focused after Escape in Replace in Project', 15000);

      // The history window: an entry chosen from the timeline, compared with the present; the row
      // of the card added since shows its changes, a box reached with Tab and scrolled with the keys.
      await menuByKeys(page, 'View', 'Project History');
      const history = await appPage(app.browser, '?projectHistory');
      await history.waitForSelector('[aria-label="Timeline"] [role="option"]', { timeout: 30000 });
      await expectFocus(history, 'Search history', 'as the history window opens');
      await tabToMatching(history, '[aria-label="Timeline"] [role="option"]');
      await history.keyboard.press('End');
      await waitFor(() => history.evaluate(() => document.activeElement === [...document.querySelectorAll('[aria-label="Timeline"] [role="option"]')].at(-1)), 'the oldest entry focused by End', 15000);
      await history.keyboard.press('Enter');
      await expectFocus(history, 'Back', 'in the entry opened');
      await tabTo(history, 'Compare', true);
      await history.keyboard.press('Enter');
      await history.waitForSelector('[role="dialog"][aria-label="Compare"] [aria-label="Folder diff"] li[role="button"]', { timeout: 15000 });
      await expectFocus(history, 'Compare to', 'as the comparison opens');
      // Both cards were added since: Enter on each row in turn until the long card's changes show.
      const rows = '[aria-label="Folder diff"] li[role="button"]';
      const changes = () => history.evaluate(() => document.querySelector('[aria-label="Changes"]')?.textContent ?? '');
      await tabToMatching(history, rows);
      assert.ok(await ringShown(history), 'the row shows its ring');
      for (let row = 0; ; row++) {
        const before = await changes();
        await history.keyboard.press('Enter');
        await waitFor(async () => { const now = await changes(); return now !== before && now !== ''; }, `the changes of row ${row}`, 15000).catch(() => {});
        if ((await changes()).includes('Line 119')) break;
        assert.ok(row < 1, 'one of the rows shows the long card’s changes');
        await history.keyboard.press('Tab');
        assert.ok(await history.evaluate((rows) => !!document.activeElement?.matches(rows), rows), 'Tab goes to the next row');
      }
      await reachable(history, 'in the comparison');
      await tabToMatching(history, '[aria-label="Changes"]');
      assert.ok(await ringShown(history), 'the changes show they have the focus');
      const top = () => history.evaluate(() => document.querySelector('[aria-label="Changes"]').scrollTop);
      await history.keyboard.press('PageDown');
      await waitFor(async () => (await top()) > 0, 'the changes scrolled by PageDown', 15000);
      await history.keyboard.press('End');
      await waitFor(() => history.evaluate(() => {
        const box = document.querySelector('[aria-label="Changes"]');
        return box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
      }), 'the changes scrolled to their end by End', 15000);
      await shot('history-changes', history);
      await history.keyboard.press('Escape');
      await expectFocus(history, 'Compare', 'after Escape in the comparison');
      assert.ok(await ringShown(history), 'Compare shows its ring again');
    });
  });
}
