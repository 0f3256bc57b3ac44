// Run by hand: node bench/ui/views_draw.mjs [build/norvi] [card counts, comma separated]
// In the real host under Xvfb: for a project of each count of cards (one board holding them all,
// and two timelines of every card with a label every 250, one down and one across), the first
// draw, the elements in the page and the frame times while scrolling of the views that list
// cards — all cards (a filter), the board's list view, the timeline down its column and across
// its row (scrolled sideways) — each beside the floor: as many plain elements drawn as one
// static piece of HTML in the same page, and the same view of a project of 50 cards.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { makeBoard } from './boards.mjs';
import { readyPage, scrollFrames } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const counts = (process.argv[3] ?? '5000,20000').split(',').map(Number);
const FLOOR_VIEW = 50;
const LABEL_EVERY = 250;

const text = (n) => `Scene ${n} opens on the harbour wall. The tide is out and the boats lean in the mud.`;

/** A project of `count` cards on one board and on two timelines (down and across), written into a new folder; answers its root and its boards' ids. */
async function writeProject(page, parent, count) {
  await ok(page, 'create_project', { parent, name: `Views ${count}`, template: null });
  const { board, placed, made } = await makeBoard(page, 'Big', count, text);
  const timelines = {};
  for (const [name, orientation] of [['Dates', 'vertical'], ['Dates across', 'horizontal']]) {
    const state = await ok(page, 'create_timeline', { name });
    timelines[orientation] = state.project.boards.find((b) => b.name === name).id;
  }
  const root = made.root ?? (await ok(page, 'workspace_state')).root;
  await ok(page, 'close_project', {});
  // The timelines' items written into their files: one command for each card would take minutes.
  const boards = join(root, 'boards');
  for (const [orientation, id] of Object.entries(timelines)) {
    const file = readdirSync(boards)
      .map((name) => join(boards, name))
      .find((path) => JSON.parse(readFileSync(path, 'utf8')).id === id);
    const stored = JSON.parse(readFileSync(file, 'utf8'));
    const items = placed.flatMap((cardId, i) => [...(i % LABEL_EVERY === 0 ? [{ kind: 'label', id: `year${i}`, text: `Year ${i / LABEL_EVERY}` }] : []), { kind: 'card', cardId }]);
    stored.timeline = { ...(stored.timeline ?? {}), orientation, items };
    writeFileSync(file, JSON.stringify(stored, null, 2));
  }
  return { root, board: board.id, timeline: timelines.vertical, across: timelines.horizontal };
}

const rooms = (ids) => [
  { name: 'all cards', selection: { kind: 'filter', id: 'allCards' }, session: {}, region: '[data-workspace-view="filter"]', tile: '[data-workspace-view="filter"] [data-card-id]' },
  { name: 'list view', selection: { kind: 'board', id: ids.board }, session: { boardDisplayMode: 'list' }, region: '[data-workspace-view="board"] [data-board-scroll]', tile: 'table tr[data-card-id]' },
  { name: 'timeline', selection: { kind: 'board', id: ids.timeline }, session: {}, region: '[data-workspace-view="timeline"] [data-board-scroll]', tile: '[data-workspace-view="timeline"] [data-timeline-card-id]' },
  { name: 'timeline across', selection: { kind: 'board', id: ids.across }, session: {}, region: '[data-workspace-view="timeline"] [data-board-scroll]', tile: '[data-workspace-view="timeline"] [data-timeline-card-id]', axis: 'across' },
];

/** The milliseconds from the page's navigation to two frames after the room's first tile is drawn, and the elements then in the page. */
async function firstDraw(page, room) {
  const key = room.selection.kind === 'filter' ? `filter:${room.selection.id}` : room.selection.id;
  await ok(page, 'set_board_sessions', { sessions: { sessions: { [key]: room.session }, lastSelection: room.selection } });
  await page.reload();
  const ready = await page.waitForFunction((s) => document.querySelector(s) !== null, { timeout: 600000, polling: 'raf' }, room.tile);
  await ready.dispose();
  return page.evaluate(
    () =>
      new Promise((done) =>
        requestAnimationFrame(() => requestAnimationFrame(() => done({ ms: performance.now(), elements: document.getElementsByTagName('*').length }))),
      ),
  );
}

/** The mean and 95th percentile frame times (ms) while the region scrolls 400 pixels a frame (down, or across) for two seconds. */
const scrollCost = async (page, selector, axis) => {
  const sorted = (await scrollFrames(page, selector, 400, axis)).sort((a, b) => a - b);
  return { meanMs: +(sorted.reduce((a, b) => a + b, 0) / sorted.length).toFixed(1), p95Ms: +sorted[Math.floor(sorted.length * 0.95)].toFixed(1) };
};

/** As many plain elements as the view has cards, drawn as one static piece of HTML over the page. */
const plainFloor = (page, count) =>
  page.evaluate(
    (n) =>
      new Promise((done) => {
        const started = performance.now();
        const cover = document.createElement('div');
        cover.style.cssText = 'position:fixed;inset:0;overflow:auto;z-index:99999;background:#fff';
        let html = '';
        for (let i = 0; i < n; i += 1) html += `<article style="margin:8px;padding:12px;border:1px solid #ccc"><h3>Scene ${i}</h3><p>The tide is out.</p></article>`;
        cover.innerHTML = html;
        document.body.appendChild(cover);
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const ms = performance.now() - started;
            cover.remove();
            done(ms);
          }),
        );
      }),
    count,
  );

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-views-'));
try {
  const page = await readyPage(app);
  const projects = {};
  for (const count of [FLOOR_VIEW, ...counts]) projects[count] = await writeProject(page, join(parent), count);
  for (const count of [FLOOR_VIEW, ...counts]) {
    const ids = projects[count];
    await ok(page, 'open_project', { root: ids.root });
    for (const room of rooms(ids)) {
      const drawn = await firstDraw(page, room);
      const frames = await scrollCost(page, room.region, room.axis);
      const floor = count === FLOOR_VIEW ? '' : `   floor: ${count} plain elements ${(await plainFloor(page, count)).toFixed(0)} ms`;
      console.log(`${String(count).padStart(6)} cards  ${room.name.padEnd(15)} first draw ${drawn.ms.toFixed(0).padStart(6)} ms  ${String(drawn.elements).padStart(6)} elements  scroll ${JSON.stringify(frames)}${floor}`);
    }
    await ok(page, 'close_project', {});
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
