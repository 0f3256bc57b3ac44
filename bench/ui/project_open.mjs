// Opening a project, run by hand: node bench/ui/project_open.mjs [build/norvi] [runs]
// Per run, in the real host under Xvfb with a profile of its own that knows one recent project of
// a few boards and cards: the time from a click on the recent project on the welcome page until
// the project's window is ready with its navigation drawn, and the time from starting the
// process, which reopens that project at launch, until the same.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { answerFirstRunQuestions, appPage, launchNorvi, ok, profileIn, updatePreferences, waitFor } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const runs = Number(process.argv[3] ?? 5);

const shown = () => !!document.querySelector('[data-norvi-ready="project"] nav');
const poll = (check, what) => waitFor(check, what, 60000, 5);

async function withApp(env, work) {
  const app = await launchNorvi(binary, { env });
  try {
    return await work(app);
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}

// A profile whose only recent project holds three boards of cards; the project is closed. Each
// run leaves the preference to reopen it at launch as the next run wants it.
async function prepare(base) {
  const profile = profileIn(base, 'profile');
  const parent = join(base, 'projects');
  await withApp(profile, async (app) => {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await answerFirstRunQuestions(page);
    const created = await ok(page, 'create_project', { parent, name: 'Bench', template: null });
    for (const name of ['Second', 'Third']) await ok(page, 'create_board', { name });
    for (const board of (await ok(page, 'workspace_state')).project.boards)
      for (let i = 0; i < 20; i++) await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: `Card ${i}` });
    await ok(page, 'close_project', {});
    await updatePreferences(page, { reopenLastProjectOnLaunch: false });
    return created;
  });
  return profile;
}

async function fromWelcome(profile) {
  return withApp(profile, async (app) => {
    const page = await appPage(app.browser);
    await page.waitForSelector('[data-norvi-ready="welcome"] a[href="#open-recent"]', { timeout: 30000 });
    // The views' chunks are read after the welcome page's first page; the author clicks later.
    await new Promise((r) => setTimeout(r, 1000));
    const opened = await page.evaluate(
      (check) =>
        new Promise((done) => {
          const ready = new Function(`return (${check})()`);
          const started = performance.now();
          document.querySelector('a[href="#open-recent"]').click();
          const look = () => (ready() ? done(performance.now() - started) : requestAnimationFrame(look));
          requestAnimationFrame(look);
        }),
      shown.toString(),
    );
    await updatePreferences(page, { reopenLastProjectOnLaunch: true });
    return opened;
  });
}

async function atLaunch(profile) {
  const started = Date.now();
  return withApp(profile, async (app) => {
    const page = await poll(async () => (await app.browser.pages()).find((p) => p.url().startsWith('norvi-app://app/index.html')), 'the window');
    const at = await poll(() => page.evaluate((check) => (new Function(`return (${check})()`)() ? Date.now() : null), shown.toString()), 'the project');
    await updatePreferences(page, { reopenLastProjectOnLaunch: false });
    return at - started;
  });
}

const base = mkdtempSync(join(tmpdir(), 'norvi-bench-open-'));
try {
  const profile = await prepare(base);
  const clicks = [];
  const launches = [];
  for (let i = 0; i < runs; i++) {
    clicks.push(await fromWelcome(profile));
    launches.push(await atLaunch(profile));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const text = (values) => `median ${median(values).toFixed(0)} ms (range ${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`;
  console.log(`runs: ${runs}`);
  console.log(`a click on the recent project to its window ready: ${text(clicks)}`);
  console.log(`process start, reopening the project, to its window ready: ${text(launches)}`);
} finally {
  rmSync(base, { recursive: true, force: true });
}
