// Publishing a board in the real application: the Project menu opens the publish dialog, its
// preview shows the cards, and the board is written as HTML and as EPUB to the paths the save
// dialog answers; the project-history window publishes the board as it stood at a step.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, answerDialogs, answerFirstRunQuestions, appPage, chooseWithKeys, dialogClosed, elementWithText, launchNorvi, ok, waitFor } from './harness.mjs';

// A one-pixel PNG image.
const PNG_1X1 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const dialogSelector = '[role="dialog"][aria-label="Publish board"]';

async function openPublish(page) {
  await (await page.waitForSelector('[role="menubar"] > [role="menuitem"][aria-haspopup="menu"]::-p-text(Project)')).click();
  await (await page.waitForSelector('[data-app-menu][aria-label="Project"] ::-p-aria([name="Publish"][role="menuitem"])')).click();
  return page.waitForSelector(dialogSelector);
}

/** The text of the preview frame's page, once it holds every one of `texts`. */
const previewHolding = (page, texts) =>
  waitFor(async () => {
    const text = await page.evaluate(() => document.querySelector('iframe[title="Publish preview"]')?.contentDocument?.body?.textContent ?? '');
    return texts.every((t) => text.includes(t)) ? text : null;
  }, `the preview to show ${texts.join(', ')}`, 15000);

const button = (scope, name) => scope.waitForSelector(`::-p-aria([name="${name}"][role="button"])`);
const gone = (page) => dialogClosed(page, dialogSelector, 15000);

