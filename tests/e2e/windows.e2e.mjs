// Windows of the real application: one instance per user, links of the "norvi" scheme handed
// over by a later start, the desktop entry that registers the scheme, windows opened, listed,
// focused and closed through commands, and the placement of windows kept across starts.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, appPage, displayOf, launchNorvi, ok, waitFor, xScreenAgainstPage, xWindowGeometry } from './harness.mjs';

const DASH = '\u2014';

// Starts the program again as the same user, without any display: it can only succeed by
// handing its command line to the running instance.
function secondStart(binary, dirs, args) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, ...dirs };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    delete env.QTWEBENGINE_REMOTE_DEBUGGING;
    let output = '';
    const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    child.on('error', reject);
    child.on('exit', (code, signal) => resolve({ code, signal, output }));
  });
}

// Collects the deep-link events that reach the page while `body` runs.
async function withLinks(page, body) {
  await page.evaluate(async () => {
    window.__e2eLinks = [];
    window.__e2eStopLinks = await window.__norvi.listen('deep-link://new-url', (e) => window.__e2eLinks.push(e.payload));
  });
  try {
    await body(() => page.evaluate(() => window.__e2eLinks));
  } finally {
    await page.evaluate(() => window.__e2eStopLinks());
  }
}

const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

export function register(test, { binary }) {
  test('a second start hands its link to the running instance and exits 0 without a window', async ({ page, app }) => {
    await withLinks(page, async (links) => {
      const pagesBefore = (await app.browser.pages()).length;
      const second = await secondStart(binary, app.dirs, ['norvi://card/e2e-card?from=second']);
      assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.output);
      await waitFor(async () => (await links()).length > 0, 'the link to reach the page', 20000);
      assert.deepEqual(await links(), [['norvi://card/e2e-card?from=second']]);
      assert.equal((await app.browser.pages()).length, pagesBefore);
    });
  });

  test('a later start without exactly one link hands over no link', async ({ page, app }) => {
    await withLinks(page, async (links) => {
      for (const args of [['/home/someone/My Novel'], [], ['norvi://card/a', 'norvi://card/b']]) {
        const start = await secondStart(binary, app.dirs, args);
        assert.equal(start.code, 0, start.output);
      }
      // Handed over in order: only the last start's link arrives.
      assert.equal((await secondStart(binary, app.dirs, ['norvi://board/last'])).code, 0);
      await waitFor(async () => (await links()).length > 0, 'the last link to reach the page', 20000);
      assert.deepEqual(await links(), [['norvi://board/last']]);
    });
  });

  test('the desktop entry names the program as the handler of norvi links', async ({ app }) => {
    const entry = readFileSync(join(app.dirs.XDG_DATA_HOME, 'applications', 'norvi-handler.desktop'), 'utf8');
    assert.match(entry, /^\[Desktop Entry\]\n/);
    assert.match(entry, /\nMimeType=x-scheme-handler\/norvi;\n/);
    assert.ok(entry.includes(`\nExec=${binary} %u\n`), entry);
  });

  test('a window is opened, listed, focused and closed through commands', async ({ page, app }) => {
    assert.deepEqual(await invoke(page, 'documentation_window_is_open'), { value: false });
    assert.deepEqual(await invoke(page, 'open_or_focus_documentation_window'), { value: 'opened' });
    const docs = await appPage(app.browser, '?docsWindow=1');
    assert.deepEqual(await docs.evaluate(() => [window.innerWidth, window.innerHeight]), [880, 720]);

    // Sorted by label; the main window's title depends on the project it shows.
    const listed = (await invoke(page, 'list_project_windows')).value;
    assert.deepEqual(
      listed.map((w) => [w.label, w.kind]),
      [
        ['docs', 'docs'],
        ['main', 'main'],
      ],
    );
    assert.equal(listed[0].title, `Documentation ${DASH} Norvi`);
    assert.deepEqual(await invoke(page, 'documentation_window_is_open'), { value: true });
    assert.deepEqual(await invoke(page, 'focus_project_window', { label: 'docs' }), { value: null });
    assert.deepEqual(await invoke(page, 'open_or_focus_documentation_window'), { value: 'focused' });
    assert.deepEqual(await invoke(page, 'focus_project_window', { label: 'board-none' }), {
      error: 'the window is no longer available',
    });

    assert.deepEqual(await invoke(page, 'close_project_window', { label: 'main' }), { value: null });
    assert.deepEqual(await invoke(page, 'close_project_window', { label: 'docs' }), { value: null });
    assert.deepEqual(
      (await invoke(page, 'list_project_windows')).value.map((w) => w.label),
      ['main'],
    );
    assert.deepEqual(await invoke(page, 'documentation_window_is_open'), { value: false });
  });

  test('a large answer reaches its window by token, intact, once, and no other window reads it', async ({ page, app }) => {
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-handed-'));
    try {
      const created = await ok(page, 'create_project', { parent, name: 'Handed', template: null });
      const board = created.project.boards[0];
      // Over the size that goes by token, with characters of one to four UTF-8 bytes.
      const line = 'Quay lamps \u2014 caf\u00e9 \u201cnoir\u201d \u6e2f \ud83c\udf0a and "quotes" \\ back.\n';
      const body = line.repeat(Math.ceil((400 * 1024) / line.length)).trimEnd();
      const card = await addCard(page, board.id, board.columns[0].id, 'Long', body);
      // Through the page's own bridge: the whole value, read by token.
      assert.deepEqual(await ok(page, 'load_card_bodies', { cards: [card] }), [[card, body]]);

      // The host's answer itself, as the channel carries it, and the readings of its address.
      const envelope = await page.evaluate(async (id) => {
        const host = await window.__norviHost;
        return new Promise((resolve) => host.call('load_card_bodies', JSON.stringify({ cards: [id] }), '0', resolve));
      }, card);
      assert.ok(envelope.length < 300, envelope);
      const address = JSON.parse(envelope).fetch;
      assert.match(address, /^norvi-app:\/\/app\/__answer\/main\/[A-Za-z0-9_-]{42}$/);
      const read = (p, url) =>
        p.evaluate(
          (u) =>
            new Promise((resolve) => {
              const request = new XMLHttpRequest();
              request.open('GET', u);
              request.onload = () => resolve({ status: request.status, text: request.responseText });
              request.onerror = () => resolve({ failed: true });
              request.send();
            }),
          url,
        );
      await ok(page, 'open_or_focus_documentation_window');
      const docs = await appPage(app.browser, '?docsWindow=1');
      await docs.waitForFunction(() => window.__norviHost !== undefined, { timeout: 30000 });
      // Another window: neither the address as it is nor with its own label reads the answer.
      assert.deepEqual(await read(docs, address), { failed: true });
      assert.deepEqual(await read(docs, address.replace('/main/', '/docs/')), { failed: true });
      const first = await read(page, address);
      assert.equal(first.status, 200);
      assert.deepEqual(JSON.parse(first.text), [[card, body]]);
      assert.deepEqual(await read(page, address), { failed: true });
      // Small answers still come whole.
      const small = await page.evaluate(async () => {
        const host = await window.__norviHost;
        return new Promise((resolve) => host.call('search_index_status', '{}', '0', resolve));
      });
      assert.match(small, /^\{"ok":true,"value":/);
      await ok(page, 'close_project_window', { label: 'docs' });
    } finally {
      await ok(page, 'close_project').catch(() => {});
      rmSync(parent, { recursive: true, force: true });
    }
  });

  test('the font families come from the system, each once and sorted by bytes', async ({ page }) => {
    const { value: fonts } = await invoke(page, 'list_system_fonts');
    assert.ok(fonts.includes('Liberation Serif'), JSON.stringify(fonts));
    const bytes = (t) => Buffer.from(t, 'utf8');
    for (let i = 1; i < fonts.length; i++) assert.ok(Buffer.compare(bytes(fonts[i - 1]), bytes(fonts[i])) < 0, fonts[i]);
    assert.deepEqual(await invoke(page, 'open_external_url', { url: 'https://norvi.app/elsewhere' }), {
      error: 'unsupported url',
    });
  });

  test('a filter window shows the project of the window that opened it', async () => {
    const app = await launchNorvi(binary);
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined);
      const parent = join(app.home, 'projects');
      mkdirSync(parent);
      const created = await invoke(page, 'create_project', { parent, name: 'Window Novel' });
      assert.equal(created.value?.project?.name, 'Window Novel', JSON.stringify(created));

      assert.deepEqual(await invoke(page, 'open_or_focus_filter_window', { filter: 'allCards' }), { value: 'opened' });
      const filterPage = await appPage(app.browser, '?filterWindow=allCards');
      await filterPage.waitForFunction(() => window.__norvi !== undefined);
      const state = await filterPage.evaluate(() => window.__norvi.invoke('workspace_state'));
      assert.equal(state.project.name, 'Window Novel');
      assert.equal(state.root, created.value.root);

      assert.deepEqual((await invoke(page, 'list_project_windows')).value, [
        { label: 'filter-allCards', kind: 'filter', title: `All cards ${DASH} Norvi` },
        { label: 'main', kind: 'main', title: `Window Novel ${DASH} Norvi` },
      ]);
      assert.deepEqual(await invoke(page, 'filter_window_is_open', { filter: 'allCards' }), { value: true });
      assert.deepEqual(await invoke(page, 'open_or_focus_filter_window', { filter: 'nope' }), {
        error: 'filter not found',
      });
      assert.deepEqual(await invoke(page, 'close_all_auxiliary_windows'), { value: null });
      // The window goes once its page has saved what it held.
      await waitFor(async () => (await invoke(page, 'filter_window_is_open', { filter: 'allCards' })).value === false, 'the filter window to close', 10000);
      // The closed window's session went with it: the label opens afresh.
      assert.deepEqual(await invoke(page, 'open_or_focus_filter_window', { filter: 'allCards' }), { value: 'opened' });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
    }
  });

  test('windows opened after the first are drawn on the X screen itself as their pages draw them', async () => {
    const app = await launchNorvi(binary, { framebuffer: true });
    try {
      const page = await appPage(app.browser);
      await page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 60000 });
      const display = displayOf(app);
      assert.ok(display, 'the display of the program');
      const parent = join(app.home, 'projects');
      mkdirSync(parent);
      const created = await ok(page, 'create_project', { parent, name: 'Drawn Novel' });
      const board = created.project.boards[0];
      const card = await addCard(page, board.id, board.columns[0].id, 'Lighthouse', 'The lamp turned all night.');
      // Each opened on top of the windows before it, within the main window's bounds.
      const windows = [
        { open: ['open_or_focus_documentation_window', {}], query: '?docsWindow=1', title: `Documentation ${DASH} Norvi` },
        { open: ['open_or_focus_filter_window', { filter: 'allCards' }], query: '?filterWindow=allCards', title: `All cards ${DASH} Norvi` },
        { open: ['open_or_focus_board_window', { board: board.id }], query: `?boardWindow=${board.id}`, title: `${board.name} ${DASH} Norvi` },
        {
          open: ['open_or_focus_card_window', { card, geometry: null, originBoard: null, originFilter: null }],
          query: `?cardWindow=${card}`,
          title: `Lighthouse ${DASH} Norvi`,
        },
      ];
      for (const window of windows) {
        assert.deepEqual(await invoke(page, ...window.open), { value: 'opened' });
        const opened = await appPage(app.browser, window.query);
        await opened.waitForFunction(() => document.readyState === 'complete' && document.body.innerText.trim() !== '', { timeout: 60000 });
        let seen = null;
        await waitFor(async () => {
          const geometry = xWindowGeometry(display, window.title);
          seen = geometry && (await xScreenAgainstPage(app, geometry, opened));
          return seen !== null && seen.colours > 1 && seen.difference < 6;
        }, `${window.title} drawn on the X screen`, 30000).catch(() => assert.fail(`${window.title} on the X screen: ${JSON.stringify(seen)}`));
      }
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
    }
  });

  test('a window comes back with the size and position it had, and its placement is kept when it closes', async () => {
    const config = mkdtempSync(join(tmpdir(), 'norvi-e2e-config-'));
    const state = join(config, 'Norvi', '.window-state.json');
    mkdirSync(join(config, 'Norvi'));
    writeFileSync(state, JSON.stringify({ main: { x: 40, y: 30, width: 1000, height: 700, maximized: false } }));
    const app = await launchNorvi(binary, { env: { XDG_CONFIG_HOME: config } });
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined);
      assert.deepEqual(await page.evaluate(() => [window.innerWidth, window.innerHeight, window.screenX, window.screenY]), [
        1000, 700, 40, 30,
      ]);
      assert.deepEqual(await invoke(page, 'open_or_focus_documentation_window'), { value: 'opened' });
      await appPage(app.browser, '?docsWindow=1');
      assert.deepEqual(await invoke(page, 'close_project_window', { label: 'docs' }), { value: null });
      const kept = JSON.parse(readFileSync(state, 'utf8'));
      assert.equal(kept.docs.width, 880);
      assert.equal(kept.docs.height, 720);
      assert.equal(kept.docs.maximized, false);
      assert.deepEqual(kept.main, { x: 40, y: 30, width: 1000, height: 700, maximized: false });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
      rmSync(config, { recursive: true, force: true });
    }
  });
}
