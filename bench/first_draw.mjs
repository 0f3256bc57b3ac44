// Run by hand: node bench/first_draw.mjs [path to norvi] [runs]
// Times, in one process of the real host under Xvfb: from the process start to the first
// contentful paint of the main window's page, and, in the same run, from a navigation to its
// first paint for the app's page (reloaded) against a minimal document of the app scheme.
import { resolve } from 'node:path';
import { appPage, launchNorvi } from '../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const runs = Number(process.argv[3] ?? 5);

// The first paint of the page's current document, in ms after its navigation started; and the
// document's time origin (epoch ms).
async function firstPaint(page, name) {
  await page.waitForFunction((n) => performance.getEntriesByName(n).length > 0, { timeout: 60000 }, name);
  return page.evaluate((n) => ({ at: performance.getEntriesByName(n)[0].startTime, origin: performance.timeOrigin }), name);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = { start: [], page: [], blank: [] };
for (let i = 0; i < runs; i++) {
  const started = Date.now();
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    const first = await firstPaint(page, 'first-contentful-paint');
    rows.start.push(first.origin + first.at - started);
    await page.reload();
    rows.page.push((await firstPaint(page, 'first-contentful-paint')).at);
    await page.goto('norvi-app://app/favicon.png');
    rows.blank.push((await firstPaint(page, 'first-paint')).at);
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}
const show = (label, values) =>
  console.log(`${label}: median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(', ')})`);
show('process start to first contentful paint of the main page', rows.start);
show('navigation to first contentful paint, the app page', rows.page);
show('navigation to first paint, a minimal app-scheme document', rows.blank);
