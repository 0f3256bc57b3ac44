// Cards through the real bridge: a card created on the first board, drafts typed into it, the
// final update, a move within its column, a split and the undo of the split.
import { mkdtempSync, rmSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, invoke, ok, launchNorvi } from './harness.mjs';

// The text of the card file that carries the id.
function cardFileText(root, id) {
  for (const name of readdirSync(join(root, 'cards'))) {
    const text = readFileSync(join(root, 'cards', name), 'utf8');
    if (text.includes(id)) return text;
  }
  return null;
}

export function register(test, { binary }) {
  test('a card is created, drafted, updated, moved, split and the split undone through the bridge', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-cards-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      const created = await ok(page, 'create_project', { parent, name: 'Cards', template: null });
      const root = join(parent, 'Cards');
      const board = created.project.boards[0];
      const column = board.columns[0].id;

      const first = await ok(page, 'create_card', { board: board.id, column, title: '  Opening ' });
      const second = await ok(page, 'create_card', { board: board.id, column, title: 'Later' });
      const [opening, later] = second.project.cards.map((card) => card.id);
      assert.equal(first.project.cards[0].title, 'Opening');

      // Drafts answer only the history flags; the final update answers the state.
      let body = '';
      for (const word of ['It', 'was', 'a', 'dark', 'night.']) {
        body = body ? `${body} ${word}` : word;
        const flags = await ok(page, 'persist_card_draft', { card: opening, title: 'Opening', body, fields: {} });
        assert.deepEqual(flags, { canUndo: true, canRedo: false });
      }
      const updated = await ok(page, 'update_card', { card: opening, title: 'Opening', body, fields: {} });
      const shown = updated.project.cards.find((card) => card.id === opening);
      assert.equal(shown.bodyExcerpt, 'It was a dark night.');
      assert.equal(shown.bodyWordCount, 5);
      assert.match(cardFileText(root, opening), /It was a dark night\./);

      const moved = await ok(page, 'move_card', { board: board.id, card: opening, column, index: 99 });
      const placements = (state) =>
        state.project.boards[0].columns[0].placements.map((placement) => placement.card);
      assert.deepEqual(placements(moved), [later, opening]);

      const split = await ok(page, 'split_card', {
        source: opening,
        prefixBody: 'It was a dark',
        suffixBody: ' night.',
        placementBoard: board.id,
      });
      assert.equal(split.sourceCardId, opening);
      assert.equal(split.originalBody, 'It was a dark night.');
      assert.deepEqual(placements(split.state), [later, opening, split.newCardId]);
      assert.match(cardFileText(root, split.newCardId), /Untitled/);

      // The split is one undo step: the source gets its whole body back, the new card goes.
      const undone = await ok(page, 'undo_project');
      assert.deepEqual(placements(undone), [later, opening]);
      assert.equal(undone.project.cards.find((card) => card.id === opening).bodyExcerpt, 'It was a dark night.');
      assert.equal(cardFileText(root, split.newCardId), null);

      assert.deepEqual(await invoke(page, 'create_card', { board: board.id, column, title: ' ' }), {
        error: 'Card title name is required',
      });
      assert.deepEqual(await invoke(page, 'move_card', { board: board.id, card: opening, column, index: -1 }), {
        error: 'invalid args `index` for command `move_card`: invalid value: integer `-1`, expected usize',
      });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
