// The project-history window in the real application: opened from the View menu, it lists the
// recorded steps, compares a step with the present, restores a card as it was and duplicates
// the project as it stood at a step.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, answerFirstRunQuestions, appPage, launchNorvi, ok, waitFor } from './harness.mjs';

const timelineButton = (page, text) =>
  waitFor(async () => {
    for (const button of await page.$$('[aria-label="Timeline"] button')) {
      if ((await button.evaluate((e) => e.textContent)).includes(text)) return button;
    }
    return null;
  }, `a recorded step showing "${text}"`, 15000);

const byName = (page, name, role = 'button') => page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`);

export function register(test, { binary, artifacts }) {
  test('the history window lists the steps, compares two points, restores a card and duplicates the project', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-history-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await answerFirstRunQuestions(page);
      const created = await ok(page, 'create_project', { parent, name: 'Saga', template: null });
      const board = created.project.boards[0];
      const column = board.columns[0].id;
      const harbour = await addCard(page, board.id, column, 'Harbour', 'The gulls cried.');
      await addCard(page, board.id, column, 'Lighthouse', 'The beam swept.');
      await ok(page, 'update_card', { card: harbour, title: 'Harbour', body: 'The storm broke.', fields: {} });
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });

      await (await page.waitForSelector('[role="menubar"] > [role="menuitem"]::-p-text(View)')).click();
      await (await page.waitForSelector('[data-app-menu] ::-p-aria([name="Project History"][role="menuitem"])')).click();
      const history = await appPage(app.browser, '?projectHistory');
      await history.waitForSelector('[aria-label="Timeline"] button', { timeout: 30000 });
      // The window opens ready for the keyboard: its search field holds the focus.
      await waitFor(
        async () => (await history.evaluate(() => document.activeElement?.getAttribute('aria-label'))) === 'Search history',
        'the search field of the history window to take the focus',
        15000,
      );
      const earlier = await timelineButton(history, 'The gulls cried.');
      assert.match(await earlier.evaluate((e) => e.textContent), /^Edit card · Harbour/);
      assert.match(await earlier.evaluate((e) => e.getAttribute('aria-label')), /^Recorded \S/);
      await history.screenshot({ path: join(artifacts, 'history-window.png') });

      // The earlier edit against the present: the card added since is a row that opens its text.
      await earlier.click();
      await (await byName(history, 'Compare')).click();
      const compare = await history.waitForSelector('[role="dialog"][aria-label="Compare"]');
      const row = await waitFor(async () => {
        for (const item of await compare.$$('[aria-label="Folder diff"] li')) {
          if ((await item.evaluate((e) => e.textContent)).startsWith('added · card on')) return item;
        }
        return null;
      }, 'the added card among the structure changes', 15000);
      await row.click();
      await waitFor(async () => {
        const text = await compare.$eval('[aria-label="File diff"]', (e) => e.textContent);
        return text.includes('+The beam swept.');
      }, 'the added card in the file diff', 15000);
      await history.screenshot({ path: join(artifacts, 'history-compare.png') });
      await (await compare.waitForSelector('::-p-aria([name="Close"][role="button"])')).click();
      await waitFor(async () => (await history.$('[role="dialog"][aria-label="Compare"]')) === null, 'the comparison to close', 5000);

      // Restoring the card as that step left it.
      await (await byName(history, 'Restore')).click();
      await waitFor(async () => {
        const state = await ok(history, 'workspace_state');
        return state.project.cards.find((c) => c.id === harbour)?.bodyExcerpt?.includes('The gulls cried.');
      }, 'the card to be restored', 15000);
      const mainState = await ok(page, 'workspace_state');
      assert.match(mainState.project.cards.find((c) => c.id === harbour).bodyExcerpt, /The gulls cried\./);

      // Duplicating the project as it stood at the earlier step.
      await (await byName(history, 'Back')).click();
      await (await timelineButton(history, 'The gulls cried.')).click();
      await (await byName(history, 'Duplicate project…')).click();
      const duplicate = await history.waitForSelector('[role="dialog"][aria-label="Duplicate project"]');
      const name = await duplicate.$('input[aria-label="Project name"]');
      assert.equal(await name.evaluate((e) => e.value), 'Saga copy');
      const folder = await duplicate.$('input[aria-label="Project folder"]');
      await folder.click({ clickCount: 3 });
      await folder.type(parent);
      await (await duplicate.$('::-p-aria([name="Duplicate"][role="button"])')).click();
      await waitFor(() => existsSync(join(parent, 'Saga copy', '.norvi', 'project.json')), 'the duplicated project', 15000);
      assert.equal((await ok(page, 'workspace_state')).root, join(parent, 'Saga'));
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
