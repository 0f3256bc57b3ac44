// The title bar in the real application: the command palette on Ctrl+K, a shortcut override
// from "shortcuts.json" in both the binding and the menus, Ctrl+Z in the shell and in the card
// editor, and the frameless window moved, maximised and closed by its own title bar.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, displayOf, launchNorvi, menuTrigger, ok, openMenuItem, skipFirstRun, openProjectOnFirstBoard as openProject, waitFor, xPointer as pointer } from './harness.mjs';

/** The folder of the user's application data, found by the preferences the program writes there. */
function appDataFolder(app) {
  const search = (dir, depth) => {
    if (depth > 4 || !existsSync(dir)) return null;
    if (existsSync(join(dir, 'preferences.json')) || existsSync(join(dir, 'logs'))) return dir;
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (!entry.isDirectory()) continue;
      const found = search(join(dir, entry.name), depth + 1);
      if (found) return found;
    }
    return null;
  };
  return search(app.dirs.XDG_DATA_HOME, 0);
}


const itemText = (item) => item.evaluate((e) => e.textContent);

export function register(test, { binary, artifacts }) {
  test('Ctrl+K opens the palette, "> settings" lists its commands and Enter runs one; the menus show', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-menus-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await openProject(page, parent);
      await page.mouse.click(600, 400);
      await page.keyboard.down('Control');
      await page.keyboard.press('k');
      await page.keyboard.up('Control');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search');
      await page.keyboard.type('> settings');
      const list = await page.waitForSelector('[role="listbox"][aria-label="Commands"]');
      const options = await list.$$eval('[role="option"]', (all) => all.map((o) => o.textContent));
      assert.deepEqual(options, ['Application Settings', 'Project Settings', 'Board Settings']);
      await page.screenshot({ path: join(artifacts, 'palette-commands.png') });
      await page.keyboard.press('Enter');
      await page.waitForSelector('[role="dialog"][aria-label="Application Settings"]');
      assert.equal(await page.$('[role="listbox"]'), null);
      await page.keyboard.press('Escape');
      await waitFor(async () => (await page.$('[role="dialog"][aria-label="Application Settings"]')) === null, 'settings to close', 5000);

      const split = await openMenuItem(page, 'Edit', 'Split Card');
      assert.match(await itemText(split), /Split Card.*Ctrl\+Shift\+\./);
      await page.screenshot({ path: join(artifacts, 'menu-edit.png') });
      await page.keyboard.press('Escape');
      await waitFor(async () => (await page.$('[data-app-menu]')) === null, 'the menu to close on Escape', 5000);
      const history = await openMenuItem(page, 'View', 'Project History');
      await page.screenshot({ path: join(artifacts, 'menu-view.png') });
      assert.equal(await history.evaluate((e) => e.disabled), false);
      await (await menuTrigger(page, 'Format')).hover();
      await page.waitForSelector('[data-app-menu][aria-label="Format"]');
      const text = await page.waitForSelector('[data-app-menu][aria-label="Format"] ::-p-aria([name="Text"][role="menuitem"])');
      await text.hover();
      await page.waitForSelector('[data-app-menu][aria-label="Text"]');
      await page.screenshot({ path: join(artifacts, 'menu-format.png') });
      await page.mouse.click(640, 600);
      await waitFor(async () => (await page.$('[data-app-menu]')) === null, 'the menu to close on a click outside', 5000);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('an override in shortcuts.json changes the binding and the accelerator the menu shows', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-overrides-'));
    try {
      let page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      await skipFirstRun(page);
      const folder = await waitFor(() => appDataFolder(app), 'the application-data folder', 10000);
      mkdirSync(folder, { recursive: true });
      writeFileSync(
        join(folder, 'shortcuts.json'),
        JSON.stringify({ 'file.application-settings': 'Ctrl+Shift+P', 'edit.undo': 'F5', 'no.such': 'Ctrl+J' }),
      );
      await page.reload();
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      const item = await openMenuItem(page, 'File', 'Application Settings');
      await waitFor(async () => /Ctrl\+Shift\+P/.test(await itemText(item)), 'the overridden accelerator', 10000);
      await page.keyboard.press('Escape');
      const undo = await openMenuItem(page, 'Edit', 'Undo');
      assert.match(await itemText(undo), /Ctrl\+Z/);
      await page.keyboard.press('Escape');
      await page.mouse.click(640, 500);
      await page.keyboard.down('Control');
      await page.keyboard.press('Comma');
      await page.keyboard.up('Control');
      await new Promise((r) => setTimeout(r, 400));
      assert.equal(await page.$('[role="dialog"][aria-label="Application Settings"]'), null);
      await page.keyboard.down('Control');
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyP');
      await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      await page.waitForSelector('[role="dialog"][aria-label="Application Settings"]', { timeout: 5000 });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('Ctrl+Z in the shell undoes a board change; in the editor it undoes the typing only', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-undo-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { board } = await openProject(page, parent);
      const column = board.columns[0].id;
      await ok(page, 'create_card', { board: board.id, column, title: 'Harbour' });
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      const titles = async () => (await ok(page, 'workspace_state')).project.cards.map((c) => c.title);
      assert.deepEqual(await titles(), ['Harbour']);
      await page.mouse.click(900, 500);
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      await waitFor(async () => (await titles()).length === 0, 'the board change to be undone', 10000);
      await page.keyboard.down('Control');
      await page.keyboard.press('y');
      await page.keyboard.up('Control');
      await waitFor(async () => (await titles()).length === 1, 'the board change to be redone', 10000);

      const card = (await ok(page, 'workspace_state')).project.cards[0].id;
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: card } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const body = await page.waitForSelector(`[data-card-editor="${card}"] .ProseMirror`, { timeout: 30000 });
      await body.click();
      await page.keyboard.type('Gulls');
      // The editor keeps its own history of the typing once it has taken the text in.
      const kept = async () => (await ok(page, 'workspace_state')).project.cards[0].bodyExcerpt ?? '';
      await waitFor(async () => (await kept()).includes('Gulls'), 'the draft to be kept', 10000);
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      await waitFor(async () => !(await body.evaluate((e) => e.innerText)).includes('Gulls'), 'the typing to be undone', 5000);
      await new Promise((r) => setTimeout(r, 1500));
      assert.deepEqual(await titles(), ['Harbour']);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('the title bar moves, maximises and closes the frameless window', async () => {
    const app = await launchNorvi(binary);
    try {
      const page = await appPage(app.browser);
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      const shell = (op) => page.evaluate((o) => window.__norvi.shellOp(o, {}), op);
      await skipFirstRun(page);
      const before = await shell('plugin:window|outer_position');
      const display = await waitFor(() => displayOf(app), 'the display of the program', 10000);
      const box = await (await page.$('[data-window-title]')).boundingBox();
      const x = Math.round(before.x + box.x + box.width / 2);
      const y = Math.round(before.y + box.y + box.height / 2);
      pointer(display, 'mousemove', x, y);
      await new Promise((r) => setTimeout(r, 300));
      pointer(display, 'mousedown', 1);
      await new Promise((r) => setTimeout(r, 300));
      for (let step = 1; step <= 8; step++) {
        pointer(display, 'mousemove', x + step * 15, y + step * 8);
        await new Promise((r) => setTimeout(r, 50));
      }
      pointer(display, 'mouseup', 1);
      await waitFor(async () => {
        const after = await shell('plugin:window|outer_position');
        return after.x === before.x + 120 && after.y === before.y + 64;
      }, 'the window to follow the pointer', 10000);

      await (await page.$('header [aria-label="Maximize"]')).click();
      await waitFor(() => shell('plugin:window|is_maximized'), 'the window to maximise', 10000);
      await (await page.$('header [aria-label="Maximize"]')).click();
      await waitFor(async () => !(await shell('plugin:window|is_maximized')), 'the window to restore', 10000);

      // The window goes away under the click, so the click is a real one of the X server.
      const close = await (await page.$('header [aria-label="Close"]')).boundingBox();
      const at = await shell('plugin:window|outer_position');
      pointer(display, 'mousemove', Math.round(at.x + close.x + close.width / 2), Math.round(at.y + close.y + close.height / 2));
      await new Promise((r) => setTimeout(r, 200));
      try {
        pointer(display, 'click', 1);
      } catch {
        // The X server may end with the program before the click's own answer arrives.
      }
      await waitFor(() => app.exited() !== null, 'the program to end with its last window', 15000);
    } finally {
      await app.stop();
    }
  });
}
