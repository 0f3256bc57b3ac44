// Run by hand: node bench/ui/board_draw.mjs [build/norvi] [kanban cards] [document cards]
// In the real host under Xvfb: the time to first draw and the frame times while scrolling of a
// kanban board of many cards and of the continuous document of a board, each against a plain
// page of the app scheme that draws the same titles and texts as static HTML, in the same run.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const kanbanCards = Number(process.argv[3] ?? 2000);
const documentCards = Number(process.argv[4] ?? 500);

const text = (n) =>
  `Scene ${n} opens on the harbour wall. The tide is out and the boats lean in the mud.\n\nShe counts the lamps along the quay, ${n} of them tonight, and waits.`;

/** Milliseconds from the page's navigation to two frames after `ready()` holds. */
async function drawnAfterNavigation(page, ready, arg) {
  await page.waitForFunction(ready, { timeout: 600000, polling: 'raf' }, arg);
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))));
}

/** Frame times (ms) while the element scrolls down in steps for about two seconds. */
function scrollFrames(page, selector) {
  return page.evaluate(
    (s) =>
      new Promise((resolveFrames) => {
        const element = document.querySelector(s) ?? document.scrollingElement;
        const frames = [];
        let last = performance.now();
        const started = last;
        const step = () => {
          const now = performance.now();
          frames.push(now - last);
          last = now;
          element.scrollTop += 40;
          if (now - started < 2000) requestAnimationFrame(step);
          else resolveFrames(frames.slice(1));
        };
        requestAnimationFrame(step);
      }),
    selector,
  );
}

const summary = (frames) => {
  const sorted = [...frames].sort((a, b) => a - b);
  const mean = frames.reduce((a, b) => a + b, 0) / frames.length;
  return { meanMs: +mean.toFixed(2), p95Ms: +sorted[Math.floor(sorted.length * 0.95)].toFixed(2), fps: +(1000 / mean).toFixed(1) };
};

/** The same titles and texts as one static page. */
const staticPage = (cards) =>
  `<!doctype html><html><body style="margin:0;font:14px sans-serif"><div id="list" style="height:100vh;overflow:auto">${cards
    .map((c) => `<article style="margin:8px;padding:12px;border:1px solid #ccc"><h3>${c.title}</h3><p>${c.body.replace(/\n/g, '<br>')}</p></article>`)
    .join('')}</div></body></html>`;

/** The static page written into the app's own page (navigation off the app is refused). */
async function measureStatic(page, cards) {
  const draw = await page.evaluate(
    (html) =>
      new Promise((resolveDraw) => {
        const started = performance.now();
        document.open();
        document.write(html);
        document.close();
        requestAnimationFrame(() => requestAnimationFrame(() => resolveDraw(performance.now() - started)));
      }),
    staticPage(cards),
  );
  return { draw, frames: summary(await scrollFrames(page, '#list')) };
}

/** A new board with `count` cards in its first column, all made by one command. */
async function makeBoard(page, name, count) {
  const state = await ok(page, 'create_board', { name, role: 'story' });
  const board = state.project.boards.find((b) => b.name === name);
  const wanted = Array.from({ length: count }, (_, i) => ({ title: `Scene ${i + 1}`, column: board.columns[0].id, bodyMarkdown: text(i + 1), fieldValues: {} }));
  await ok(page, 'apply_generated_board', { board: board.id, cards: wanted, gapsMarkdown: null });
  const made = await ok(page, 'workspace_state');
  const titleOf = new Map(made.project.cards.map((c) => [c.id, c.title]));
  const placed = made.project.boards.find((b) => b.id === board.id).columns[0].placements.map((p) => p.card);
  const cards = placed.map((id) => ({ id, title: titleOf.get(id), body: text(Number(titleOf.get(id).slice(6))) }));
  return { board, cards };
}

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-board-'));
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await ok(page, 'create_project', { parent, name: 'Bench', template: null });
  const big = await makeBoard(page, 'Big', kanbanCards);
  const doc = await makeBoard(page, 'Document', documentCards);
  const results = {};

  // The kanban board: selected, then the page reloaded and timed to its tiles.
  const sessions = { sessions: { [big.board.id]: { boardDisplayMode: 'board' } }, lastSelection: { kind: 'board', id: big.board.id } };
  await ok(page, 'set_board_sessions', { sessions });
  await page.reload();
  // Drawn: the column counts every card and shows its first tiles (a long column draws only
  // the tiles near its visible part).
  const kanbanDraw = await drawnAfterNavigation(
    page,
    (n) => {
      const column = document.querySelector('[data-board-scroll] section[id^="column-"]');
      return column?.querySelector('h3 span')?.textContent === String(n) && column.querySelector('[data-card-id]') !== null;
    },
    kanbanCards,
  );
  results.kanban = { draw: kanbanDraw, frames: summary(await scrollFrames(page, '[data-board-scroll] section[id^="column-"] > div')) };
  results.kanbanStatic = await measureStatic(page, big.cards);

  // The continuous document of the other board.
  const open = { continuousDocumentOpen: true, activeTab: 'continuous', continuousAnchorCardId: null, openCardIds: [] };
  await page.goto('norvi-app://app/index.html');
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await ok(page, 'set_board_sessions', { sessions: { sessions: { [doc.board.id]: open }, lastSelection: { kind: 'board', id: doc.board.id } } });
  await page.reload();
  const documentDraw = await drawnAfterNavigation(
    page,
    (n) => document.querySelectorAll('section[data-workspace-view="continuous"] section[data-card-id]').length >= n && !document.querySelector('[role="progressbar"]'),
    documentCards,
  );
  results.document = { draw: documentDraw, frames: summary(await scrollFrames(page, 'section[data-workspace-view="continuous"] > div')) };
  results.documentStatic = await measureStatic(page, doc.cards);

  for (const [name, { draw, frames }] of Object.entries(results))
    console.log(`${name.padEnd(15)} first draw ${draw.toFixed(0).padStart(6)} ms   scroll ${JSON.stringify(frames)}`);
  console.log(`kanban first draw / static: ${(results.kanban.draw / results.kanbanStatic.draw).toFixed(2)}`);
  console.log(`document first draw / static: ${(results.document.draw / results.documentStatic.draw).toFixed(2)}`);
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
