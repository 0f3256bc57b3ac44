// Starts the real norvi binary under Xvfb with remote debugging on a free loopback port and
// connects puppeteer-core to its web engine. Each run gets its own home, config, data and
// cache folders.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../../ui/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

export const APP_ORIGIN = 'norvi-app://app';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(check, what, timeoutMs = 60000, intervalMs = 200) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

// The promise, or a rejection with `message` once `ms` have passed; a connection made too late
// is closed.
function withinTime(promise, ms, message) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => {
      promise.then((browser) => browser.disconnect()).catch(() => {});
      reject(new Error(message));
    }, ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The error with what the start's processes were doing, for the log of a start that hung: each
// process, the threads of the program's own (name and what each waits in), and where gdb is
// installed their stacks.
function withProcesses(error, groupId) {
  const run = (command, args, timeout) =>
    execFileSync(command, args, { encoding: 'utf8', timeout, stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    const table = run('ps', ['-o', 'pid,stat,etime,time,wchan:24,args', '-g', String(groupId)], 10000);
    error.message += `\nthe start's processes:\n${table}`;
    const own = run('ps', ['-o', 'pid=,comm=', '-g', String(groupId)], 10000)
      .split('\n')
      .map((line) => line.trim().split(/\s+/))
      .filter(([pid, comm]) => pid && comm === 'norvi')
      .map(([pid]) => pid);
    for (const pid of own) {
      const threads = readdirSync(`/proc/${pid}/task`).map((tid) => {
        const read = (name) => readFileSync(`/proc/${pid}/task/${tid}/${name}`, 'utf8').trim();
        return `  ${tid} ${read('comm')} ${read('wchan')}`;
      });
      error.message += `\nthreads of ${pid}:\n${threads.join('\n')}`;
      try {
        // The first thread, then every thread's innermost frames.
        const stacks = run(
          'gdb',
          ['-batch', '-p', pid, '-ex', 'thread apply 1 bt 40', '-ex', 'thread apply all bt 6'],
          60000,
        );
        error.message += `\nstacks of ${pid}:\n${stacks.slice(0, 40000)}`;
      } catch {}
    }
  } catch {}
  return error;
}

/**
 * Starts the program under Xvfb with a home of its own and connects to its web engine. A start
 * whose web engine does not listen in time is tried once more, the first one's words written to
 * the log: now and then the first start after a quiet spell does not come up within two minutes
 * although the next one does, and one such start would otherwise fail every test that shares it.
 */
export async function launchNorvi(binary, options = {}) {
  try {
    return await launchOnce(binary, options);
  } catch (error) {
    if (!String(error?.message).startsWith('timed out waiting for the web engine to listen')) throw error;
    console.error(`# a start of norvi did not come up and is tried again:\n# ${error.message.split('\n').join('\n# ')}`);
    return launchOnce(binary, options);
  }
}

async function launchOnce(binary, { args = [], env = {}, framebuffer = false } = {}) {
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), 'norvi-e2e-'));
  const dirs = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'run'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true, mode: 0o700 });

  const childEnv = {
    ...process.env,
    ...dirs,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    // Native file and folder dialogs answer from this file (see answerDialogs).
    NORVI_TEST_DIALOG_ANSWERS: join(home, 'dialog-answers.json'),
    // Files and folders to open in their desktop application are listed here instead (see openedFiles).
    NORVI_TEST_OPENED_FILES: join(home, 'opened-files.txt'),
    // Without a session bus, the first use of D-Bus (Qt's accessibility bridge, as the window is
    // first laid out) would have libdbus start one itself, forking the program while its threads
    // run; under the sanitizer such a fork now and then never reaches exec, and the start hangs
    // with the main thread waiting for the bus. An address that leads nowhere fails at once; tests
    // that need a bus give their own.
    ...(process.env.DBUS_SESSION_BUS_ADDRESS
      ? {}
      : { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-session-bus')}` }),
    ...env,
  };
  if (process.getuid && process.getuid() === 0) childEnv.QTWEBENGINE_DISABLE_SANDBOX = '1';

  let output = '';
  // The frame buffer in a file of its own, read by xScreen.
  const framebufferDir = framebuffer ? join(home, 'framebuffer') : null;
  if (framebufferDir) mkdirSync(framebufferDir);
  const server = `-screen 0 1600x1000x24${framebufferDir ? ` -fbdir ${framebufferDir}` : ''}`;
  // Runs of the tests side by side look for a free display from numbers of their own, so that two
  // starts at the same moment do not both take the same one.
  const displayFrom = process.env.NORVI_E2E_DISPLAY_FROM ? ['-n', process.env.NORVI_E2E_DISPLAY_FROM] : [];
  const child = spawn('xvfb-run', ['-a', ...displayFrom, '-s', server, binary, ...args], {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  let exited = null;
  child.on('exit', (code, signal) => (exited = { code, signal }));

  const stop = async () => {
    if (exited === null) {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {}
      // A sanitizer writing a report as the program ends symbolises its stacks first, which in a
      // sanitized build takes longer than an ordinary exit; killed meanwhile, the report is cut.
      const exitTimeout = process.env.ASAN_OPTIONS ? 90000 : 10000;
      await waitFor(() => exited !== null, 'norvi to exit', exitTimeout).catch(() => {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {}
      });
    }
    rmSync(home, { recursive: true, force: true });
  };

  try {
    const browserURL = `http://127.0.0.1:${port}`;
    // A start right after the machine's page cache was dropped reads the web engine from disk anew.
    // Every step is bounded, so that a start that hangs is reported (and tried again) rather
    // than waited on for ever: an engine that accepts the connection but never answers included.
    await waitFor(async () => {
      if (exited !== null) return true;
      const response = await fetch(`${browserURL}/json/version`, { signal: AbortSignal.timeout(5000) });
      return response.ok;
    }, 'the web engine to listen', 120000).catch((error) => {
      throw withProcesses(error, child.pid);
    });
    if (exited !== null) throw new Error(`norvi exited (${JSON.stringify(exited)}):\n${output}`);
    const browser = await withinTime(
      puppeteer.connect({ browserURL, defaultViewport: null, protocolTimeout: 180000 }),
      60000,
      'timed out waiting for the web engine to listen: it answered but took no connection',
    ).catch((error) => {
      throw withProcesses(error, child.pid);
    });
    return {
      browser,
      home,
      dirs,
      framebuffer: framebufferDir,
      dialogAnswers: childEnv.NORVI_TEST_DIALOG_ANSWERS,
      openedFilesRecord: childEnv.NORVI_TEST_OPENED_FILES,
      output: () => output,
      exited: () => exited,
      stop,
    };
  } catch (error) {
    await stop();
    // What the program said tells a start that hung from one that failed.
    if (error instanceof Error && !error.message.includes('norvi exited')) error.message += `\n${output.slice(-4000)}`;
    throw error;
  }
}

/**
 * A profile of its own (home, configuration, data and cache folders) under `base`, for runs of
 * the program that must find what an earlier run left, passed to launchNorvi as `env`.
 */
export function profileIn(base, name) {
  const home = join(base, name);
  const profile = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
  };
  for (const dir of Object.values(profile)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return profile;
}

/**
 * Sets the answers of the next native file and folder dialogs, in order: a path, or null for a
 * cancelled dialog. Once they are used up every dialog answers null.
 */
export function answerDialogs(app, answers) {
  const temporary = `${app.dialogAnswers}.tmp`;
  writeFileSync(temporary, JSON.stringify(answers));
  renameSync(temporary, app.dialogAnswers);
}

/** The files and folders the program has handed to their desktop applications so far, in order. */
export function openedFiles(app) {
  if (!existsSync(app.openedFilesRecord)) return [];
  return readFileSync(app.openedFilesRecord, 'utf8').split('\n').filter(Boolean);
}

/** The page of the window whose address starts with the app origin and matches `query`. */
export async function appPage(browser, query = '') {
  return waitFor(async () => {
    const pages = await browser.pages();
    return pages.find((p) => p.url().startsWith(`${APP_ORIGIN}/index.html${query}`));
  }, `a page of ${APP_ORIGIN}`);
}

/** Starts the program with the given home (profileIn) and answers it with its main page once the page's bridge is there. */
export async function startIn(binary, profile) {
  const app = await launchNorvi(binary, { env: profile });
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  return { app, page };
}

/** Ends a program that startIn started; nothing without one. */
export async function stopRun(run) {
  if (!run) return;
  await run.app.browser.disconnect().catch(() => {});
  await run.app.stop();
}

/** Calls a native command from the page; answers {value} or {error}. */
export const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

/** Calls a native command from the page and fails the test when it answers an error. */
export async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  if (answer.error !== undefined) throw new Error(`${command}: ${answer.error}`);
  return answer.value;
}

/**
 * Stores the given preferences, leaving the others as they are, in one step of the store: what
 * the window's start writes itself (the version it records) is kept, and is not undone.
 */
export const updatePreferences = (page, changes) => ok(page, 'update_app_preferences', { changes });

/** Marks the first-run questions answered in the stored preferences, so that their dialogs stay away. */
export async function answerFirstRunQuestions(page) {
  await updatePreferences(page, { firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true });
}

/** Adds a card with a body to a board's column; answers the card's id. */
export async function addCard(page, board, column, title, body) {
  const before = new Set((await ok(page, 'workspace_state')).project.cards.map((c) => c.id));
  const state = await ok(page, 'create_card', { board, column, title });
  const id = state.project.cards.find((c) => !before.has(c.id)).id;
  await ok(page, 'update_card', { card: id, title, body, fields: {} });
  return id;
}

/** The X display the program runs on and its authority file, read from the environment of its process. */
export function displayOf(app) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let env;
    try {
      env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (!env.includes(`NORVI_TEST_DIALOG_ANSWERS=${app.dialogAnswers}`)) continue;
    const value = (name) => env.find((entry) => entry.startsWith(`${name}=`))?.slice(name.length + 1);
    if (value('DISPLAY')) return { DISPLAY: value('DISPLAY'), XAUTHORITY: value('XAUTHORITY') ?? '' };
  }
  return null;
}

/** Real pointer events of the X server (xdotool), which the window itself sees, unlike the page's synthetic ones. */
export const xPointer = (display, ...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, ...display } });

