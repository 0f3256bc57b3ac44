// Run by hand: node bench/ui/editor_typing.mjs [path to norvi] [keys]
// In the real host under Xvfb, with a card of 20,000 words: the time to open the card in the
// editor (a click on its tab until its last words are on the page), and the typing latency
// (from the key press to the next frame drawn after it) in the card editor against a plain
// contenteditable element holding the same text in the same page.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { latencyLine, latencyStats, recordKeyLatencies, typeInto } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const keys = Number(process.argv[3] ?? 200);
const WORDS = 20000;

const vocabulary = 'the keeper climbed stairs at dusk counting each step as his father had lamp was cold and glass thick with salt'.split(' ');
function longBody() {
  const paragraphs = [];
  let words = 0;
  let n = 0;
  while (words < WORDS) {
    const length = Math.min(120, WORDS - words);
    const paragraph = Array.from({ length }, (_, i) => vocabulary[(n + i * 7) % vocabulary.length]);
    paragraph[0] = paragraph[0][0].toUpperCase() + paragraph[0].slice(1);
    paragraphs.push(`${paragraph.join(' ')}.`);
    words += length;
    n++;
  }
  return `${paragraphs.join('\n\n')} finalword`;
}

const show = (label, s) => console.log(`${label}: ${latencyLine(s)}`);

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-editor-'));
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const created = await ok(page, 'create_project', { parent, name: 'Bench', template: null });
  const board = created.project.boards[0];
  const made = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: 'Long' });
  const card = made.project.cards[0].id;
  const body = longBody();
  await ok(page, 'update_card', { card, title: 'Long', body, fields: {} });
  await ok(page, 'set_board_sessions', {
    sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: 'board' } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
  });
  await page.reload();
  await page.waitForSelector('[role="tablist"] [role="tab"]', { timeout: 30000 });

  // Opening: a click on the card's tab until the body's last word is on the page.
  await page.waitForFunction(() => [...document.querySelectorAll('[role="tab"]')].some((t) => t.textContent.includes('Long')));
  const tab = await page.evaluateHandle(() => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes('Long')));
  const opened = await page.evaluate(
    (element) =>
      new Promise((done) => {
        const started = performance.now();
        element.click();
        const check = () => {
          const editor = document.querySelector('[data-card-editor] .ProseMirror');
          if (editor && editor.textContent.endsWith('finalword')) done(performance.now() - started);
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
    tab,
  );
  console.log(`opening a card of ${WORDS} words in the editor: ${opened.toFixed(0)} ms`);

  await recordKeyLatencies(page);
  const editor = latencyStats(await typeInto(page, '[data-card-editor] .ProseMirror p:last-child', keys));

  // The same text in a plain contenteditable element laid over the page.
  await page.evaluate((text) => {
    const plain = document.createElement('div');
    plain.id = 'plain-editable';
    plain.contentEditable = 'true';
    plain.className = 'editor-body editor-page-wide';
    Object.assign(plain.style, { position: 'fixed', inset: '0', overflow: 'auto', zIndex: '100', background: 'white' });
    for (const paragraph of text.split('\n\n')) {
      const p = document.createElement('p');
      p.textContent = paragraph;
      plain.appendChild(p);
    }
    document.body.appendChild(plain);
    plain.lastElementChild.scrollIntoView();
  }, body);
  const plain = latencyStats(await typeInto(page, '#plain-editable p:last-child', keys));

  show('card editor, key press to next frame', editor);
  show('plain contenteditable, key press to next frame', plain);
  console.log(`ratio of the medians: ${(editor.median / plain.median).toFixed(2)}`);
} finally {
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
