// The host's own operations as the pages use them: refused ones, the file and folder dialogs
// answered from the test's answer file, the window controls of a page's title bar, the window
// events, new windows that pages ask for, and the images of open projects.
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, launchNorvi, waitFor } from './harness.mjs';

const outcome = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
const shellOp = (page, operation, args) =>
  page.evaluate((o, a) => window.__norvi.shellOp(o, a).then((value) => ({ value }), (error) => ({ error })), operation, args);
const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

// Gives up on a call the page never answers, so that a frozen page fails the test.
function answered(promise, what, ms = 10000) {
  return Promise.race([
    promise,
    new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms)),
  ]);
}

// A 1 x 1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

export function register(test, { binary }) {
  test('the host refuses operations the access list does not grant, and the page keeps working', async ({ page }) => {
    for (const operation of ['plugin:window|maximize', 'plugin:window|hide', 'plugin:dialog|message', 'plugin:process|exit',
      'plugin:deep-link|register', 'plugin:window|set_size', 'plugin:nothing|at_all']) {
      assert.deepEqual(await shellOp(page, operation, {}), {
        error: `the window main may not use the operation ${operation}`,
      });
    }
    assert.deepEqual(await shellOp(page, 'plugin:notification|batch', {}), {
      error: 'the operation plugin:notification|batch is not available in this host',
    });
    assert.deepEqual(await shellOp(page, 'plugin:window|set_title', { value: 7 }), {
      error: 'invalid args `value` for plugin:window|set_title: expected a string',
    });
    assert.deepEqual(await shellOp(page, 'plugin:window|is_maximized', {}), { value: false });
    assert.equal((await invoke(page, 'app_info')).value.name, 'Norvi');
  });

  test('file and folder dialogs answer from the answer file, in order, then null', async ({ page, app }) => {
    const folder = mkdtempSync(join(tmpdir(), 'norvi-e2e-dialog-'));
    try {
      answerDialogs(app, [folder, null, join(folder, 'draft.docx')]);
      assert.deepEqual(await shellOp(page, 'plugin:dialog|open', { directory: true, title: 'Choose a folder' }), {
        value: folder,
      });
      assert.deepEqual(await shellOp(page, 'plugin:dialog|open', { filters: [{ name: 'Word', extensions: ['docx'] }] }), {
        value: null,
      });
      assert.deepEqual(await shellOp(page, 'plugin:dialog|save', { defaultPath: join(folder, 'draft.docx') }), {
        value: join(folder, 'draft.docx'),
      });
      assert.deepEqual(await shellOp(page, 'plugin:dialog|open', { directory: true }), { value: null });
      assert.deepEqual(await shellOp(page, 'plugin:dialog|open', { multiple: true }), {
        error: 'invalid args `multiple` for plugin:dialog|open: only one file or folder can be chosen',
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('read_file_bytes reads only the file the open-file dialog answered', async ({ page, app }) => {
    const folder = mkdtempSync(join(tmpdir(), 'norvi-e2e-bytes-'));
    try {
      const chosen = join(folder, 'chosen.bin');
      const other = join(folder, 'other.bin');
      writeFileSync(chosen, Buffer.from([0, 7, 255]));
      writeFileSync(other, 'secret');
      assert.deepEqual(await invoke(page, 'read_file_bytes', { path: chosen }), {
        error: 'only a file chosen in the open-file dialog can be read',
      });
      answerDialogs(app, [chosen, null]);
      assert.deepEqual(await invoke(page, 'choose_open_file', { filters: [{ name: 'Data', extensions: ['bin'] }] }), {
        value: chosen,
      });
      assert.deepEqual(await invoke(page, 'choose_open_file'), { value: null });
      assert.deepEqual(await invoke(page, 'read_file_bytes', { path: chosen }), { value: [0, 7, 255] });
      assert.deepEqual(await invoke(page, 'read_file_bytes', { path: other }), {
        error: 'only a file chosen in the open-file dialog can be read',
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('window.open answers null at once and the page keeps answering', async ({ page }) => {
    const opened = await answered(
      page.evaluate(() => [window.open('about:blank'), window.open('https://example.invalid/', '_blank')]),
      'window.open',
    );
    assert.deepEqual(opened, [null, null]);
    // From a click, and from a frame of the page.
    await page.evaluate(() => {
      const button = document.createElement('button');
      button.id = 'e2e-opener';
      button.style.cssText = 'position:fixed;left:0;top:0;width:80px;height:40px;z-index:2147483647';
      button.onclick = () => (window.__e2eOpened = window.open('about:blank'));
      document.body.appendChild(button);
      const frame = document.createElement('iframe');
      frame.id = 'e2e-frame';
      document.body.appendChild(frame);
    });
    try {
      await answered(page.click('#e2e-opener'), 'the click');
      assert.equal(await answered(page.evaluate(() => window.__e2eOpened), 'after the click'), null);
      assert.equal(
        await answered(page.evaluate(() => document.getElementById('e2e-frame').contentWindow.open('about:blank')), 'frame'),
        null,
      );
      assert.equal((await answered(invoke(page, 'app_info'), 'app_info')).value.name, 'Norvi');
      assert.equal((await page.browser().pages()).length, 1);
    } finally {
      await page.evaluate(() => {
        document.getElementById('e2e-opener')?.remove();
        document.getElementById('e2e-frame')?.remove();
      });
    }
  });

  test('the title-bar controls and window queries work on the calling window, with its focus events', async ({ page, app }) => {
    // The shared main window starts with the focus whichever test ran on it before.
    await shellOp(page, 'plugin:window|set_focus');
    await waitFor(async () => (await shellOp(page, 'plugin:window|is_focused')).value === true, 'main to have the focus', 10000);
    await page.evaluate(async () => {
      window.__e2eFocus = [];
      window.__e2eStopFocus = await window.__norvi.listen('norvi-window-focus', (e) => window.__e2eFocus.push(e.payload));
    });
    assert.deepEqual(await invoke(page, 'open_or_focus_documentation_window'), { value: 'opened' });
    const docs = await appPage(app.browser, '?docsWindow=1');
    await docs.waitForFunction(() => window.__norvi !== undefined);
    try {
      await waitFor(async () => (await page.evaluate(() => window.__e2eFocus)).length > 0, 'main to lose the focus', 10000);
      assert.deepEqual(await page.evaluate(() => window.__e2eFocus), [{ focused: false }]);
      assert.deepEqual(await shellOp(page, 'plugin:window|is_focused'), { value: false });
      assert.deepEqual(await shellOp(page, 'plugin:window|set_focus'), { value: null });
      await waitFor(async () => (await page.evaluate(() => window.__e2eFocus)).length > 1, 'main to regain the focus', 10000);
      assert.deepEqual((await page.evaluate(() => window.__e2eFocus))[1], { focused: true });

      assert.deepEqual(await shellOp(docs, 'plugin:window|inner_size'), { value: { width: 880, height: 720 } });
      assert.deepEqual(await shellOp(docs, 'plugin:window|scale_factor'), { value: 1 });
      assert.deepEqual(Object.keys((await shellOp(docs, 'plugin:window|outer_position')).value).sort(), ['x', 'y']);
      assert.deepEqual(await shellOp(docs, 'plugin:window|set_title', { value: 'Retitled' }), { value: null });
      assert.deepEqual(await shellOp(docs, 'plugin:window|title'), { value: 'Retitled' });

      assert.deepEqual(await shellOp(docs, 'plugin:window|toggle_maximize'), { value: null });
      await waitFor(async () => (await shellOp(docs, 'plugin:window|is_maximized')).value === true, 'maximised', 10000);
      assert.deepEqual(await shellOp(docs, 'plugin:window|internal_toggle_maximize'), { value: null });
      await waitFor(async () => (await shellOp(docs, 'plugin:window|is_maximized')).value === false, 'restored', 10000);
      assert.deepEqual(await shellOp(docs, 'plugin:window|minimize'), { value: null });
      await waitFor(async () => (await shellOp(docs, 'plugin:window|is_minimized')).value === true, 'minimised', 10000);
      assert.deepEqual(await shellOp(page, 'plugin:window|is_minimized'), { value: false });

      // An event emitted through the host reaches every window, the caller's included.
      const received = Promise.all(
        [page, docs].map((p) =>
          p.evaluate(
            () => new Promise((resolve) => void window.__norvi.listen('e2e-shell-ping', (e) => resolve(e.payload))),
          ),
        ),
      );
      await new Promise((r) => setTimeout(r, 200));
      assert.deepEqual(await shellOp(docs, 'plugin:event|emit', { event: 'e2e-shell-ping', payload: { n: 1 } }), {
        value: null,
      });
      assert.deepEqual(await answered(received, 'the emitted event'), [{ n: 1 }, { n: 1 }]);

      // A window that closes itself may be gone before its own call is answered; an answer that
      // does arrive is null.
      const closing = await outcome(shellOp(docs, 'plugin:window|close'));
      if (!(closing.error && /Target closed/.test(String(closing.error)))) {
        assert.deepEqual(closing, { value: { value: null } });
      }
      await waitFor(async () => (await invoke(page, 'documentation_window_is_open')).value === false, 'docs to close', 10000);
      assert.deepEqual((await invoke(page, 'list_project_windows')).value.map((w) => w.label), ['main']);
    } finally {
      await page.evaluate(() => window.__e2eStopFocus());
      await invoke(page, 'close_project_window', { label: 'docs' });
    }
  });

  test('images of an open project are served inside its root only', async () => {
    const app = await launchNorvi(binary);
    const outside = mkdtempSync(join(tmpdir(), 'norvi-e2e-outside-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined);
      const parent = join(app.home, 'projects');
      mkdirSync(parent);
      const created = await invoke(page, 'create_project', { parent, name: 'Pictures & Co' });
      const root = created.value?.root;
      assert.ok(root, JSON.stringify(created));
      mkdirSync(join(root, 'attachments'), { recursive: true });
      writeFileSync(join(root, 'attachments', 'cover 1.png'), PNG);
      writeFileSync(join(root, 'attachments', 'notes.html'), '<script>1</script>');
      writeFileSync(join(outside, 'elsewhere.png'), PNG);
      symlinkSync(join(outside, 'elsewhere.png'), join(root, 'attachments', 'link.png'));
      symlinkSync(outside, join(root, 'attachments', 'up'));

      const get = (path) =>
        page.evaluate(
          (p) =>
            new Promise((resolve) => {
              const request = new XMLHttpRequest();
              request.open('GET', p);
              request.responseType = 'arraybuffer';
              request.onload = () =>
                resolve({ status: request.status, type: request.getResponseHeader('content-type'), size: request.response.byteLength });
              request.onerror = () => resolve({ status: 'failed' });
              request.send();
            }),
          path,
        );
      const url = (absolute) =>
        'norvi-app://app/__project/' + absolute.split('/').filter(Boolean).map(encodeURIComponent).join('/');

      const served = await get(url(join(root, 'attachments', 'cover 1.png')));
      assert.deepEqual(served, { status: 200, type: 'image/png', size: PNG.length });
      // The image shows in the page.
      const shown = await page.evaluate(
        (src) =>
          new Promise((resolve) => {
            const image = new Image();
            image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
            image.onerror = () => resolve('failed');
            image.src = src;
          }),
        url(join(root, 'attachments', 'cover 1.png')),
      );
      assert.deepEqual(shown, [1, 1]);

      for (const refused of [
        url(join(outside, 'elsewhere.png')),
        url(join(root, 'attachments', 'link.png')),
        url(join(root, 'attachments', 'up', 'elsewhere.png')),
        url(join(root, 'attachments', 'notes.html')),
        url(join(root, 'attachments', 'missing.png')),
        url(join(root, 'attachments')),
        url(root) + '/attachments/%2E%2E/%2E%2E/' + url(join(outside, 'elsewhere.png')).slice('norvi-app://app/__project/'.length),
      ]) {
        assert.deepEqual(await get(refused), { status: 'failed' }, refused);
      }

      // A project file never becomes a page of its own.
      await page.evaluate((u) => (window.location.href = u), url(join(root, 'attachments', 'cover 1.png')));
      await new Promise((r) => setTimeout(r, 1000));
      assert.ok(page.url().startsWith('norvi-app://app/index.html'), page.url());

      // Once the project is closed, its files are no longer served.
      assert.equal((await invoke(page, 'close_project')).error, undefined);
      assert.deepEqual(await get(url(join(root, 'attachments', 'cover 1.png'))), { status: 'failed' });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
      rmSync(outside, { recursive: true, force: true });
    }
  });
}
