// A card whose file changes on disk (a synced folder, another editor) while the author is typing
// in it in the main window: the change reaches the window when another window saves, and the
// author's words stay in the editor and in the file, the version from outside in the history.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, ok, launchNorvi, waitFor } from './harness.mjs';

const cardFileName = (root, id) => readdirSync(join(root, 'cards')).find((file) => readFileSync(join(root, 'cards', file), 'utf8').includes(id));

export function register(test, { binary, artifacts }) {
  test('a card changed on disk while the author types in it keeps the words typed; the version from outside is in the history', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-typing-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const created = await ok(page, 'create_project', { parent, name: 'Typing', template: null });
      const root = join(parent, 'Typing');
      const board = created.project.boards[0];
      const column = board.columns[0].id;
      const ids = {};
      for (const [title, body] of [['Harbour', 'The boat came in.'], ['Market', 'The stalls opened.']]) {
        const state = await ok(page, 'create_card', { board: board.id, column, title });
        ids[title] = state.project.cards.find((card) => card.title === title).id;
        await ok(page, 'update_card', { card: ids[title], title, body, fields: {} });
      }
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board.id]: { openCardIds: [ids.Harbour], activeTab: ids.Harbour } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const harbour = `[data-card-editor="${ids.Harbour}"]`;
      await page.waitForSelector(`${harbour} .ProseMirror p`, { timeout: 30000 });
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
}