/** Answers the first-run questions, so that their dialogs do not cover the window. */
export async function skipFirstRun(page) {
  await answerFirstRunQuestions(page);
  await page.reload();
  await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
}

/**
 * Creates a project in `parent` and shows it on its first board, in the window of `page`: a project
 * an earlier test left open there (its folder perhaps removed since) is closed first, as a new
 * project would otherwise open in a window of its own.
 */
export async function openProjectOnFirstBoard(page, parent, name = 'Saga') {
  await invoke(page, 'close_project', {});
  const created = await ok(page, 'create_project', { parent, name, template: null });
  const board = created.project.boards[0];
  await ok(page, 'set_board_sessions', {
    sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
  });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  return { root: join(parent, name), board };
}

/** Waits until the page has drawn two frames: what it observes of a change (sizes, effects) has run. */
export const framesDrawn = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/**
 * The boxes shown that scroll what they hold while the keys can reach neither them nor anything
 * in them (the engine gives a box no Tab stop for its scrolling): a mouse's wheel scrolls them, the
 * keys cannot. Answers each by its name (its label, else its tag and classes); none is wanted.
 */
export const scrolledOutOfKeysReach = (page) =>
  page.evaluate(() => {
    const reached = 'a[href], button:not([disabled]), input:not([type="hidden"]), select, textarea, iframe, summary, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';
    const scrolls = (element) => {
      const style = getComputedStyle(element);
      const along = (overflow, size, room) => /auto|scroll/.test(overflow) && size > room + 1;
      return along(style.overflowY, element.scrollHeight, element.clientHeight) || along(style.overflowX, element.scrollWidth, element.clientWidth);
    };
    return [...document.querySelectorAll('body *')]
      .filter((element) => element.getClientRects().length > 0 && scrolls(element) && !element.matches(reached) && !element.querySelector(reached))
      .map((element) => element.getAttribute('aria-label') ?? `${element.tagName.toLowerCase()}.${String(element.className).split(' ').slice(0, 4).join('.')}`);
  });

