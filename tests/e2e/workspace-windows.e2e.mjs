// Workspaces in windows of their own in the real application: a board popped out of the main
// window and shown there again, and a card tab dragged out of the window with real pointer
// events, which becomes the card's window.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, displayOf, launchNorvi, ok, waitFor, xPointer as pointer, clickClosingWindow, answerFirstRunQuestions } from './harness.mjs';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function projectWithCard(page, parent) {
  await answerFirstRunQuestions(page);
  const created = await ok(page, 'create_project', { parent, name: 'Saga', template: null });
  const board = created.project.boards[0];
  const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Harbour' });
  return { board, card: state.project.cards[0].id };
}

const windowLabels = async (page) => (await ok(page, 'list_project_windows')).map((w) => w.label);

export function register(test, { binary }) {
  test('a board popped out of the main window, then shown there again', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-popout-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { board } = await projectWithCard(page, parent);
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      await page.waitForSelector('[role="tablist"][aria-label="Story tabs"]', { timeout: 30000 });
      await (await page.waitForSelector('[role="toolbar"] [aria-label="Pop out"]')).click();
      const boardPage = await appPage(app.browser, `?boardWindow=${board.id}`);
      await boardPage.waitForSelector('[role="tablist"][aria-label="Story tabs"]', { timeout: 30000 });
      // The main window moves on to All cards, the only workspace left.
      await page.waitForSelector('[role="tablist"][aria-label="All cards tabs"]', { timeout: 10000 });
      assert.ok((await windowLabels(page)).includes(`board-${board.id}`));

      await clickClosingWindow(boardPage, 'header [aria-label="Close"]');
      await waitFor(async () => !(await windowLabels(page)).includes(`board-${board.id}`), 'the board window to close', 10000);
      await (await page.waitForSelector('[aria-label="Boards"] ::-p-text(Story)')).click();
      await page.waitForSelector('[role="tablist"][aria-label="Story tabs"]', { timeout: 10000 });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('a card tab dragged out of the window and let go becomes the card window', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-tear-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const { board, card } = await projectWithCard(page, parent);
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: card } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const tab = await page.waitForSelector('[role="tab"] ::-p-text(Harbour)', { timeout: 30000 });
      const display = await waitFor(() => displayOf(app), 'the display of the program', 10000);
      const origin = await page.evaluate(() => window.__norvi.shellOp('plugin:window|outer_position', {}));
      const box = await tab.boundingBox();
      const x = Math.round(origin.x + box.x + box.width / 2);
      const y = Math.round(origin.y + box.y + box.height / 2);
      pointer(display, 'mousemove', x, y);
      await pause(200);
      pointer(display, 'mousedown', 1);
      await pause(200);
      for (let step = 1; step <= 12; step++) {
        pointer(display, 'mousemove', x + step * 8, y + step * 70);
        await pause(60);
      }
      pointer(display, 'mousemove', 1500, 950);
      await pause(300);
      pointer(display, 'mouseup', 1);
      await waitFor(async () => (await windowLabels(page)).includes(`card-${card}`), 'the torn-off card window', 15000);
      await waitFor(async () => (await page.$('[role="tab"] ::-p-text(Harbour)')) === null, 'the tab to leave the strip', 10000);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
