// Memory of the real application while an author reopens a project and reloads its window, run
// by hand: node bench/ui/reopen_memory.mjs [build/norvi] [cards ...]
// Per size (default 50, 5000, 20000 cards of 200 words, each in a fresh program): a synthetic
// project is written by build/bench/norvi_reopen_memory_bench --write, opened from the page and
// drawn on its board; then closed and opened again 5 times and the window reloaded 3 times,
// each time waiting until the board is drawn again. After the first opening and at the end it
// prints the resident set (VmRSS) of the native process and, apart, the sum over the web
// engine's processes, and the native commands the page sent on its last reload.
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import { resolve } from 'node:path';
import { launchNorvi, ok, waitFor } from '../../tests/e2e/harness.mjs';
import { readyPage, writeSyntheticProject } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [50, 5000, 20000];

const statusOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return '';
  }
};
const rssMib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(statusOf(pid))?.[1] ?? 0) / 1024;
const parentOf = (pid) => Number(/PPid:\s+(\d+)/.exec(statusOf(pid))?.[1] ?? 0);
const nameOf = (pid) => /Name:\s+(\S+)/.exec(statusOf(pid))?.[1] ?? '';
const allPids = () => readdirSync('/proc').filter((e) => /^\d+$/.test(e)).map(Number);
const descends = (pid, ancestor) => {
  for (let p = pid; p > 1; p = parentOf(p)) if (p === ancestor) return true;
  return false;
};

const homeOf = (pid) => {
  try {
    return /(?:^|\0)HOME=([^\0]*)/.exec(readFileSync(`/proc/${pid}/environ`, 'utf8'))?.[1];
  } catch {
    return undefined;
  }
};

/** The native process (the one started with the run's home) and the web engine's processes under it. */
function processes(home) {
  const native = allPids().filter((pid) => nameOf(pid) === 'norvi' && homeOf(pid) === home);
  if (native.length !== 1) throw new Error(`found ${native.length} norvi processes`);
  const engine = allPids().filter((pid) => pid !== native[0] && descends(pid, native[0]));
  return { native: native[0], engine };
}

const figures = (procs) => ({
  native: rssMib(procs.native),
  engine: procs.engine.reduce((sum, pid) => sum + rssMib(pid), 0),
});

// Notes the native commands the page sends from its first script on, through every reload.
const noteCommands = (page) =>
  page.evaluateOnNewDocument(() => {
    window.__sentCommands = [];
    const wrap = () => {
      const transport = window.qt?.webChannelTransport;
      if (!transport) return setTimeout(wrap, 0);
      const send = transport.send.bind(transport);
      transport.send = (message) => {
        try {
          const data = JSON.parse(message);
          if (data.method !== undefined && Array.isArray(data.args) && typeof data.args[0] === 'string') {
            window.__sentCommands.push(data.args[0]);
          }
        } catch {}
        send(message);
      };
    };
    wrap();
  });

const drawn = (page) => page.waitForSelector('[data-norvi-ready="project"]', { timeout: 120000 });

async function run(cards) {
  const { folder, root } = writeSyntheticProject(binary, cards, 'norvi-bench-reopen-');
  const app = await launchNorvi(binary);
  try {
    const page = await readyPage(app);
    const procs = () => processes(app.home);
    await noteCommands(page);
    await ok(page, 'open_project', { root });
    await page.reload();
    await drawn(page);
    // The index is built on a thread after the first opening; its end is waited for.
    await waitFor(async () => (await ok(page, 'search_index_status')) === 'ready', 'the index', 600000, 500);
    const first = figures(procs());
    for (let i = 0; i < 5; i += 1) {
      await ok(page, 'close_project');
      await ok(page, 'open_project', { root });
      await drawn(page);
    }
    for (let i = 0; i < 3; i += 1) {
      await page.reload();
      await drawn(page);
    }
    await new Promise((r) => setTimeout(r, 2000));
    const last = figures(procs());
    const sent = await page.evaluate(() => window.__sentCommands);
    const row = (when, f) =>
      console.log(`${String(cards).padStart(6)} cards  ${when.padEnd(24)} native RSS ${f.native.toFixed(1).padStart(7)} MiB  web engine RSS ${f.engine.toFixed(1).padStart(7)} MiB`);
    row('first open', first);
    row('5 reopens + 3 reloads', last);
    console.log(`        native/first ${(last.native / first.native).toFixed(2)}, web engine/first ${(last.engine / first.engine).toFixed(2)}`);
    console.log(`        commands of the last reload: ${[...new Set(sent)].join(' ')}`);
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

for (const cards of sizes) await run(cards);