/**
 * Waits for a project window's start to be over: the focus on the board's tile `cell`, which holds
 * the highlight, and the frames in which the board focuses its highlight drawn.
 */
export async function boardStarted(page, cell) {
  const started = (cell) => {
    const tile = document.querySelector(`[data-cell-id="${CSS.escape(cell)}"]`);
    return !!tile && document.activeElement === tile && tile.getAttribute('aria-current') === 'true';
  };
  await waitFor(() => page.evaluate(started, cell), `the window started with the focus on ${cell}`, 15000);
  await framesDrawn(page);
  await framesDrawn(page);
}

/**
 * Leaves the focus on nothing with the next Tab going to the page's first Tab stop, as in a window
 * that starts with the focus nowhere: the engine moves on from the element that had the focus
 * last, so the page itself takes it for a moment.
 */
export const toPageStart = (page) =>
  page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
    document.body.blur();
  });

/**
 * Waits for a context menu opened from the keyboard to hold the focus: keys pressed before it
 * does go to what opened it, as an author's would in the moment before the menu's first row lights.
 */
export const contextMenuFocused = (page, timeout = 15000) =>
  page.waitForFunction(() => Boolean(document.activeElement?.closest('[role="menu"]')), { timeout });

/**
 * Presses a key in an open menu and waits for the row it leads to to take the focus: a menu moves
 * the focus along its rows in a task after the key's own, which the next key pressed at once
 * would overtake (an Enter then picks the row lit before). Answers the focused row's text.
 */
