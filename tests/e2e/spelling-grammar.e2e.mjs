// Spelling and grammar in the real application: a misspelled word typed into a card gets its
// wavy line, the "Spelling and Grammar" dialog lists it, learning it writes the project's
// spelling list and takes the line away; "Highlight Grammar" colours a Story card's words and
// the settings dialog turns a category off.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, menuTrigger, ok, skipFirstRun, waitFor } from './harness.mjs';

const dialog = (page, name) => page.waitForSelector(`[role="dialog"][aria-label="${name}"]`, { timeout: 10000 });
const gone = (page, name) => waitFor(async () => (await page.$(`[role="dialog"][aria-label="${name}"]`)) === null, `"${name}" to close`, 10000);
const readJson = (path) => {
  try {
    return JSON.parse(readFileSync(path, 'utf8'));
  } catch {
    return null;
  }
};

/** Chooses an item of a submenu of a title-bar menu, with the mouse. */
async function chooseInSubmenu(page, menu, submenu, item) {
  await (await menuTrigger(page, menu)).click();
  const opener = await page.waitForSelector(`[data-app-menu][aria-label="${menu}"] ::-p-aria([name="${submenu}"][role="menuitem"])`);
  await opener.click();
  const entry = await page.waitForSelector(`::-p-aria([name="${item}"][role="menuitem"])`, { timeout: 10000 });
  await entry.click();
}

/** A project whose Story board holds one card, shown as the board's active tab. */
async function storyCard(page, parent, body) {
  const created = await ok(page, 'create_project', { parent, name: 'Aids', template: null });
  const board = created.project.boards[0];
  const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Dock' });
  const card = state.project.cards.find((c) => c.title === 'Dock').id;
  await ok(page, 'update_card', { card, title: 'Dock', body, fields: {} });
  await ok(page, 'set_board_sessions', {
    sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: card } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
  });
  await page.reload();
  await page.waitForSelector(`[data-card-editor="${card}"] .ProseMirror`, { timeout: 30000 });
  return { root: join(parent, 'Aids'), board, card };
}

/** Runs a test body against a fresh application with a temporary parent folder for its project. */
async function withApp(binary, body) {
  const app = await launchNorvi(binary);
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-aids-'));
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await skipFirstRun(page);
    await body(page, parent);
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    rmSync(parent, { recursive: true, force: true });
  }
}

const underlined = (page, card) =>
  page.$$eval(`[data-card-editor="${card}"] .ProseMirror .spelling-underline`, (list) => list.map((e) => e.textContent));

