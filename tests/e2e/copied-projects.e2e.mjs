// A project folder copied as it is (its cards, boards and filters keep their ids) and open beside
// the original in one instance: each project's window of a card, a board, a filter or a board's
// continuous document is its own, and what one project's windows tell each other does not act
// in the other's.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { answerFirstRunQuestions, appPage, invoke, launchNorvi, ok, waitFor } from './harness.mjs';

// The pages of the windows whose address holds `query`, once there are `count` of them, each ready.
async function pagesOf(app, query, count) {
  const pages = await waitFor(async () => {
    const found = (await app.browser.pages()).filter((p) => p.url().includes(query));
    return found.length === count ? found : null;
  }, `${count} windows of ${query}`, 30000);
  for (const p of pages) await p.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  return pages;
}

const rootOf = async (page) => (await ok(page, 'workspace_state')).root;

const cardText = (root, card) => {
  const file = readdirSync(join(root, 'cards')).find((name) => readFileSync(join(root, 'cards', name), 'utf8').includes(card));
  return readFileSync(join(root, 'cards', file), 'utf8');
};

export function register(test, { binary, artifacts }) {
  test('a copied project open beside its original has windows of its own for the same ids', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-copied-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await answerFirstRunQuestions(page);
      const created = await ok(page, 'create_project', { parent, name: 'P', template: null });
      const board = created.project.boards[0];
      const card = (await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Harbour' })).project.cards[0].id;
      await ok(page, 'update_card', { card, title: 'Harbour', body: 'Original body.', fields: {} });
      await ok(page, 'close_project');
      const original = join(parent, 'P');
      const copy = join(parent, 'P copy');
      execFileSync('cp', ['-a', original, copy]);

      await ok(page, 'open_project', { root: original });
      const before = await app.browser.pages();
      await ok(page, 'open_project', { root: copy });
      const [copyPage] = await waitFor(async () => {
        const fresh = (await app.browser.pages()).filter((p) => !before.includes(p) && p.url().endsWith('/index.html'));
        return fresh.length === 1 ? fresh : null;
      }, "the copy's window", 30000);
      await copyPage.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      assert.equal(await rootOf(copyPage), copy);
      const windows = { [original]: page, [copy]: copyPage };

      const kinds = [
        { open: 'open_or_focus_card_window', isOpen: 'card_window_is_open', args: { card }, label: `card-${card}`, query: `cardWindow=${card}` },
        { open: 'open_or_focus_board_window', isOpen: 'board_window_is_open', args: { board: board.id }, label: `board-${board.id}`, query: `boardWindow=${board.id}` },
        { open: 'open_or_focus_filter_window', isOpen: 'filter_window_is_open', args: { filter: 'allCards' }, label: 'filter-allCards', query: 'filterWindow=allCards' },
        { open: 'open_or_focus_continuous_window', isOpen: 'continuous_window_is_open', args: { board: board.id }, label: `continuous-${board.id}`, query: `continuousWindow=${board.id}` },
      ];
      for (const kind of kinds) {
        assert.deepEqual(await invoke(page, kind.open, kind.args), { value: 'opened' }, kind.label);
        assert.deepEqual(await invoke(copyPage, kind.isOpen, kind.args), { value: false }, kind.label);
        assert.deepEqual(await invoke(copyPage, kind.open, kind.args), { value: 'opened' }, kind.label);
        const shown = await pagesOf(app, kind.query, 2);
        assert.deepEqual((await Promise.all(shown.map(rootOf))).sort(), [original, copy].sort(), kind.label);
        const labels = (await ok(page, 'list_project_windows')).map((w) => w.label);
        assert.ok(labels.includes(kind.label) && labels.includes(`${kind.label}--2`), labels.join(', '));
        for (const from of [page, copyPage]) {
          assert.deepEqual(await invoke(from, kind.open, kind.args), { value: 'focused' }, kind.label);
          assert.deepEqual(await invoke(from, kind.isOpen, kind.args), { value: true }, kind.label);
        }
      }

      // What the author types in the copy's card window is saved in the copy.
      const cardWindows = await pagesOf(app, `cardWindow=${card}`, 2);
      const cardWindowOf = {};
      for (const p of cardWindows) cardWindowOf[await rootOf(p)] = p;
      await ok(cardWindowOf[copy], 'update_card', { card, title: 'Harbour', body: 'Typed in the copy.', fields: {} });
      assert.match(cardText(copy, card), /Typed in the copy\./);
      assert.match(cardText(original, card), /Original body\./);
      // Drawn again, the copy's card window shows the copy's text.
      await cardWindowOf[copy].reload();
      await cardWindowOf[copy].waitForSelector('::-p-text(Typed in the copy.)', { timeout: 30000 });
      await cardWindowOf[copy].screenshot({ path: join(artifacts, 'copied-project-card-window.png') });

      // The copy's card window promoted to a tab: the copy's main window opens the tab, the
      // original's neither opens it nor closes its own card window.
      await (await cardWindowOf[copy].waitForSelector('button ::-p-text(Open as tab)')).click();
      await pagesOf(app, `cardWindow=${card}`, 1);
      const tabsOf = async (root) => Object.values((await ok(windows[root], 'get_board_sessions')).sessions ?? {}).flatMap((s) => s.openCardIds ?? []);
      await waitFor(async () => (await tabsOf(copy)).includes(card), "the card's tab in the copy's window", 15000);
      assert.deepEqual(await tabsOf(original), []);
      assert.deepEqual(await invoke(page, 'card_window_is_open', { card }), { value: true });
      assert.deepEqual(await invoke(copyPage, 'card_window_is_open', { card }), { value: false });
      const [left] = await pagesOf(app, `cardWindow=${card}`, 1);
      assert.equal(await rootOf(left), original);

      // Asked to close the card's window, the copy, which has none now, leaves the original's.
      assert.deepEqual(await invoke(copyPage, 'close_card_window', { card }), { value: null });
      assert.deepEqual(await invoke(page, 'card_window_is_open', { card }), { value: true });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
