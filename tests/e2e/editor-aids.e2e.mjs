// The editor's writing aids in the real application: a text expansion picked from the "/" picker
// with the keyboard lands in the card's file, and "Synonyms…" on a word of the body replaces it
// with the synonym clicked in the dialog, which reads the thesaurus built into the program (an
// inflected word's synonyms in its form); the tag of a comment typed in the body is no misspelled word.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, appPage, launchNorvi, ok, skipFirstRun, waitFor } from './harness.mjs';

/** The body of the card file that carries `id`, after its front matter. */
function bodyOnDisk(root, id) {
  for (const name of readdirSync(join(root, 'cards'))) {
    const text = readFileSync(join(root, 'cards', name), 'utf8');
    if (text.includes(id)) return text.replace(/^---\n[\s\S]*?\n---\n?/, '').trim();
  }
  return null;
}

/** The middle of the first occurrence of `word` in the element's text, in page coordinates. */
const wordCentre = (page, selector, word) =>
  page.$eval(
    selector,
    (element, wanted) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent.indexOf(wanted);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + wanted.length);
        const rect = range.getBoundingClientRect();
        return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
      }
      return null;
    },
    word,
  );

export function register(test, { binary, artifacts }) {
  test('A text expansion is picked from the "/" picker and "Synonyms…" replaces a word of the body', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-editor-aids-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      const created = await ok(page, 'create_project', { parent, name: 'Saga', template: null });
      const root = join(parent, 'Saga');
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Harbour', 'The crew was happy at last. They watched.');
      await ok(page, 'set_project_expansions_state', {
        state: {
          expansions: [
            { trigger: 'dragon', replacement: 'the red dragon of the north' },
            { trigger: 'drake', replacement: 'a young drake' },
            { trigger: 'ship', replacement: 'the Grey Lady' },
          ],
        },
      });
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: card } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      const body = `[data-card-editor="${card}"] .ProseMirror`;
      await page.waitForSelector(body, { timeout: 30000 });

      // "/dra" narrows the picker to the two triggers that start so; Arrow Down and Enter pick the second.
      await page.click(`${body} p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' Then came /dra');
      const picker = '[role="dialog"][aria-label="Text expansions"]';
      await page.waitForSelector(picker, { timeout: 10000 });
      const options = () => page.$$eval(`${picker} [role="option"]`, (items) => items.map((item) => item.querySelector('span')?.textContent));
      await waitFor(async () => (await options()).join() === 'dragon,drake', 'the two matching expansions');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowUp');
      await page.screenshot({ path: join(artifacts, 'editor-expansion-picker.png') });
      await page.keyboard.press('Enter');
      await waitFor(async () => (await page.$(picker)) === null, 'the picker to close');
      await page.keyboard.type('.');
      await waitFor(() => bodyOnDisk(root, card) === 'The crew was happy at last. They watched. Then came the red dragon of the north.', 'the expansion on disk', 15000);

      // Escape keeps the typed text, and the next characters do not open the picker again.
      await page.keyboard.type(' /sh');
      await page.waitForSelector(picker, { timeout: 10000 });
      await page.keyboard.press('Escape');
      await page.keyboard.type('ip');
      await waitFor(() => bodyOnDisk(root, card)?.endsWith('north. /ship'), 'the dismissed query kept as typed', 15000);
      assert.equal(await page.$(picker), null);

      // "Synonyms…" on "happy": the dialog lists the thesaurus's senses; a synonym replaces the word.
      const at = await wordCentre(page, body, 'happy');
      assert.ok(at, 'the word is drawn');
      await page.mouse.click(at.x, at.y, { button: 'right' });
      const item = await page.waitForSelector('[role="menuitem"]::-p-text(Synonyms…)', { timeout: 10000 });
      await item.click();
      const dialog = '[role="dialog"][aria-label="Synonyms"]';
      await page.waitForSelector(dialog, { timeout: 10000 });
      const glad = await page.waitForSelector(`${dialog} button::-p-text(glad)`, { timeout: 30000 });
      assert.match(await page.$eval(dialog, (e) => e.innerText), /Synonyms for “happy”/);
      await page.screenshot({ path: join(artifacts, 'editor-synonyms.png') });
      await glad.click();
      await waitFor(async () => (await page.$(dialog)) === null, 'the dialog to close');
      await waitFor(() => bodyOnDisk(root, card)?.startsWith('The crew was glad at last.'), 'the synonym on disk', 15000);

      // An inflected word is looked up under its base form, and its synonyms are offered in its form;
      // every heading shown has synonyms under it.
      const watched = await wordCentre(page, body, 'watched');
      assert.ok(watched, 'the inflected word is drawn');
      await page.mouse.click(watched.x, watched.y, { button: 'right' });
      await (await page.waitForSelector('[role="menuitem"]::-p-text(Synonyms…)', { timeout: 10000 })).click();
      const observed = await page.waitForSelector(`${dialog} button::-p-text(observed)`, { timeout: 30000 });
      const sections = await page.$$eval(`${dialog} section`, (all) => all.map((section) => section.querySelectorAll('button').length));
      assert.ok(sections.length > 0 && sections.every((count) => count > 0), `sections with synonyms: ${sections}`);
      // The single words in the past, phrases and a verb with a past of its own as they are.
      const offered = await page.$$eval(`${dialog} section button`, (all) => all.map((button) => button.textContent));
      for (const synonym of ['viewed', 'followed', 'watch over', 'see']) assert.ok(offered.includes(synonym), `${synonym} in ${offered}`);
      for (const synonym of ['observe', 'view', 'watched']) assert.ok(!offered.includes(synonym), `no ${synonym} in ${offered}`);
      await page.screenshot({ path: join(artifacts, 'editor-synonyms-inflected.png') });
      await observed.click();
      await waitFor(async () => (await page.$(dialog)) === null, 'the dialog to close');
      await waitFor(() => bodyOnDisk(root, card)?.startsWith('The crew was glad at last. They observed.'), 'the inflected synonym on disk', 15000);

      // A comment typed as "[todo: …]" is made, and its tag is no misspelled word; a misspelled
      // word typed after it is.
      const underlined = () => page.$$eval(`${body} .spelling-underline`, (all) => all.map((mark) => mark.textContent));
      await page.click(`${body} p`);
      await page.keyboard.press('End');
      await page.keyboard.type(' [todo: fix');
      await page.keyboard.type(']');
      await page.keyboard.type(' A zorblax.');
      await waitFor(() => bodyOnDisk(root, card)?.endsWith('/ship [todo: fix] A zorblax.'), 'the typed comment on disk', 15000);
      await waitFor(async () => (await underlined()).includes('zorblax'), 'the line under the misspelled word', 60000);
      assert.deepEqual(await underlined(), ['zorblax']);
      await page.screenshot({ path: join(artifacts, 'editor-comment-spelling.png') });
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
