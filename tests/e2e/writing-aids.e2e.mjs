// Word Count and Find in Project in the real application: typing in a card counts in the Word
// Count dialog, a daily goal set there shows in the status bar, Find in Project lists matches
// across cards and opens one with the match selected, and Replace All changes the card files
// on disk until one undo brings them back.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, ok, openMenuItem, skipFirstRun, waitFor } from './harness.mjs';

/** The bodies of the project's card files (after their front matter), by the card id they carry. */
function bodiesOnDisk(root, ids) {
  const texts = readdirSync(join(root, 'cards')).map((name) => readFileSync(join(root, 'cards', name), 'utf8'));
  return Object.fromEntries(
    Object.entries(ids).map(([title, id]) => [title, texts.find((t) => t.includes(id))?.replace(/^---\n[\s\S]*?\n---\n?/, '').trim()]),
  );
}

const choose = async (page, menu, item) => (await openMenuItem(page, menu, item)).click();
const dialog = (page, name) => page.waitForSelector(`[role="dialog"][aria-label="${name}"]`, { timeout: 10000 });
const gone = (page, name) => waitFor(async () => (await page.$(`[role="dialog"][aria-label="${name}"]`)) === null, `"${name}" to close`, 10000);
const inDialog = (page, name, selector) => page.waitForSelector(`[role="dialog"][aria-label="${name}"] ${selector}`, { timeout: 10000 });
const dialogText = (page, name) => page.$eval(`[role="dialog"][aria-label="${name}"]`, (e) => e.innerText);
const statusBar = (page) => page.$eval('[role="status"][aria-label="Word count"]', (e) => e.innerText);

