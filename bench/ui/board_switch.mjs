// Run by hand: node bench/ui/board_switch.mjs [build/norvi] [board counts, comma separated]
// In the real host under Xvfb: for a project of each count of boards, the time from a click on a
// board's entry in the sidebar to two frames after the window shows that board, switching back
// and forth between two boards of 20 cards at the two ends of the list (the other boards are
// empty). The floor is the same switch in a project of the fewest boards, in the same run.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { makeBoard } from './boards.mjs';
import { readyPage } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const counts = (process.argv[3] ?? '20,300,1000').split(',').map(Number).sort((a, b) => a - b);
const SWITCHES = 12;
const text = (n) => `Scene ${n} opens on the harbour wall.`;

/**
 * A project of `count` boards: the two ends made by the commands, the ones between written as
 * copies of an empty board's file (a command each would take minutes). Answers its root and the
 * two ends' ids.
 */
async function writeProject(page, parent, count) {
  await ok(page, 'create_project', { parent, name: `Boards ${count}`, template: null });
  const first = (await makeBoard(page, 'Aardvark', 20, text)).board.id;
  const last = (await makeBoard(page, 'Zebra', 20, text)).board.id;
  const state = await ok(page, 'create_board', { name: 'Empty', role: 'notes' });
  const empty = state.project.boards.find((b) => b.name === 'Empty');
  const root = state.root;
  await ok(page, 'close_project', {});
  const boards = join(root, 'boards');
  const file = readdirSync(boards)
    .map((name) => join(boards, name))
    .find((path) => JSON.parse(readFileSync(path, 'utf8')).id === empty.id);
  const stored = readFileSync(file, 'utf8');
  for (let i = 1; i <= count - state.project.boards.length; i += 1) {
    const copy = JSON.parse(stored);
    copy.id = `${empty.id}-${i}`;
    copy.name = `Notes ${String(i).padStart(4, '0')}`;
    writeFileSync(join(boards, `notes-${i}.json`), JSON.stringify(copy, null, 2));
  }
  return { root, first, last };
}

/** The milliseconds from a click on the board's sidebar entry to two frames after the board is shown. */
const switchTo = (page, id) =>
  page.evaluate(
    (board) =>
      new Promise((done) => {
        const entry = document.querySelector(`nav[aria-label="Project navigation"] a[href="#board-${CSS.escape(board)}"]`);
        const started = performance.now();
        entry.click();
        const shown = () =>
          document.querySelector(`nav[aria-label="Project navigation"] a[href="#board-${CSS.escape(board)}"][aria-current="page"]`) &&
          document.querySelector('[data-workspace-view="board"] [data-cell-id]');
        const wait = () => (shown() ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - started))) : requestAnimationFrame(wait));
        wait();
      }),
    id,
  );

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-switch-'));
try {
  const page = await readyPage(app);
  let floor = null;
  for (const count of counts) {
    const ids = await writeProject(page, parent, count);
    const state = await ok(page, 'open_project', { root: ids.root });
    if (state.project.boards.length !== count) throw new Error(`${state.project.boards.length} boards open, not ${count}`);
    await page.reload();
    await page.waitForSelector(`nav[aria-label="Project navigation"] a[href="#board-${ids.first}"]`, { timeout: 600000 });
    const times = [];
    for (let i = 0; i < SWITCHES; i += 1) times.push(await switchTo(page, i % 2 === 0 ? ids.last : ids.first));
    // The first two switches draw each board for the first time: the rest are the ones an author repeats.
    const repeated = times.slice(2).sort((a, b) => a - b);
    const median = repeated[Math.floor(repeated.length / 2)];
    floor ??= median;
    console.log(
      `${String(count).padStart(5)} boards  switch median ${median.toFixed(0).padStart(5)} ms  worst ${repeated[repeated.length - 1].toFixed(0).padStart(5)} ms  first ${times[0].toFixed(0).padStart(5)} ms   floor: the switch with ${counts[0]} boards ${floor.toFixed(0)} ms`,
    );
    await ok(page, 'close_project', {});
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