export function register(test, { binary, artifacts }) {
  test('a misspelled word is underlined, listed by the Spelling and Grammar dialog and learned into the project list', () =>
    withApp(binary, async (page, parent) => {
      // The program's own name and the tag of a typed comment are no misspelled words.
      const { root, board, card } = await storyCard(page, parent, 'The boat left the dock. Norvi [todo: check the tide] kept watch.');
      assert.equal(board.role, 'story');

      // Real key presses at the end of the text.
      await page.click(`[data-card-editor="${card}"] .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' A zorblax waited.');
      await waitFor(async () => (await underlined(page, card)).includes('zorblax'), 'the line under the misspelled word', 60000);
      assert.deepEqual(await underlined(page, card), ['zorblax']);
      const article = await page.$$eval(`[data-card-editor="${card}"] .mechanics-underline`, (list) => list.map((e) => e.textContent));
      assert.deepEqual(article, []);
      await page.screenshot({ path: join(artifacts, 'spelling-marks.png') });

      // The dialog lists the word of the body.
      await chooseInSubmenu(page, 'Tools', 'Spelling and Grammar', 'Check Spelling and Grammar…');
      const box = await dialog(page, 'Spelling and Grammar');
      await waitFor(
        async () => (await box.$$eval('[data-spelling-issue]', (list) => list.map((e) => e.textContent))).some((t) => t.includes('Body — Unknown word "zorblax"')),
        'the issue in the dialog',
        30000,
      );
      await page.screenshot({ path: join(artifacts, 'spelling-dialog.png') });

      // Learning the word in the Dictionary section writes it to the project's spelling list.
      await (await box.waitForSelector('::-p-aria([name="Dictionary"][role="tab"])')).click();
      await (await box.waitForSelector('input[aria-label="Learn a word"]')).click();
      await page.keyboard.type('zorblax');
      await (await box.waitForSelector('::-p-aria([name="Learn word"][role="button"])')).click();
      const listFile = join(root, '.norvi', 'spelling.json');
      await waitFor(() => readJson(listFile)?.learnedWords?.includes('zorblax'), 'the learned word on disk', 15000);
      await box.waitForSelector('section[aria-label="Project dictionary"] ::-p-text(zorblax)');
      await page.screenshot({ path: join(artifacts, 'spelling-dictionary.png') });
      await (await box.waitForSelector('::-p-aria([name="Check"][role="tab"])')).click();
      await waitFor(
        async () => (await box.$$eval('[data-spelling-issue]', (list) => list.map((e) => e.textContent))).every((t) => !t.includes('zorblax')),
        'the issue to leave the dialog',
        15000,
      );

      // Closed again: the line under the word is gone too.
      await page.keyboard.press('Escape');
      await gone(page, 'Spelling and Grammar');
      await waitFor(async () => (await underlined(page, card)).length === 0, 'the line to go', 15000);
    }));

  test('Highlight Grammar colours a Story card and the settings dialog turns a category off', () =>
    withApp(binary, async (page, parent) => {
      const { root, card } = await storyCard(page, parent, 'The old sailor mended the torn net slowly.\n\n"We sail at dawn," she said.');
      const categories = () =>
        page.$$eval(`[data-card-editor="${card}"] .ProseMirror .grammar-highlight`, (list) => list.map((e) => e.getAttribute('data-grammar-category')));
      assert.deepEqual(await categories(), []);

      await chooseInSubmenu(page, 'View', 'Grammar', 'Highlight Grammar');
      await waitFor(async () => (await categories()).includes('nouns'), 'the grammar colours', 60000);
      const stored = join(root, '.norvi', 'grammar-highlighting.json');
      assert.equal(readJson(stored)?.enabled, true);
      await page.waitForSelector('[data-grammar-status="highlighted"]', { timeout: 10000 });
      const shown = await categories();
      for (const category of ['nouns', 'verbs', 'determiners', 'adjectives']) assert.ok(shown.includes(category), `${category} in ${shown}`);
      // Drawn in its category's colour.
      const colour = await page.$eval(`[data-card-editor="${card}"] .ProseMirror .grammar-highlight`, (e) => getComputedStyle(e).backgroundColor);
      assert.notEqual(colour, 'rgba(0, 0, 0, 0)');
      await page.screenshot({ path: join(artifacts, 'grammar-highlighting.png') });

      // The status "Highlighted" opens the legend of the colours, each with its name.
      await (await page.waitForSelector('[data-grammar-status="highlighted"]')).click();
      const colours = await page.waitForSelector('::-p-aria([name="Grammar colours"][role="dialog"])');
      assert.match(await colours.evaluate((e) => e.innerText), /Adjectives[\s\S]*Nouns[\s\S]*Dialogue/);
      await page.screenshot({ path: join(artifacts, 'grammar-colours.png') });
      await page.keyboard.press('Escape');
      await waitFor(async () => (await page.$('[role="dialog"][aria-label="Grammar colours"]')) === null, 'the legend to close', 10000);

      // The settings dialog: turning nouns off stores it and takes their colour away.
      await chooseInSubmenu(page, 'View', 'Grammar', 'Grammar highlighting settings…');
      const box = await dialog(page, 'Grammar highlighting settings');
      // Its legend says what the underlines and the colours over the text mean.
      const legend = await box.waitForSelector('::-p-aria([name="What the marks mean"])');
      assert.match(await legend.evaluate((e) => e.innerText), /Red wavy underline[\s\S]*Amber wavy underline[\s\S]*Coloured background/);
      await page.screenshot({ path: join(artifacts, 'grammar-settings.png') });
      await (await box.waitForSelector('::-p-aria([name="Nouns"][role="checkbox"])')).click();
      await waitFor(() => readJson(stored)?.categories?.nouns === false, 'nouns off on disk', 10000);
      await (await box.waitForSelector('::-p-aria([name="Close"][role="button"])')).click();
      await gone(page, 'Grammar highlighting settings');
      await waitFor(async () => !(await categories()).includes('nouns') && (await categories()).length > 0, 'the nouns to lose their colour', 30000);

      // Turned off, every colour goes at once.
      await chooseInSubmenu(page, 'View', 'Grammar', 'Highlight Grammar');
      await waitFor(async () => (await categories()).length === 0, 'the colours to go', 10000);
      assert.equal(readJson(stored)?.enabled, false);
    }));
}
