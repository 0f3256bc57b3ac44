// The Format menu and the formatting shortcuts in the real application: items clicked in the
// menu and its submenus, and Ctrl+U, Ctrl+Shift+8 and Ctrl+L pressed in a card, each reach the
// card's file on disk; a table from the grid, a rule, clearing and an image from the system's
// file dialog; pictures of the Format menu in the light and the dark appearance.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, menuTrigger, ok, launchNorvi, waitFor, updatePreferences } from './harness.mjs';

/** The body of the card file that carries the id (after its front matter), or null. */
function cardBodyOnDisk(root, id) {
  for (const name of readdirSync(join(root, 'cards'))) {
    const text = readFileSync(join(root, 'cards', name), 'utf8');
    if (text.includes(id)) return text.replace(/^---\n[\s\S]*?\n---\n?/, '');
  }
  return null;
}

/** Opens the Format menu, walks into its submenus by hovering and clicks the last item of the path. */
async function formatItem(page, ...path) {
  await (await menuTrigger(page, 'Format')).click();
  let menu = 'Format';
  for (const label of path.slice(0, -1)) {
    const trigger = await page.waitForSelector(`[data-app-menu][aria-label="${menu}"] ::-p-aria([name="${label}"][role="menuitem"])`);
    await trigger.hover();
    await page.waitForSelector(`[data-app-menu][aria-label="${label}"]`);
    menu = label;
  }
  const last = path[path.length - 1];
  const item = await page.waitForSelector(`[data-app-menu][aria-label="${menu}"] ::-p-aria([name="${last}"][role="menuitem"])`);
  assert.equal(await item.evaluate((e) => e.disabled || e.getAttribute('aria-disabled') === 'true'), false, `${path.join(' > ')} is enabled`);
  await item.click();
  await waitFor(async () => (await page.$('[data-app-menu]')) === null, 'the menu to close', 5000);
}