export async function pressInMenu(page, key) {
  await page.keyboard.press(key);
  await page.evaluate(() => new Promise((r) => setTimeout(r)));
  return page.evaluate(() => document.activeElement?.textContent.trim() ?? '');
}

/** The title bar's trigger of a menu. */
export const menuTrigger = (page, label) =>
  page.waitForSelector(`[role="menubar"] > [role="menuitem"][aria-haspopup="menu"]::-p-text(${label})`);

/** Opens a title-bar menu and answers one of its items. */
export async function openMenuItem(page, menu, label) {
  await (await menuTrigger(page, menu)).click();
  const item = `[data-app-menu][aria-label="${menu}"] ::-p-aria([name="${label}"][role="menuitem"])`;
  try {
    return await page.waitForSelector(item, { timeout: 15000 });
  } catch (error) {
    throw new Error(`${error.message}\n${await menuState(page)}`);
  }
}

// What the window shows of its menus and dialogs, for the message of a menu item that never came.
const menuState = (page) =>
  page
    .evaluate(() => {
      const triggers = [...document.querySelectorAll('[role="menubar"] > [role="menuitem"]')].map(
        (t) => `${t.textContent}${t.getAttribute('aria-expanded') === 'true' ? ' (open)' : ''}${t.disabled ? ' (disabled)' : ''}`,
      );
      const panels = [...document.querySelectorAll('[data-app-menu]')].map(
        (m) => `${m.getAttribute('aria-label')}: ${[...m.querySelectorAll('[role^="menuitem"]')].map((i) => i.textContent).join(' | ')}`,
      );
      const dialogs = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')].map((d) => d.getAttribute('aria-label'));
      const focused = document.activeElement;
      return [
        `menu bar: ${triggers.join(', ') || 'none'}`,
        `menus shown: ${panels.join('; ') || 'none'}`,
        `dialogs: ${dialogs.join(', ') || 'none'}`,
        `ready: ${document.querySelector('[data-norvi-ready]')?.getAttribute('data-norvi-ready') ?? 'no'}`,
        `focus: ${focused?.tagName} ${focused?.getAttribute('aria-label') ?? focused?.textContent?.slice(0, 40) ?? ''}`,
      ].join('\n');
    })
    .catch((reason) => `the page could not be read: ${reason.message}`);

