// End-to-end tests of the real application. Usage: node tests/e2e/run.mjs <path to norvi> [file filter]
//
// NORVI_E2E_JOBS=<n> (default 1) runs the files on n worker processes at once, each file whole
// in one worker (its tests in their order), a file handed to whichever worker is free; each
// file's lines are printed together once it has finished.
import { fork } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { APP_ORIGIN, appPage, launchNorvi } from './harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const artifacts = join(dirname(binary), 'e2e');
mkdirSync(artifacts, { recursive: true });

// Each test belongs to the file that registered it (this file's own under its name).
const here = dirname(fileURLToPath(import.meta.url));
const ownFile = 'run.mjs';
let registering = ownFile;
const tests = [];
const test = (name, body) => tests.push({ name, body, file: registering });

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
const only = process.argv[3] ?? '';
for (const file of readdirSync(here).filter((f) => f.endsWith('.e2e.mjs') && f.includes(only)).sort()) {
  const module = await import(pathToFileURL(join(here, file)).href);
  registering = file;
  module.register(test, { binary, artifacts });
}
const files = [...new Set(tests.map((t) => t.file))];

// The main window that `page` and `app` name: one application, started when a test first takes
// them (a body takes them in its parameter list, before it does anything, so that a body that
// finds it not started yet is run again once it is) and shared by every test after it in this
// process; it is handed over once its page has started. A start that failed is not tried again;
// each test that needs it fails with its error.
class MainWindowNotStarted extends Error {}
let main = null;
async function mainWindow() {
  if (!main) {
    main = (async () => {
      const app = await launchNorvi(binary);
      try {
        const page = await appPage(app.browser);
        await page.waitForSelector('[data-norvi-ready]', { timeout: 60000 });
        return { app, page };
      } catch (error) {
        await app.stop();
        throw new Error(`${error?.stack ?? error}\n${app.output()}`);
      }
    })();
  }
  return main;
}
async function stopMainWindow() {
  const started = await main?.catch(() => null);
  if (started) {
    await started.app.browser.disconnect().catch(() => {});
    await started.app.stop();
  }
}
function context(window) {
  const of = (key) => {
    if (!window) throw new MainWindowNotStarted();
    return window[key];
  };
  return {
    binary,
    artifacts,
    get page() {
      return of('page');
    },
    get app() {
      return of('app');
    },
  };
}

/** Runs `list` in order, logging each outcome; answers how many passed and failed. */
async function runTests(list, log) {
  let passed = 0;
  let failed = 0;
  for (const { name, body } of list) {
    try {
      try {
        await body(context(main && (await main.catch(() => null))));
      } catch (error) {
        if (!(error instanceof MainWindowNotStarted)) throw error;
        const window = await mainWindow().catch((startError) => {
          throw new Error(`the application could not be driven: ${startError?.stack ?? startError}`);
        });
        await body(context(window));
      }
      passed++;
      log(`ok - ${name}`);
    } catch (error) {
      failed++;
      log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
    }
  }
  return { passed, failed };
}

const jobs = Math.max(1, Math.floor(Number(process.env.NORVI_E2E_JOBS ?? 1)) || 1);
if (process.env.NORVI_E2E_WORKER === '1') {
  // A worker: runs the file it is handed, sends each line as it is logged and the file's outcome,
  // and asks for the next; an empty answer ends it.
  const send = (message) => new Promise((done) => process.send(message, done));
  const log = (...parts) => send({ line: parts.map(String).join(' ') });
  for (const method of ['log', 'info', 'warn', 'error']) console[method] = log;
  process.on('message', async ({ file }) => {
    if (!file) {
      await stopMainWindow();
      process.disconnect();
      process.exit(0);
    }
    const outcome = await runTests(
      tests.filter((t) => t.file === file),
      log,
    );
    await send({ done: file, ...outcome });
  });
  await send({ ready: true });
} else if (jobs === 1 || files.length === 1) {
  let outcome = { passed: 0, failed: 0 };
  try {
    outcome = await runTests(tests, console.log);
  } finally {
    await stopMainWindow();
  }
  console.log(`${outcome.passed} passed, ${outcome.failed} failed`);
  process.exit(outcome.failed === 0 ? 0 : 1);
} else {
  // The files with the most tests go first, so that the last to finish are short ones.
  const count = (file) => tests.filter((t) => t.file === file).length;
  const queue = [...files].sort((a, b) => count(b) - count(a) || a.localeCompare(b));
  let passed = 0;
  let failed = 0;
  const finished = new Set();
  let started = 0;
  const workers = Array.from({ length: Math.min(jobs, files.length) }, () => startWorker());
  await Promise.all(workers);
  // Files no worker took (every worker ended first) fail.
  for (const file of files.filter((f) => !finished.has(f))) {
    failed += count(file);
    console.log(`not ok - ${count(file)} tests of ${file}: no worker ran them`);
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);

  // A worker's file, the lines it logged and what it wrote itself (a crash's words included) are
  // printed together once the file ends; a worker that ends in the middle of a file fails that
  // file's tests not reported yet, and the next file goes to a new worker.
  function startWorker() {
    return new Promise((resolveWorker) => {
      const child = fork(fileURLToPath(import.meta.url), process.argv.slice(2), {
        env: { ...process.env, NORVI_E2E_WORKER: '1', NORVI_E2E_DISPLAY_FROM: String(200 + 100 * started++) },
        stdio: ['ignore', 'pipe', 'pipe', 'ipc'],
      });
      let file = null;
      let lines = [];
      let ok = 0;
      let notOk = 0;
      const own = (chunk) => lines.push(String(chunk).replace(/\n$/, ''));
      child.stdout.on('data', own);
      child.stderr.on('data', own);
      const next = () => {
        file = queue.shift() ?? null;
        lines = [];
        ok = 0;
        notOk = 0;
        child.send({ file });
      };
      child.on('message', (message) => {
        if (message.line !== undefined) {
          lines.push(message.line);
          if (message.line.startsWith('ok - ')) ok++;
          if (message.line.startsWith('not ok - ')) notOk++;
        } else if (message.done !== undefined) {
          passed += message.passed;
          failed += message.failed;
          finished.add(message.done);
          console.log(`# ${message.done}\n${lines.join('\n')}`);
          next();
        } else if (message.ready) {
          next();
        }
      });
      child.on('exit', (code, signal) => {
        const ended = JSON.stringify({ code, signal });
        if (file) {
          const lost = count(file) - ok - notOk;
          passed += ok;
          failed += notOk + Math.max(lost, 1);
          finished.add(file);
          console.log(`# ${file}\n${lines.join('\n')}\nnot ok - the worker running ${file} ended (${ended}) with ${lost} of its tests not run`);
          if (queue.length > 0) startWorker().then(resolveWorker);
          else resolveWorker();
        } else {
          if (lines.length > 0) console.log(`# a worker ended (${ended})\n${lines.join('\n')}`);
          resolveWorker();
        }
      });
    });
  }
}