export function register(test, { binary, artifacts }) {
  test('every kind of Format item and the formatting shortcuts change the card file as they say', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-format-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await updatePreferences(page, { appearance: 'light', firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true });
      const created = await ok(page, 'create_project', { parent, name: 'Formats', template: null });
      const board = created.project.boards[0];
      const root = join(parent, 'Formats');
      const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Lamp' });
      const id = state.project.cards.find((card) => card.title === 'Lamp').id;
      const lines = ['Alpha line', 'Beta line', 'Gamma line', 'Delta line', 'Epsilon line', 'Zeta line'];
      await ok(page, 'update_card', { card: id, title: 'Lamp', body: lines.join('\n\n'), fields: {} });
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board.id]: { openCardIds: [id], activeTab: id } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const body = `[data-card-editor="${id}"] .ProseMirror`;
      await page.waitForSelector(body, { timeout: 30000 });

      /** Clicks into the line holding the text and selects the whole line with the keyboard. */
      const selectLine = async (text) => {
        await (await page.waitForSelector(`${body} ::-p-text(${text})`)).click();
        await page.keyboard.press('End');
        await page.keyboard.down('Shift');
        await page.keyboard.press('Home');
        await page.keyboard.up('Shift');
      };
      const onDisk = (what, test) => waitFor(() => test(cardBodyOnDisk(root, id) ?? ''), what, 15000);

      await selectLine('Alpha line');
      await formatItem(page, 'Text', 'Underline');
      await onDisk('the underline from the menu', (file) => file.includes('<u>Alpha line</u>'));

      await selectLine('Beta line');
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyU');
      await page.keyboard.up('Control');
      await onDisk('the underline from Ctrl+U', (file) => file.includes('<u>Beta line</u>'));

      await selectLine('Gamma line');
      await page.keyboard.down('Control');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Digit8');
      await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      await onDisk('the bulleted list from Ctrl+Shift+8', (file) => /^\*\s+Gamma line$/m.test(file));

      await selectLine('Delta line');
      await formatItem(page, 'Styles', 'Heading 2');
      await onDisk('the heading from the Styles submenu', (file) => /^## Delta line$/m.test(file));

      await selectLine('Alpha line');
      await formatItem(page, 'Text', 'Strikethrough');
      await onDisk('the strike-through', (file) => file.includes('<s><u>Alpha line</u></s>') || file.includes('<u><s>Alpha line</s></u>'));

      await selectLine('Epsilon line');
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyL');
      await page.keyboard.up('Control');
      const address = await page.waitForSelector('form[aria-label="Link"] input[aria-label="Link address"]');
      assert.equal(await address.evaluate((e) => e === document.activeElement), true, 'the link bar takes the focus');
      await page.keyboard.type('https://example.org/lamp');
      await page.screenshot({ path: join(artifacts, 'format-menu-link-bar.png') });
      await page.keyboard.press('Enter');
      await onDisk('the link from Ctrl+L', (file) => file.includes('[Epsilon line](https://example.org/lamp)'));
      await page.screenshot({ path: join(artifacts, 'format-menu-results.png') });

      // Remove Link is greyed out away from a link and takes the link off where there is one.
      await selectLine('Zeta line');
      await (await menuTrigger(page, 'Format')).click();
      const remove = await page.waitForSelector('[data-app-menu][aria-label="Format"] ::-p-aria([name="Remove Link"][role="menuitem"])');
      assert.equal(await remove.evaluate((e) => e.disabled || e.getAttribute('aria-disabled') === 'true'), true, 'Remove Link is disabled off a link');
      await page.keyboard.press('Escape');
      await waitFor(async () => (await page.$('[data-app-menu]')) === null, 'the menu to close', 5000);

      await selectLine('Alpha line');
      await formatItem(page, 'Clear Formatting');
      await onDisk('the line cleared of its marks', (file) => /^Alpha line$/m.test(file));

      // A rule and a 2×3 table after the last line.
      await (await page.waitForSelector(`${body} ::-p-text(Zeta line)`)).click();
      await page.keyboard.press('End');
      await formatItem(page, 'Horizontal Rule');
      await onDisk('the horizontal rule', (file) => /Zeta line\n\n\* \* \*/.test(file));
      await (await menuTrigger(page, 'Format')).click();
      await (await page.waitForSelector('[data-app-menu][aria-label="Format"] ::-p-aria([name="Tables"][role="menuitem"])')).hover();
      await (await page.waitForSelector('[data-app-menu][aria-label="Tables"] [aria-label="Insert 2×3 table"]')).click();
      await onDisk('the table', (file) => file.includes('| --- | --- | --- |'));
      await formatItem(page, 'Tables', 'Add row');
      await onDisk('the added row', (file) => (file.match(/^\|.*\|$/gm) ?? []).length === 4);

      // An image from the system's file dialog goes into the attachments and into the text.
      const picture = join(parent, 'lighthouse.png');
      writeFileSync(picture, Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
      answerDialogs(app, [picture]);
      await (await page.waitForSelector(`${body} ::-p-text(Beta line)`)).click();
      await formatItem(page, 'Insert Image into Document…');
      await onDisk('the image in the text', (file) => file.includes('](attachments/lighthouse.png)'));
      assert.ok(readdirSync(join(root, 'attachments')).includes('lighthouse.png'), 'the picture is in the attachments');

      // Pictures of the Format menu with its Styles submenu, light and dark.
      for (const appearance of ['light', 'dark']) {
        const now = await ok(page, 'get_app_preferences');
        await ok(page, 'set_app_preferences', { preferences: { ...now, appearance } });
        await page.reload();
        await page.waitForSelector(body, { timeout: 30000 });
        await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, {}, appearance);
        await (await page.waitForSelector(`${body} ::-p-text(Delta line)`)).click();
        await (await menuTrigger(page, 'Format')).click();
        await (await page.waitForSelector('[data-app-menu][aria-label="Format"] ::-p-aria([name="Styles"][role="menuitem"])')).hover();
        await page.waitForSelector('[data-app-menu][aria-label="Styles"]');
        await page.screenshot({ path: join(artifacts, `format-menu-${appearance}.png`) });
        await page.keyboard.press('Escape');
        await page.keyboard.press('Escape');
      }
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