export function register(test, { binary, artifacts }) {
  test('the publish dialog previews a board and writes it as HTML and EPUB; the history window publishes a past step', async () => {
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-publish-'));
    const out = mkdtempSync(join(tmpdir(), 'norvi-e2e-published-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await answerFirstRunQuestions(page);
      const created = await ok(page, 'create_project', { parent, name: 'Atlas', template: null });
      const board = created.project.boards[0];
      const column = board.columns[0].id;
      const harbour = await addCard(page, board.id, column, 'Harbour', 'The gulls cried over the quay.');
      await addCard(page, board.id, column, 'Chart', 'Soundings by the north mole.\n\n| Depth | Place |\n| --- | --- |\n| 4 | Mole |\n');
      await ok(page, 'update_card', { card: harbour, title: 'Harbour', body: 'The storm broke over the quay.', fields: {} });
      await ok(page, 'set_board_sessions', {
        sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
      });
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });

      // The preview shows both cards in the present state.
      let dialog = await openPublish(page);
      await previewHolding(page, ['Harbour', 'The storm broke over the quay.', 'Chart', 'Soundings by the north mole.']);
      await page.screenshot({ path: join(artifacts, 'publish-dialog.png') });

      // Tabbed into, the preview's page holds the focus and its box shows the ring; tabbed out, the ring goes.
      const ringed = () => page.evaluate(() => document.querySelector('iframe[title="Publish preview"]').parentElement.hasAttribute('data-focus-inside'));
      await (await dialog.$('button[aria-label="Zoom in"]')).focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('title')), 'Publish preview');
      await waitFor(ringed, 'the ring around the focused preview', 5000);
      const ring = await page.evaluate(() => getComputedStyle(document.querySelector('iframe[title="Publish preview"]').parentElement).outlineStyle);
      assert.equal(ring, 'solid');
      await page.screenshot({ path: join(artifacts, 'publish-preview-focused.png') });
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      await waitFor(async () => !(await ringed()), 'the ring gone as the focus leaves the preview', 5000);

      // A cover chosen in the dialog is stored with the project and reaches the next preview.
      const cover = join(out, 'harbour-cover.png');
      writeFileSync(cover, Buffer.from(PNG_1X1, 'base64'));
      await (await dialog.$('input[data-cover-input]')).uploadFile(cover);
      await dialog.waitForSelector('::-p-aria([name="Change cover image"][role="button"])', { timeout: 15000 });
      const coverPath = (await ok(page, 'workspace_state')).project.coverImage;
      assert.ok(existsSync(join(parent, 'Atlas', coverPath)), coverPath);
      assert.equal(await dialog.$eval('[aria-live="polite"]', (e) => e.textContent), coverPath.replace(/^attachments\//, ''));

      // HTML in the Folio theme, to a path chosen without its extension.
      await chooseWithKeys(dialog, 'Publishing theme', 'folio');
      await chooseWithKeys(dialog, 'Format', 'html');
      await previewHolding(page, ['Harbour']);
      assert.ok(await page.evaluate(() => document.querySelector('iframe[title="Publish preview"]').contentDocument.body.classList.contains('theme-folio')));
      answerDialogs(app, [join(out, 'Atlas')]);
      await (await button(dialog, 'Publish')).click();
      await gone(page);
      const html = readFileSync(join(out, 'Atlas.html'), 'utf8');
      for (const text of ['The storm broke over the quay.', 'Soundings by the north mole.', 'theme-folio', '<img alt="Cover" src="data:image/png;base64,']) {
        assert.ok(html.includes(text), text);
      }
      const stored = (await ok(page, 'workspace_state')).project.boards.find((b) => b.id === board.id).settings.publish;
      assert.equal(stored.themeId, 'folio');

      // EPUB: the dialog opens again from the stored defaults and stays open to show the table warning.
      dialog = await openPublish(page);
      assert.equal(await dialog.$eval('select[aria-label="Publishing theme"]', (e) => e.value), 'folio');
      await chooseWithKeys(dialog, 'Format', 'epub');
      answerDialogs(app, [join(out, 'Atlas.epub')]);
      await (await button(dialog, 'Publish')).click();
      const checks = await dialog.waitForSelector('[aria-label="Kindle checks"]', { timeout: 15000 });
      assert.deepEqual(await checks.$$eval('li', (items) => items.map((li) => li.textContent)), [
        '“Chart” may contain a table — complex tables can reflow poorly on Kindle.',
      ]);
      const epub = readFileSync(join(out, 'Atlas.epub'));
      assert.equal(epub.subarray(0, 2).toString('latin1'), 'PK');
      assert.ok(epub.includes('application/epub+zip'));
      await page.screenshot({ path: join(artifacts, 'publish-epub-warnings.png') });
      await (await button(dialog, 'Done')).click();
      await gone(page);

      // The history window publishes the board as the first edit left it.
      await (await page.waitForSelector('[role="menubar"] > [role="menuitem"]::-p-text(View)')).click();
      await (await page.waitForSelector('[data-app-menu] ::-p-aria([name="Project History"][role="menuitem"])')).click();
      const history = await appPage(app.browser, '?projectHistory');
      const step = await elementWithText(history, '[aria-label="Timeline"] button', 'The gulls cried', 'the first edit of the card');
      await step.click();
      await (await button(history, 'Publish')).click();
      const past = await history.waitForSelector(dialogSelector);
      const text = await previewHolding(history, ['The gulls cried over the quay.']);
      assert.ok(!text.includes('The storm broke'), text);
      await past.$eval('[data-publish-options]', (e) => [...e.querySelectorAll('h3')].at(-1).scrollIntoView({ block: 'start' }));
      await history.screenshot({ path: join(artifacts, 'publish-history-options.png') });
      await chooseWithKeys(past, 'Publishing theme', 'noir');
      await chooseWithKeys(past, 'Format', 'html');
      answerDialogs(app, [join(out, 'Atlas then.html')]);
      await (await button(past, 'Publish')).click();
      await gone(history);
      assert.ok(readFileSync(join(out, 'Atlas then.html'), 'utf8').includes('The gulls cried over the quay.'));
      assert.ok(existsSync(join(out, 'Atlas.html')));
      const after = (await ok(page, 'workspace_state')).project.boards.find((b) => b.id === board.id).settings.publish;
      assert.equal(after.themeId, 'folio', 'a publish from the history window keeps the stored defaults');
    } finally {
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
      rmSync(out, { recursive: true, force: true });
    }
  });
}
