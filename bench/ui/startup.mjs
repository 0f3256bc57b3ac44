// Start-up of the web UI, run by hand: node bench/ui/startup.mjs [build/norvi] [runs]
// Per run: the time from starting the process to the home (welcome) page drawn, against the
// time the same host takes, in the same run, to draw a page of the app scheme without any
// script (the process start up to the first page's navigation, plus the drawing of a static
// app file). Also the size of the UI bundle as embedded (Brotli, quality 11).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { appPage, launchNorvi, waitFor } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const runs = Number(process.argv[3] ?? 5);

async function once() {
  const started = Date.now();
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    const drawn = await waitFor(
      () => page.evaluate(() => (document.querySelector('[data-norvi-ready]') ? Date.now() : null)).catch(() => null),
      'the welcome page',
    );
    const navigated = await page.evaluate(() => performance.timeOrigin);
    await page.goto('norvi-app://app/favicon.png', { waitUntil: 'load' });
    const blank = await page.evaluate(() => {
      const [entry] = performance.getEntriesByType('navigation');
      return entry.loadEventEnd;
    });
    return { home: drawn - started, blank: navigated - started + blank };
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}

const results = [];
for (let i = 0; i < runs; i++) results.push(await once());
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const home = median(results.map((r) => r.home));
const blank = median(results.map((r) => r.blank));
console.log(`runs: ${runs}`);
console.log(`process start to home page drawn: median ${home.toFixed(0)} ms`);
console.log(`process start to a static app page drawn: median ${blank.toFixed(0)} ms`);
console.log(`ratio: ${(home / blank).toFixed(2)}`);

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
