// The board views in the real application, driven with the mouse and the keyboard: cards made
// in a column, the key grid, a card dragged to another column and onto another board (checked
// in the board files), the move undone, and the list view.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, ok, waitFor } from './harness.mjs';

/** The placements of a board's file on disk, column name to card titles. */
function boardOnDisk(root, boardName, titles) {
  for (const name of readdirSync(join(root, 'boards')).filter((f) => f.endsWith('.json'))) {
    const board = JSON.parse(readFileSync(join(root, 'boards', name), 'utf8'));
    if (board.name !== boardName) continue;
    return Object.fromEntries(board.columns.map((c) => [c.name, c.placements.map((p) => titles[p.cardId] ?? p.cardId)]));
  }
  return null;
}

/** Column name to the titles its tiles show, as the page draws them. */
const shownColumns = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('section[id^="column-"]')].map((s) => [
        s.getAttribute('aria-label').replace(/ column$/, ''),
        [...s.querySelectorAll('[data-card-id]')].map((e) => e.getAttribute('aria-label')),
      ]),
    ),
  );

async function waitForColumns(page, expected) {
  await waitFor(async () => JSON.stringify(await shownColumns(page)) === JSON.stringify(expected), `columns ${JSON.stringify(expected)}`, 15000).catch(
    async (error) => {
      throw new Error(`${error.message}; shown ${JSON.stringify(await shownColumns(page))}`);
    },
  );
}

const focusedCell = (page) => page.evaluate(() => document.activeElement?.getAttribute('data-cell-id') ?? null);

async function center(page, selector) {
  const element = await page.waitForSelector(selector, { timeout: 15000 });
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Drags with the mouse: the page's drag is intercepted by the web engine and replayed at the target. */
async function drag(page, from, to) {
  await page.setDragInterception(true);
  try {
    await page.mouse.dragAndDrop(from, to, { delay: 80 });
  } finally {
    await page.setDragInterception(false);
  }
}

export async function openProject(binary, name) {
  const app = await launchNorvi(binary);
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-views-'));
  const created = await ok(page, 'create_project', { parent, name, template: null });
  return { app, page, parent, root: join(parent, name), state: created };
}

export async function closeProject({ app, parent }) {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}

export function register(test, { binary, artifacts }) {
  test('kanban: cards made inline, the key grid, drags to a column and to a board, undo, and the list', async () => {
    const run = await openProject(binary, 'Drafts');
    const { page, root } = run;
    try {
      const story = run.state.project.boards[0];
      await ok(page, 'add_column', { board: story.id, name: 'Revised', section: null });
      await ok(page, 'create_board', { name: 'Notes', role: 'notes' });
      await page.reload();
      await page.waitForSelector('section[aria-label="Story column"]', { timeout: 30000 });

      // Three cards typed into the first column's new-card field.
      for (const title of ['Alpha', 'Beta', 'Gamma']) {
        await (await page.waitForSelector('section[aria-label="Story column"] button[data-cell-id^="new:"]')).click();
        await page.waitForSelector('input[aria-label="Card title"]');
        await page.keyboard.type(` ${title} `);
        await page.keyboard.press('Enter');
        await page.waitForSelector(`section[aria-label="Story column"] [data-card-id][aria-label="${title}"]`, { timeout: 15000 });
      }
      await waitForColumns(page, { Story: ['Alpha', 'Beta', 'Gamma'], Revised: [] });
      const state = await ok(page, 'workspace_state');
      const titles = Object.fromEntries(state.project.cards.map((c) => [c.id, c.title]));
      const idOf = Object.fromEntries(state.project.cards.map((c) => [c.title, c.id]));
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Alpha', 'Beta', 'Gamma'], Revised: [] });

      // The key grid: from the last card made, across to the empty column's slot and back.
      assert.equal(await focusedCell(page), idOf.Gamma);
      await page.keyboard.press('ArrowUp');
      await waitFor(async () => (await focusedCell(page)) === idOf.Beta, 'Beta focused');
      await page.keyboard.press('ArrowRight');
      const revised = state.project.boards.find((b) => b.id === story.id).columns.find((c) => c.name === 'Revised').id;
      await waitFor(async () => (await focusedCell(page)) === `new:${revised}`, 'the slot of Revised focused');
      await page.keyboard.press('ArrowRight');
      await new Promise((r) => setTimeout(r, 200));
      assert.equal(await focusedCell(page), `new:${revised}`, 'Right from the last column keeps the highlight');
      await page.keyboard.press('ArrowLeft');
      await waitFor(async () => (await focusedCell(page)) === idOf.Alpha, 'Alpha focused');
      await page.screenshot({ path: join(artifacts, 'board-kanban.png') });

      // Alpha dragged into the other column; Beta dragged onto the Notes board in the sidebar.
      await drag(page, await center(page, `[data-card-id="${idOf.Alpha}"]`), await center(page, 'section[aria-label="Revised column"]'));
      await waitForColumns(page, { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      await waitFor(() => boardOnDisk(root, 'Story', titles).Revised.includes('Alpha'), 'the move on disk');
      await drag(
        page,
        await center(page, `[data-card-id="${idOf.Beta}"]`),
        await center(page, 'nav[aria-label="Project navigation"] ul[aria-label="Boards"] a[href^="#board-"]:not([aria-current])'),
      );
      await waitForColumns(page, { Story: ['Gamma'], Revised: ['Alpha'] });
      await waitFor(() => boardOnDisk(root, 'Notes', titles)?.Story?.includes('Beta'), 'Beta on the Notes board on disk');
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Gamma'], Revised: ['Alpha'] });

      // Undoing the board move puts Beta back where it was.
      await ok(page, 'undo_project');
      await page.reload();
      await waitForColumns(page, { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      assert.deepEqual(boardOnDisk(root, 'Notes', titles), { Story: [] });

      // The list view shows the same board as one table.
      await (await page.waitForSelector('[role="group"][aria-label="Board display"] button[aria-label="List"]')).click();
      const rows = await page.waitForFunction(
        () => {
          const table = document.querySelector('table[aria-label="Story list"]');
          return table && [...table.querySelectorAll('tr[data-card-id]')].map((r) => r.textContent.trim());
        },
        { timeout: 15000 },
      );
      assert.deepEqual(await rows.jsonValue(), ['Beta', 'Gamma', 'Alpha']);
      await page.screenshot({ path: join(artifacts, 'board-list.png') });
      await (await page.$('[role="group"][aria-label="Board display"] button[aria-label="Board"]')).click();
    } finally {
      await closeProject(run);
    }
  });
}