/** Chooses an option of a select with the keyboard, as the author would. */
export async function chooseWithKeys(dialog, label, value) {
  const select = await dialog.waitForSelector(`select[aria-label="${label}"]`);
  await select.focus();
  const page = select.frame.page();
  for (let i = 0; i < 12; i++) {
    const [now, index, wanted] = await select.evaluate((e, v) => [e.value, e.selectedIndex, [...e.options].findIndex((o) => o.value === v)], value);
    if (now === value) return;
    await page.keyboard.press(wanted > index ? 'ArrowDown' : 'ArrowUp');
  }
  assert.fail(`could not choose ${value} in ${label}`);
}

/** Waits for a dialog to close after its work; an error the window shows meanwhile fails the wait with its text. */
/** The first element under `root` matching `selector` whose text holds `text`, once one is drawn. */
export const elementWithText = (root, selector, text, what, timeoutMs = 15000) =>
  waitFor(async () => {
    for (const element of await root.$$(selector)) {
      if ((await element.evaluate((e) => e.textContent)).includes(text)) return element;
    }
    return null;
  }, what, timeoutMs);

export const dialogClosed = (page, selector, timeoutMs = 30000) =>
  waitFor(async () => {
    const alert = await page.$('[role="alert"]');
    if (alert) assert.fail(`the window shows an error: ${await alert.evaluate((e) => e.textContent)}`);
    return (await page.$(selector)) === null;
  }, `${selector} to close`, timeoutMs);

/**
 * Clicks a button that closes its own window. The window may be gone before the press's answer
 * comes back from it; that is the close working, not a failure.
 */
export async function clickClosingWindow(page, selector) {
  const button = await page.waitForSelector(selector);
  await button.click().catch((error) => {
    if (!/Target closed/.test(String(error?.message ?? error))) throw error;
  });
}

/**
 * The program with its version text (as the application is given it at start) replaced by `to`,
 * of the same length, wherever the compiler left a copy of it.
 */
export function programOfVersion(binary, from, to) {
  const data = Buffer.from(readFileSync(binary));
  const needle = Buffer.from(`${from}\0`);
  let copies = 0;
  for (let at = data.indexOf(needle); at >= 0; at = data.indexOf(needle, at + needle.length)) {
    data.write(`${to}\0`, at);
    copies++;
  }
  assert.ok(copies > 0, 'the version text is in the program');
  return data;
}

/**
 * The program that restarted in a process of its own on the same debugging port, once the main
 * page answers app_info with `version`: a new connection to it.
 */
export function restartedInto(port, version) {
  return waitFor(async () => {
    const connected = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const pages = await connected.pages();
    const main = pages.find((p) => p.url().startsWith(`${APP_ORIGIN}/index.html`));
    if (main && (await main.evaluate(() => window.__norvi?.invoke('app_info')).catch(() => null))?.version === version) {
      return connected;
    }
    connected.disconnect();
    return null;
  }, 'the restarted program', 60000, 500);
}

export { waitFor };

/**
 * The X screen itself: the frame buffer that the virtual display keeps in a file (Xvfb -fbdir,
 * given by a start with `{ framebuffer: true }`), what a person in front of the screen would see,
 * not what the web engine draws of a page through the debugging protocol. (It holds the same
 * pixels as the server's own picture of the root window. xwd -root does not take that picture
 * whole: it reads the screen anew for each colormap in use, and a top-level window that lies
 * wholly inside another one of the same colormap, as each window made by Qt has a colormap of
 * its own, comes out black there although the screen shows it drawn.) Answers its size and the
 * colour of a pixel as [red, green, blue].
 */
