// End-to-end tests of the real application. Usage: node tests/e2e/run.mjs <path to norvi> [file filter]
import { mkdirSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { APP_ORIGIN, appPage, launchNorvi } from './harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const artifacts = join(dirname(binary), 'e2e');
mkdirSync(artifacts, { recursive: true });

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('the main window without a project shows the welcome page under the product name', async ({ page }) => {
  await page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 30000 });
  const heading = await page.$eval('h1', (e) => e.textContent);
  const title = await page.$eval('header[data-norvi-drag-region] [data-window-title]', (e) => e.textContent);
  assert.equal(heading, 'Welcome');
  assert.equal(title, 'Norvi');
  assert.equal(await page.title(), 'Norvi');
  await page.screenshot({ path: join(artifacts, 'main-window.png') });
});

test('app_info answers the JSON object with name and version', async ({ page }) => {
  const answer = await page.evaluate(() => window.__norvi.invokeText('app_info', '{}'));
  assert.deepEqual(answer, { name: 'Norvi', version: '2026.1.12' });
});

test('an unknown command rejects with the exact not-found text', async ({ page }) => {
  const outcomes = await page.evaluate(async () => {
    const names = ['open_projects', 'App_info', 'app_info ', ''];
    return Promise.all(
      names.map((n) => window.__norvi.invoke(n).then(() => 'resolved', (error) => error)),
    );
  });
  assert.deepEqual(outcomes, [
    'Command open_projects not found',
    'Command App_info not found',
    'Command app_info  not found',
    'Command  not found',
  ]);
});

test('an emitted event reaches the listeners of the page, and unlisten stops it', async ({ page }) => {
  const seen = await page.evaluate(async () => {
    const got = [];
    let resolveFirst;
    const first = new Promise((r) => (resolveFirst = r));
    const stop = await window.__norvi.listen('e2e-ping', (e) => {
      got.push(e.payload);
      resolveFirst();
    });
    await window.__norvi.emit('e2e-ping', { n: 1, text: 'é "quoted"' });
    await first;
    stop();
    await window.__norvi.emit('e2e-ping', { n: 2 });
    await new Promise((r) => setTimeout(r, 300));
    return got;
  });
  assert.deepEqual(seen, [{ n: 1, text: 'é "quoted"' }]);
});

test('the page cannot navigate away from the app origin', async ({ page }) => {
  await page.evaluate(() => {
    window.location.href = 'http://127.0.0.1:9/elsewhere';
  });
  await new Promise((r) => setTimeout(r, 1000));
  assert.ok(page.url().startsWith(`${APP_ORIGIN}/`), page.url());
  const answer = await page.evaluate(() => window.__norvi.invoke('app_info'));
  assert.equal(answer.version, '2026.1.12');
});

test('assets are served by key and unknown paths fall back to the page', async ({ page }) => {
  const result = await page.evaluate(async () => {
    const get = (path) =>
      new Promise((resolve) => {
        const request = new XMLHttpRequest();
        request.open('GET', path);
        request.onload = () =>
          resolve({ status: request.status, type: request.getResponseHeader('content-type'), body: request.responseText });
        request.onerror = () => resolve({ status: -1 });
        request.send();
      });
    return { icon: await get('/favicon.png'), missing: await get('/docs/missing.md') };
  });
  assert.equal(result.icon.status, 200);
  assert.match(result.icon.type, /^image\/png/);
  assert.equal(result.missing.status, 200);
  assert.match(result.missing.type, /^text\/html/);
  assert.match(result.missing.body, /<div id="root"><\/div>/);
});

test('the window opens at 1280 x 820', async ({ page }) => {
  const size = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  assert.deepEqual(size, [1280, 820]);
});

test('the content security policy refuses inline scripts', async ({ page }) => {
  const ran = await page.evaluate(async () => {
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(script);
    await new Promise((r) => setTimeout(r, 100));
    return window.__inlineRan === true;
  });
  assert.equal(ran, false);
});

// Every "*.e2e.mjs" module beside this file adds its tests: it exports
// `register(test, { binary, artifacts })`. A test body receives { page, app, binary, artifacts };
// tests that need processes of their own start them with launchNorvi. A third argument keeps
// only the modules whose file name holds it (a developer's quick run of one area).
const here = dirname(fileURLToPath(import.meta.url));
const only = process.argv[3] ?? '';
for (const file of readdirSync(here).filter((f) => f.endsWith('.e2e.mjs') && f.includes(only)).sort()) {
  const module = await import(pathToFileURL(join(here, file)).href);
  module.register(test, { binary, artifacts });
}

let passed = 0;
let failed = 0;
let app;
try {
  app = await launchNorvi(binary);
  const page = await appPage(app.browser);
  for (const { name, body } of tests) {
    try {
      await body({ page, app, binary, artifacts });
      passed++;
      console.log(`ok - ${name}`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
    }
  }
} catch (error) {
  failed += tests.length - passed - failed;
  console.log(`not ok - the application could not be driven: ${error?.stack ?? error}`);
  if (app) console.log(app.output());
} finally {
  if (app) {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
