// Start-up of the web UI, run by hand: node bench/ui/startup.mjs [build/norvi] [runs] [other norvi]
// Per run, in turns: the time from starting the process to the home (welcome) page drawn, and
// the time from starting the process to a page of the app scheme without any script drawn as the
// first page of a fresh process (the host is told so through NORVI_BENCH_FIRST_PAGE), which pays
// the same process, window and renderer start. Also the figure measured before: the process start
// up to the home page's navigation plus the drawing of a static app file in the already running
// renderer. Beside them, the home page's first contentful paint from the page's own time origin,
// which leaves out the process and window start that a loaded machine moves most, and the same for
// the home page drawn (its navigation to the welcome page's mark seen), the share of the start
// that the page's own work makes. And the size
// of the UI bundle as embedded (Brotli, quality 11).
// Given a second binary (a build before a change, say), the two start in alternate order in each
// run (A then B, then B then A), and beside each binary's figures the bench gives the median of
// the differences within each run (the second binary's figure less the first's) and in how many
// runs the second binary's was the lower: a loaded machine moves both of a run alike.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { launchNorvi, waitFor } from '../../tests/e2e/harness.mjs';

const binaries = [resolve(process.argv[2] ?? 'build/norvi'), ...(process.argv[4] ? [resolve(process.argv[4])] : [])];
const runs = Number(process.argv[3] ?? 5);

// Polls often, so that the figure is not rounded up to the poll.
const poll = (check, what) => waitFor(check, what, 60000, 5);

const pageAt = (app, path) => poll(async () => (await app.browser.pages()).find((p) => p.url().startsWith(`norvi-app://app/${path}`)), path);

async function home(binary) {
  const started = Date.now();
  const app = await launchNorvi(binary);
  try {
    const page = await pageAt(app, 'index.html');
    const drawn = await poll(
      () => page.evaluate(() => (document.querySelector('[data-norvi-ready]') ? Date.now() : null)),
      'the welcome page',
    );
    const navigated = await page.evaluate(() => performance.timeOrigin);
    const painted = await poll(
      () => page.evaluate(() => performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')?.startTime),
      "the home page's first contentful paint",
    );
    await page.goto('norvi-app://app/favicon.png', { waitUntil: 'load' });
    const warm = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
    return { home: drawn - started, warm: navigated - started + warm, painted, page: drawn - navigated };
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}

async function blank(binary) {
  const started = Date.now();
  const app = await launchNorvi(binary, { env: { NORVI_BENCH_FIRST_PAGE: 'favicon.png' } });
  try {
    const page = await pageAt(app, 'favicon.png');
    const loaded = await poll(
      () => page.evaluate(() => {
        const [entry] = performance.getEntriesByType('navigation');
        return entry && entry.loadEventEnd > 0 ? performance.timeOrigin + entry.loadEventEnd : null;
      }),
      'the static page',
    );
    return loaded - started;
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}

const results = binaries.map(() => []);
for (let i = 0; i < runs; i++) {
  const order = i % 2 === 0 ? binaries.map((_, b) => b) : binaries.map((_, b) => binaries.length - 1 - b);
  for (const b of order) {
    const run = { ...(await home(binaries[b])), blank: await blank(binaries[b]) };
    results[b].push({ ...run, ratio: run.home / run.blank });
  }
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The median of a figure over the runs of one binary, and its range.
const figure = (of, key) => {
  const values = of.map((r) => r[key]);
  return { median: median(values), text: `median ${median(values).toFixed(0)} ms (range ${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})` };
};
console.log(`runs: ${runs}`);
binaries.forEach((binary, b) => {
  const of = results[b];
  if (binaries.length > 1) console.log(`${binary}:`);
  const homeMs = figure(of, 'home');
  const blankMs = figure(of, 'blank');
  const warmMs = figure(of, 'warm');
  const paintedMs = figure(of, 'painted');
  const pageMs = figure(of, 'page');
  const ratios = of.map((r) => r.ratio);
  console.log(`process start to home page drawn: ${homeMs.text}`);
  console.log(`process start to a static app page drawn as the first page: ${blankMs.text}`);
  console.log(`ratio: ${(homeMs.median / blankMs.median).toFixed(2)} (of each run: median ${median(ratios).toFixed(2)}, range ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`);
  console.log(`the home page's navigation to its first contentful paint: ${paintedMs.text}`);
  console.log(`the home page's navigation to the welcome page drawn: ${pageMs.text}`);
  console.log(`process start to the home page's navigation plus a static app page in the running renderer: ${warmMs.text} (ratio ${(homeMs.median / warmMs.median).toFixed(2)})`);
});
if (binaries.length > 1) {
  console.log(`the second less the first, within each run:`);
  for (const [key, unit, digits] of [['home', ' ms', 0], ['ratio', '', 3], ['painted', ' ms', 0], ['page', ' ms', 0]]) {
    const differences = results[1].map((r, i) => r[key] - results[0][i][key]);
    const lower = differences.filter((d) => d < 0).length;
    console.log(`  ${key}: median ${median(differences).toFixed(digits)}${unit}, the second lower in ${lower} of ${runs} runs`);
  }
}

const dist = resolve('ui/dist');
const files = (dir) => readdirSync(dir).flatMap((name) => (statSync(join(dir, name)).isDirectory() ? files(join(dir, name)) : [join(dir, name)]));
let raw = 0;
let packed = 0;
for (const file of files(dist)) {
  const bytes = readFileSync(file);
  raw += bytes.length;
  packed += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(`UI bundle: ${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB compressed as embedded`);