export function register(test, { binary, artifacts }) {
  test('Word Count counts what was typed and keeps a goal; Find and Replace in Project work across cards', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-writing-aids-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      const created = await ok(page, 'create_project', { parent, name: 'Tales', template: null });
      const root = join(parent, 'Tales');
      const board = created.project.boards[0];
      const ids = {};
      for (const [title, body] of [
        ['Opening', 'The cat sat on the mat.'],
        ['Harbour', 'Boats rock. A cat watches. Another cat sleeps.'],
      ]) {
        const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title });
        ids[title] = state.project.cards.find((c) => c.title === title).id;
        await ok(page, 'update_card', { card: ids[title], title, body, fields: {} });
      }
      // Both cards open as tabs of the board, "Opening" in front.
      await ok(page, 'set_board_sessions', {
        sessions: {
          sessions: { [board.id]: { openCardIds: [ids.Opening, ids.Harbour], activeTab: ids.Opening } },
          lastSelection: { kind: 'board', id: board.id },
          recentOpenedCardIds: [],
        },
      });
      await page.reload();
      const opening = `[data-card-editor="${ids.Opening}"] .ProseMirror`;
      await page.waitForSelector(opening, { timeout: 30000 });

      // Typing: four words more on disk.
      await page.click(`${opening} p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' Then it slept soundly.');
      await waitFor(() => bodiesOnDisk(root, ids).Opening === 'The cat sat on the mat. Then it slept soundly.', 'the typed text on disk', 15000);

      // Word Count from the Tools menu: titles and bodies of both cards, 1 + 10 + 1 + 8 words.
      await choose(page, 'Tools', 'Word Count');
      await dialog(page, 'Word Count');
      await page.waitForFunction(
        () => document.querySelector('[role="dialog"][aria-label="Word Count"]')?.innerText.includes('Project words\n20'),
        { timeout: 10000 },
      );
      const general = await dialogText(page, 'Word Count');
      assert.match(general, /Story words\n20/);
      assert.match(general, /Estimated pages\n1/);
      assert.match(general, /Project breakdown/);
      await page.screenshot({ path: join(artifacts, 'word-count-general.png') });

      // Goals: a daily goal typed in the box is stored, and Today shows the words written today.
      await (await inDialog(page, 'Word Count', '[role="tab"]::-p-text(Goals)')).click();
      const goal = await inDialog(page, 'Word Count', 'input[aria-label="Daily goal"]');
      await goal.click();
      await page.keyboard.type('500');
      await waitFor(async () => (await ok(page, 'get_word_count_state')).settings.dailyGoalWords === 500, 'the daily goal', 10000);
      const history = await ok(page, 'get_word_count_state');
      const today = history.days[history.days.length - 1].netWords;
      assert.ok(today > 0, `words written today: ${today}`);
      await page.waitForFunction(
        (net) => document.querySelector('[role="dialog"][aria-label="Word Count"]')?.innerText.includes(`${net} / 500 words`),
        { timeout: 10000 },
        today.toLocaleString('en-US'),
      );
      await page.screenshot({ path: join(artifacts, 'word-count-goals.png') });

      // Tracking: today's writing day with its sessions.
      await (await inDialog(page, 'Word Count', '[role="tab"]::-p-text(Tracking)')).click();
      await inDialog(page, 'Word Count', '[aria-label="Recent output"]');
      const tracking = await dialogText(page, 'Word Count');
      assert.match(tracking, new RegExp(`Last 1 writing day`));
      assert.match(tracking, new RegExp(history.days[history.days.length - 1].date));
      await (await inDialog(page, 'Word Count', '[aria-label="Writing days"] summary')).click();
      await page.screenshot({ path: join(artifacts, 'word-count-tracking.png') });
      await page.keyboard.press('Escape');
      await gone(page, 'Word Count');
      await page.waitForFunction(
        (net) => document.querySelector('[role="status"][aria-label="Word count"]')?.innerText.includes(`Today ${net} / 500`),
        { timeout: 10000 },
        today.toLocaleString('en-US'),
      );
      assert.match(await statusBar(page), /Words Today: /);

      // Find in Project: three matches in two cards; opening the second of "Harbour" selects it.
      await choose(page, 'Project', 'Find in Project');
      await dialog(page, 'Find in Project');
      await page.keyboard.type('cat');
      await page.keyboard.press('Enter');
      await inDialog(page, 'Find in Project', 'h3::-p-text(3 matches)');
      const entries = await page.$$eval('[role="dialog"][aria-label="Find in Project"] [data-find-match]', (list) =>
        list.map((e) => e.getAttribute('data-find-match')),
      );
      assert.deepEqual(entries, [`${ids.Opening}:body:0`, `${ids.Harbour}:body:0`, `${ids.Harbour}:body:1`]);
      await page.screenshot({ path: join(artifacts, 'project-find.png') });
      await page.click(`[data-find-match="${ids.Harbour}:body:1"]`);
      await gone(page, 'Find in Project');
      const harbour = `[data-card-editor="${ids.Harbour}"] .ProseMirror`;
      await page.waitForSelector(harbour, { timeout: 10000 });
      await page.waitForFunction(() => window.getSelection()?.toString() === 'cat', { timeout: 10000 });
      const selectedAt = await page.evaluate(() => {
        const range = window.getSelection().getRangeAt(0);
        return range.startContainer.textContent.slice(0, range.startOffset);
      });
      assert.equal(selectedAt, 'Boats rock. A cat watches. Another ');
      await page.screenshot({ path: join(artifacts, 'project-find-opened.png') });

      // Replace in Project: every "cat" becomes "dog" on disk; one undo brings them back.
      await choose(page, 'Project', 'Replace in Project');
      await dialog(page, 'Replace in Project');
      await page.keyboard.type('cat');
      await (await inDialog(page, 'Replace in Project', 'input[aria-label="Replace with"]')).click();
      await page.keyboard.type('dog');
      await (await inDialog(page, 'Replace in Project', '::-p-aria([name="Replace All"][role="button"])')).click();
      await inDialog(page, 'Replace in Project', '[role="status"]::-p-text(Replaced 3 occurrences.)');
      await inDialog(page, 'Replace in Project', '::-p-text(No matches.)');
      await page.screenshot({ path: join(artifacts, 'project-replace.png') });
      await waitFor(() => {
        const bodies = bodiesOnDisk(root, ids);
        return bodies.Opening === 'The dog sat on the mat. Then it slept soundly.' && bodies.Harbour === 'Boats rock. A dog watches. Another dog sleeps.';
      }, 'the replaced texts on disk', 10000);
      await (await inDialog(page, 'Replace in Project', '::-p-aria([name="Cancel"][role="button"])')).click();
      await gone(page, 'Replace in Project');
      await page.waitForFunction((sel) => document.querySelector(sel)?.innerText.includes('A dog watches'), { timeout: 10000 }, harbour);

      await choose(page, 'Edit', 'Undo');
      await waitFor(() => {
        const bodies = bodiesOnDisk(root, ids);
        return bodies.Opening === 'The cat sat on the mat. Then it slept soundly.' && bodies.Harbour === 'Boats rock. A cat watches. Another cat sleeps.';
      }, 'the texts before the replacement on disk', 15000);
      await page.waitForFunction((sel) => document.querySelector(sel)?.innerText.includes('A cat watches'), { timeout: 10000 }, harbour);
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
