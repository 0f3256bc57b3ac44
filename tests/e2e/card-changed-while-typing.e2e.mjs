// A card whose file changes on disk (a synced folder, another editor) while the author is typing
// in it in the main window: the change reaches the window when another window saves, and the
// author's words stay in the editor and in the file, the version from outside in the history.
// Where the author's own save reads the change in and the two touched different parts of the
// card, both are in the file and the editor shows the other one.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, ok, launchNorvi, waitFor } from './harness.mjs';

const cardFileName = (root, id) => readdirSync(join(root, 'cards')).find((file) => readFileSync(join(root, 'cards', file), 'utf8').includes(id));

// A project in a temporary folder with the cards [title, body], the first open in a tab of the
// main window: its folder, the cards' ids by title and the editor's selector.
async function projectWithCards(page, parent, name, cards) {
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const created = await ok(page, 'create_project', { parent, name, template: null });
  const board = created.project.boards[0];
  const ids = {};
  for (const [title, body] of cards) {
    const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title });
    ids[title] = state.project.cards.find((card) => card.title === title).id;
    await ok(page, 'update_card', { card: ids[title], title, body, fields: {} });
  }
  const first = ids[cards[0][0]];
  await ok(page, 'set_board_sessions', {
    sessions: { sessions: { [board.id]: { openCardIds: [first], activeTab: first } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
  });
  await page.reload();
  const editor = `[data-card-editor="${first}"]`;
  await page.waitForSelector(`${editor} .ProseMirror p`, { timeout: 30000 });
  return { root: join(parent, name), ids, editor };
}

export function register(test, { binary, artifacts }) {
  test('a card changed on disk while the author types in it keeps the words typed; the version from outside is in the history', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-typing-'));
    try {
      const page = await appPage(app.browser);
      const { root, ids, editor: harbour } = await projectWithCards(page, parent, 'Typing', [['Harbour', 'The boat came in.'], ['Market', 'The stalls opened.']]);
      await ok(page, 'open_or_focus_card_window', { card: ids.Market, geometry: null, originBoard: null, originFilter: null });
      const market = await appPage(app.browser, `?cardWindow=${ids.Market}`);
      await market.waitForSelector(`[data-card-editor="${ids.Market}"] .ProseMirror p`, { timeout: 30000 });

      await page.bringToFront();
      await page.click(`${harbour} .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' The keeper waved.');
      // Another machine's version arrives in the synced folder, and the card window saves its
      // card: the main window reads the project again.
      const file = join(root, 'cards', cardFileName(root, ids.Harbour));
      writeFileSync(file, readFileSync(file, 'utf8').replace('The boat came in.', 'The boat sank at dawn.'));
      await ok(market, 'update_card', { card: ids.Market, title: 'Market', body: 'The stalls opened late.', fields: {} });

      const bodyShown = () => page.$eval(`${harbour} .ProseMirror`, (e) => e.innerText);
      await waitFor(async () => readFileSync(file, 'utf8').includes('The keeper waved.'), 'the typed words in the card file', 15000);
      assert.match(await bodyShown(), /The boat came in\. The keeper waved\./);
      assert.match(readFileSync(file, 'utf8'), /The boat came in\. The keeper waved\./);
      await page.screenshot({ path: join(artifacts, 'card-changed-while-typing.png') });
      // The version from outside is a step of the history, before the author's.
      const labels = (await ok(page, 'list_history_timeline')).map((entry) => entry.label);
      assert.ok(labels.includes('External project changes'), labels.join(', '));
      // Typing goes on where it was.
      await page.keyboard.type(' Then rain.');
      await waitFor(async () => readFileSync(file, 'utf8').includes('The keeper waved. Then rain.'), 'the caret where the author left it', 15000);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a typo mended in another editor, then words typed in the card: the author\'s save keeps both in the file and shows the mended title', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-typo-'));
    try {
      const page = await appPage(app.browser);
      const { root, ids, editor } = await projectWithCards(page, parent, 'Typo', [['The Habrour', 'The boat came in.']]);
      const id = ids['The Habrour'];

      // Another editor mends the title's typo in the card's file while the card is open here.
      // The file is named after the title, so it is looked up by the card's id each time.
      const cardText = () => readFileSync(join(root, 'cards', cardFileName(root, id)), 'utf8');
      const file = join(root, 'cards', cardFileName(root, id));
      const before = readFileSync(file, 'utf8');
      assert.match(before, /The Habrour/);
      writeFileSync(file, before.replaceAll('The Habrour', 'The Harbour'));
      // Nothing else happens in the project: the author's own save reads the change in.
      await page.click(`${editor} .ProseMirror p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' The keeper waved.');
      await waitFor(async () => cardText().includes('The keeper waved.'), 'the typed words in the card file', 15000);
      const text = cardText();
      assert.match(text, /The Harbour/);
      assert.doesNotMatch(text, /The Habrour/);
      assert.match(text, /The boat came in\. The keeper waved\./);
      const title = `${editor} input[aria-label="Card title"]`;
      await waitFor(async () => (await page.$eval(title, (e) => e.value)) === 'The Harbour', 'the mended title shown', 15000);
      assert.match(await page.$eval(`${editor} .ProseMirror`, (e) => e.innerText), /The boat came in\. The keeper waved\./);
      await page.screenshot({ path: join(artifacts, 'card-typo-mended-elsewhere.png') });
      const labels = (await ok(page, 'list_history_timeline')).map((entry) => entry.label);
      assert.ok(labels.includes('External project changes'), labels.join(', '));
      // Typing goes on where it was; the title stays mended.
      await page.keyboard.type(' Then rain.');
      await waitFor(async () => cardText().includes('The keeper waved. Then rain.'), 'the caret where the author left it', 15000);
      assert.match(cardText(), /The Harbour/);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
