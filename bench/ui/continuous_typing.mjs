// Run by hand: node bench/ui/continuous_typing.mjs [build/norvi] [card counts, comma separated] [keys]
// In the real host under Xvfb, for a board of each count of cards: opening the board's
// continuous document (a click on the toolbar's button until the loading cover has gone and its
// edited card is drawn), the sections and elements then in the page, the frame times while it
// scrolls, and the typing latency (from the key press to the next frame drawn after it) in its
// edited card, beside the floor: the same typing in the same card opened in a card tab of the
// same project.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { makeBoard } from './boards.mjs';
import { latencyLine, latencyStats, readyPage, recordKeyLatencies, scrollFrames, typeInto } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const counts = (process.argv[3] ?? '50,5000,20000').split(',').map(Number);
const keys = Number(process.argv[4] ?? 120);

const text = (n) => `Scene ${n} opens on the harbour wall. The tide is out and the boats lean in the mud.\n\nShe counts the lamps along the quay, ${n} of them tonight, and waits.`;
const DOCUMENT = 'section[data-workspace-view="continuous"]';
const EDITED = `${DOCUMENT} [data-card-editor] .ProseMirror`;

/** Shows the board with nothing open, and waits for its column. */
async function showBoard(page, board, session) {
  await ok(page, 'set_board_sessions', { sessions: { sessions: { [board]: session }, lastSelection: { kind: 'board', id: board }, recentOpenedCardIds: [] } });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 600000 });
}

/** From the click on the toolbar's button to two frames after the edited card is drawn with no cover. */
const openDocument = (page) =>
  page.evaluate(
    (edited) =>
      new Promise((done) => {
        const started = performance.now();
        document.querySelector('button[aria-label="Continuous document"]').click();
        const check = () => {
          if (document.querySelector(edited) && !document.querySelector('[role="progressbar"][aria-label="Loading cards"]'))
            requestAnimationFrame(() =>
              requestAnimationFrame(() =>
                done({
                  ms: performance.now() - started,
                  sections: document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length,
                  elements: document.getElementsByTagName('*').length,
                }),
              ),
            );
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
    EDITED,
  );

const frameLine = (frames) => {
  const sorted = [...frames].sort((a, b) => a - b);
  return `mean ${(frames.reduce((a, b) => a + b, 0) / frames.length).toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(1)} ms`;
};

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-continuous-'));
try {
  const page = await readyPage(app);
  await recordKeyLatencies(page);
  for (const count of counts) {
    await ok(page, 'create_project', { parent, name: `Document ${count}`, template: null });
    const { board, placed } = await makeBoard(page, 'Manuscript', count, text);
    await showBoard(page, board.id, { openCardIds: [], activeTab: 'board' });
    const opened = await openDocument(page);
    await recordKeyLatencies(page);
    const typed = latencyStats(await typeInto(page, `${EDITED} p:last-child`, keys));
    const scrolled = await scrollFrames(page, '[data-continuous-scroll]', 400);

    // The floor: the same card in a card tab of the same project.
    await showBoard(page, board.id, { openCardIds: [placed[0]], activeTab: placed[0] });
    await page.waitForSelector('[data-card-editor] .ProseMirror', { timeout: 600000 });
    await recordKeyLatencies(page);
    const floor = latencyStats(await typeInto(page, '[data-card-editor] .ProseMirror p:last-child', keys));

    console.log(`${String(count).padStart(6)} cards  opening ${opened.ms.toFixed(0).padStart(6)} ms  ${opened.sections} sections, ${opened.elements} elements  scroll ${frameLine(scrolled)}`);
    console.log(`${String(count).padStart(6)} cards  typing in the document: ${latencyLine(typed)}`);
    console.log(`${String(count).padStart(6)} cards  floor, typing in a card tab: ${latencyLine(floor)}   ratio of the medians ${(typed.median / floor.median).toFixed(2)}`);
    await ok(page, 'close_project', {});
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