export function xScreen(app) {
  assert.ok(app.framebuffer, 'the program was started with { framebuffer: true }');
  const bytes = readFileSync(join(app.framebuffer, 'Xvfb_screen0'));
  const field = (index) => bytes.readUInt32BE(index * 4);
  const headerSize = field(0);
  const [width, height] = [field(4), field(5)];
  const lsbFirst = field(7) === 0;
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const masks = [field(13 + 1), field(13 + 2), field(13 + 3)];
  const colours = field(19);
  assert.equal(bitsPerPixel, 32, 'a true-colour screen of 32 bits a pixel');
  const pixels = headerSize + colours * 12;
  const shift = (mask) => Math.log2(mask & -mask);
  return {
    width,
    height,
    pixel(x, y) {
      const at = pixels + y * bytesPerLine + x * 4;
      const value = lsbFirst ? bytes.readUInt32LE(at) : bytes.readUInt32BE(at);
      return masks.map((mask) => ((value & mask) >>> 0) >>> shift(mask));
    },
  };
}

/** The place and size on the X screen of the window whose title is `title`, or null. */
export function xWindowGeometry(display, title) {
  const env = { ...process.env, ...display };
  let ids;
  try {
    ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { env }).toString().trim().split('\n');
  } catch {
    return null;
  }
  const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', ids[ids.length - 1]], { env }).toString();
  const value = (name) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(shell)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

// The mean colour of each cell of a grid of `columns` × `rows` laid over a picture of `width` ×
// `height` whose pixel (x, y) is `pixel(x, y)`, the pixels of every fourth column of every fourth
// row sampled; the cells in rows.
function cellMeans(width, height, pixel, columns, rows) {
  const from = (index, count, size) => Math.ceil(Math.floor((index * size) / count) / 4) * 4;
  const cells = [];
  for (let row = 0; row < rows; row++) {
    for (let column = 0; column < columns; column++) {
      const sum = [0, 0, 0];
      let count = 0;
      for (let y = from(row, rows, height); y < from(row + 1, rows, height); y += 4) {
        for (let x = from(column, columns, width); x < from(column + 1, columns, width); x += 4) {
          pixel(x, y).forEach((channel, i) => (sum[i] += channel));
          count++;
        }
      }
      cells.push(sum.map((total) => total / Math.max(1, count)));
    }
  }
  return cells;
}

/**
 * A window as the X screen shows it against its page as the web engine draws it (a capture
 * through the debugging protocol), both cut into the same grid of cells: `colours`, how many
 * colours the screen's samples of the window hold, and `difference`, the mean over the cells of
 * the largest difference of a channel of the cell's mean colour (0 to 255). A window that the
 * screen leaves black or unpainted holds one colour and differs from its page by far.
 */
export async function xScreenAgainstPage(app, geometry, page, { columns = 16, rows = 12 } = {}) {
  const screen = xScreen(app);
  const width = Math.min(geometry.width, screen.width - geometry.x);
  const height = Math.min(geometry.height, screen.height - geometry.y);
  const seen = new Set();
  const onScreen = cellMeans(width, height, (x, y) => {
    const colour = screen.pixel(geometry.x + x, geometry.y + y);
    seen.add(colour.join(','));
    return colour;
  }, columns, rows);
  // The page decodes its own capture and answers the same samples of it.
  const capture = await page.screenshot({ encoding: 'base64' });
  const samples = await page.evaluate(
    async (data, width, height) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const { data: rgba } = context.getImageData(0, 0, width, height);
      const answer = [];
      for (let y = 0; y < height; y += 4) {
        for (let x = 0; x < width; x += 4) answer.push(rgba[(y * width + x) * 4], rgba[(y * width + x) * 4 + 1], rgba[(y * width + x) * 4 + 2]);
      }
      return answer;
    },
    capture,
    width,
    height,
  );
  const across = Math.ceil(width / 4);
  const drawn = cellMeans(width, height, (x, y) => {
    const at = ((y / 4) * across + x / 4) * 3;
    return samples.slice(at, at + 3);
  }, columns, rows);
  const difference =
    onScreen.reduce((total, cell, i) => total + Math.max(...cell.map((channel, c) => Math.abs(channel - drawn[i][c]))), 0) /
    onScreen.length;
  return { colours: seen.size, difference };
}
