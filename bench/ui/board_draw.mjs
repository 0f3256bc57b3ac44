// Run by hand: node bench/ui/board_draw.mjs [build/norvi] [kanban cards] [document cards] [document reloads]
// In the real host under Xvfb: the time to first draw and the frame times while scrolling of a
// kanban board of many cards and of the continuous document of a board, each against a plain
// page of the app scheme that draws the same titles and texts as static HTML, in the same run.
// A view's first draw is given whole (from the page's navigation, the native opening of the
// project included) and as its drawing part (from the moment the shell shows the project); the
// continuous document's figure also names the time the native side takes to read its bodies.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { makeBoard as makeShared } from './boards.mjs';
import { scrollFrames } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const kanbanCards = Number(process.argv[3] ?? 2000);
const documentCards = Number(process.argv[4] ?? 500);
const documentReloads = Number(process.argv[5] ?? 7);

const text = (n) =>
  `Scene ${n} opens on the harbour wall. The tide is out and the boats lean in the mud.\n\nShe counts the lamps along the quay, ${n} of them tonight, and waits.`;

/** Notes, in every page from now on, when the shell first shows an open project. */
const markProjectShown = (page) =>
  page.evaluateOnNewDocument(() => {
    const seen = () => {
      if (window.__projectShownAt === undefined && document.querySelector('[data-norvi-ready="project"]')) window.__projectShownAt = performance.now();
      return window.__projectShownAt !== undefined;
    };
    const observer = new MutationObserver(() => seen() && observer.disconnect());
    observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-norvi-ready'] });
  });

/**
 * Two frames after `ready()` holds: the milliseconds from the page's navigation (whole) and from
 * the moment the shell showed the project (drawing).
 */
async function drawnAfterNavigation(page, ready, arg) {
  await page.waitForFunction(ready, { timeout: 600000, polling: 'raf' }, arg);
  const whole = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))));
  const shown = await page.evaluate(() => window.__projectShownAt ?? 0);
  return { whole, drawing: whole - shown };
}

/** The milliseconds the native side takes to answer a board's bodies in the document's batches of eight. */
const nativeBodyReading = (page, ids) =>
  page.evaluate(async (all) => {
    const started = performance.now();
    await window.__norvi.invoke('load_card_bodies', { cards: all.slice(0, 1) });
    for (let at = 1; at < all.length; at += 8) await window.__norvi.invoke('load_card_bodies', { cards: all.slice(at, at + 8) });
    return performance.now() - started;
  }, ids);

const middle = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
/** The median of the draws' whole and drawing figures, each on its own. */
const median = (draws) => ({ whole: middle(draws.map((d) => d.whole)), drawing: middle(draws.map((d) => d.drawing)) });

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
  return { draw, frames: summary(await scrollFrames(page, '#list', 40)) };
}

/** A new board with `count` cards in its first column, all made by one command. */
async function makeBoard(page, name, count) {
  const { board, made, placed } = await makeShared(page, name, count, text);
  const titleOf = new Map(made.project.cards.map((c) => [c.id, c.title]));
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
  await markProjectShown(page);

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
  results.kanban = { ...kanbanDraw, frames: summary(await scrollFrames(page, '[data-board-scroll] section[id^="column-"] > div', 40)) };
  results.kanbanStatic = await measureStatic(page, big.cards);

  // The continuous document of the other board.
  const open = { continuousDocumentOpen: true, activeTab: 'continuous', continuousAnchorCardId: null, openCardIds: [] };
  await page.goto('norvi-app://app/index.html');
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await ok(page, 'set_board_sessions', { sessions: { sessions: { [doc.board.id]: open }, lastSelection: { kind: 'board', id: doc.board.id } } });
  // The first loading after the cards were made also has the native side read their new files;
  // the median of the reloads after it is the document's usual first draw.
  const documentDraws = [];
  for (let reload = 0; reload <= documentReloads; reload += 1) {
    await page.reload();
    documentDraws.push(
      await drawnAfterNavigation(
        page,
        (n) => document.querySelectorAll('section[data-workspace-view="continuous"] section[data-card-id]').length >= n && !document.querySelector('[role="progressbar"]'),
        documentCards,
      ),
    );
  }
  const [firstDocumentDraw, ...laterDocumentDraws] = documentDraws;
  results.document = { ...median(laterDocumentDraws), frames: summary(await scrollFrames(page, 'section[data-workspace-view="continuous"] > div', 40)) };
  const bodyReading = await nativeBodyReading(page, doc.cards.map((c) => c.id));
  const staticDraws = [];
  for (let draw = 0; draw < documentReloads; draw += 1) {
    await page.goto('norvi-app://app/index.html');
    staticDraws.push(await measureStatic(page, doc.cards));
  }
  results.documentStatic = { draw: middle(staticDraws.map((d) => d.draw)), frames: staticDraws[0].frames };

  const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
  for (const [name, { whole, drawing, draw, frames }] of Object.entries(results)) {
    const first = draw !== undefined ? `static ${ms(draw)}` : `whole ${ms(whole)}  drawing ${ms(drawing)}`;
    console.log(`${name.padEnd(15)} first draw ${first}   scroll ${JSON.stringify(frames)}`);
  }
  const ratio = (view, page_) => `whole ${(view.whole / page_.draw).toFixed(2)}x, drawing ${(view.drawing / page_.draw).toFixed(2)}x`;
  console.log(`kanban first draw / static: ${ratio(results.kanban, results.kanbanStatic)}`);
  console.log(`document first draw / static: ${ratio(results.document, results.documentStatic)} (medians of ${documentReloads} reloads and ${documentReloads} static draws)`);
  console.log(`document first draw on the first reload after the cards were made: ${ratio(firstDocumentDraw, results.documentStatic)}`);
  console.log(`document: the native side reads the ${doc.cards.length} bodies in batches of 8 in ${ms(bodyReading)} (inside its drawing part)`);
  console.log(
    `document drawing without the native body reading / static: ${((results.document.drawing - bodyReading) / results.documentStatic.draw).toFixed(2)}x`,
  );
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
