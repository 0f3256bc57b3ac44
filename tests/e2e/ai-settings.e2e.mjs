// The AI section of the application settings in the real application, with a real keyring (an
// unlocked gnome-keyring in a D-Bus session of the run's own) and a fake cloud service on
// loopback: a key provider added, its chat permission changed, then replaced by a sign-in that
// the test completes through the command, then a sign-in completed by a later start of the
// program carrying the "norvi://ai/oauth/callback" link, the same link again refused, and a
// disconnect. The browser the program opens is a capture file the harness names.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appPage, launchNorvi, ok, openMenuItem, skipFirstRun, waitFor } from './harness.mjs';

const TOKEN = 'at-E2E-CANARY-token';
const KEY = 'sk-E2E-CANARY-key';

/** The cloud service's two endpoints the program calls; it keeps every request it received. */
async function fakeCloud() {
  const received = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ method: request.method, url: request.url, type: request.headers['content-type'], body });
      if (request.method === 'POST' && request.url === '/oauth/ai/token') {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify({ access_token: TOKEN, refresh_token: `rt-${TOKEN}`, expires_in: 3600 }));
      } else if (request.method === 'GET' && request.url === '/recommended-models') {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify({ gemini: ['gemini-2.0-flash'] }));
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, received, close: () => server.close() };
}

/** Runs the program in a D-Bus session of its own with an unlocked gnome-keyring. */
function keyringWrapper(home) {
  const script = join(home, 'in-keyring.sh');
  writeFileSync(
    script,
    `#!/bin/sh\nexec dbus-run-session -- sh -c 'printf "norvi-e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' keyring "$@"\n`,
  );
  chmodSync(script, 0o755);
  return script;
}

const pane = '[role="dialog"][aria-label="Application Settings"] section[aria-labelledby="ai-settings-heading"]';
const paneButton = (page, name) => page.waitForSelector(`${pane} ::-p-aria([name="${name}"][role="button"])`, { timeout: 15000 });
const statusLine = (page) => page.$eval(`${pane} [data-ai-provider-status]`, (e) => e.textContent).catch(() => null);
const waitForStatus = (page, text) => waitFor(async () => (await statusLine(page)) === text, `the status "${text}"`, 20000);

async function openAiSettings(page) {
  await (await openMenuItem(page, 'File', 'Application Settings')).click();
  await (await settingsTab(page, 'AI')).click();
  await page.waitForSelector(pane);
}

async function closeSettings(page) {
  await (await page.waitForSelector('[aria-label="Application Settings"] button[aria-label="Close"]')).click();
  await waitFor(async () => (await page.$('[role="dialog"][aria-label="Application Settings"]')) === null, 'the settings to close', 10000);
}

const settingsTab = (page, name) => page.waitForSelector(`[role="dialog"][aria-label="Application Settings"] [role="tab"]::-p-text(${name})`);

/** The pane in the light and the dark look, chosen in the settings' Appearance section; ends in the dark one. */
async function shootBothLooks(page, artifacts, name) {
  for (const appearance of ['Light', 'Dark']) {
    await (await settingsTab(page, 'Appearance')).click();
    await (await page.waitForSelector(`[role="radio"][aria-label="${appearance}"]`)).click();
    await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, { timeout: 10000 }, appearance.toLowerCase());
    await (await settingsTab(page, 'AI')).click();
    await page.waitForSelector(pane);
    await new Promise((r) => setTimeout(r, 250));
    await page.screenshot({ path: join(artifacts, `${name}-${appearance.toLowerCase()}.png`) });
  }
}

/** The start addresses the program asked the browser to open, in order. */
const opened = (capture) => (existsSync(capture) ? readFileSync(capture, 'utf8').split('\n').filter(Boolean) : []);

async function nextStart(capture, count) {
  const lines = await waitFor(() => (opened(capture).length > count ? opened(capture) : null), 'the browser to be asked', 15000);
  return new URL(lines[count]);
}

/** The pane's native events, kept in the page. */
async function followSignInEvents(page) {
  await page.evaluate(async () => {
    window.__aiEvents = [];
    for (const name of ['ai-oauth-complete', 'ai-oauth-error']) {
      await window.__norvi.listen(name, (e) => window.__aiEvents.push({ name, payload: e.payload }));
    }
  });
}

// The text of every file under a folder. The web engine makes and removes temporary files of its
// own as it runs: one gone between the listing and the reading is passed over.
function textsUnder(folder) {
  const out = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    try {
      if (entry.isDirectory()) out.push(...textsUnder(path));
      else if (entry.isFile()) out.push({ path, text: readFileSync(path, 'latin1') });
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
  }
  return out;
}

export function register(test, { binary, artifacts }) {
  test('the AI pane adds a key provider, replaces it by a sign-in that a later start completes, and disconnects', async () => {
    const cloud = await fakeCloud();
    const home = mkdtempSync(join(tmpdir(), 'norvi-e2e-ai-'));
    let app;
    try {
      const capture = join(home, 'browser.txt');
      app = await launchNorvi(keyringWrapper(home), {
        args: [binary],
        env: { NORVI_CLOUD_URL: `${cloud.url}/`, NORVI_TEST_BROWSER_CAPTURE: capture },
      });
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      await followSignInEvents(page);
      await openAiSettings(page);

      // No provider: the sign-in form, OpenAI chosen, no Save until Advanced.
      await paneButton(page, 'Sign in');
      assert.equal(await page.$(`${pane} ::-p-aria([name="Save"][role="button"])`), null);
      await page.screenshot({ path: join(artifacts, 'ai-settings-empty.png') });

      // A key provider.
      await (await paneButton(page, 'OpenAI-compatible')).click();
      await page.type(`${pane} input[aria-label="Endpoint"]`, 'http://127.0.0.1:9/v1/');
      await page.type(`${pane} input[aria-label="Model"]`, 'story-model');
      await page.type(`${pane} input[aria-label="API key"]`, KEY);
      await page.keyboard.press('Enter');
      await waitForStatus(page, 'story-model · Ready');
      let providers = await ok(page, 'ai_providers');
      assert.equal(providers.length, 1);
      assert.deepEqual(
        { ...providers[0], id: undefined },
        {
          id: undefined,
          kind: 'openAiCompatible',
          endpoint: 'http://127.0.0.1:9/v1',
          model: 'story-model',
          hasKey: true,
          authMethod: 'apiKey',
          connectionStatus: 'connected',
          alwaysAllowEditing: false,
          alwaysAllowDestructiveActions: false,
        },
      );
      await (await page.waitForSelector(`${pane} ::-p-aria([name="Always allow editing"][role="checkbox"])`)).click();
      await waitFor(async () => (await ok(page, 'ai_providers'))[0].alwaysAllowEditing === true, 'the permission to be stored', 10000);
      await shootBothLooks(page, artifacts, 'ai-settings-provider');

      // Replaced by a Gemini sign-in, completed by a later start carrying the link; the page's
      // address is not used, and the key provider stays until the sign-in has completed.
      await (await paneButton(page, 'Replace')).click();
      await (await paneButton(page, 'Gemini')).click();
      await (await paneButton(page, 'Sign in')).click();
      const first = await nextStart(capture, 0);
      assert.equal(first.origin, cloud.url);
      assert.equal(first.pathname, '/oauth/ai/start');
      assert.deepEqual([...first.searchParams.keys()], ['provider', 'state', 'code_challenge']);
      assert.equal(first.searchParams.get('provider'), 'gemini');
      assert.deepEqual((await ok(page, 'ai_providers')).map((p) => p.kind), ['openAiCompatible'],
        'replacing keeps the key provider until the sign-in completes');
      const startWith = (link) =>
        spawnSync(binary, [link], { env: { ...process.env, ...app.dirs, NORVI_CLOUD_URL: 'https://elsewhere.invalid' }, timeout: 20000 });
      assert.equal(startWith(`norvi://ai/oauth/callback?code=code-1&state=${first.searchParams.get('state')}`).status, 0);
      await waitFor(async () => {
        const now = await ok(page, 'ai_providers');
        return now.length === 1 && now[0].kind === 'gemini';
      }, 'the sign-in to take the key provider\'s place', 15000);
      const [signedIn] = await ok(page, 'ai_providers');
      assert.equal(signedIn.authMethod, 'oauth');
      const exchange = cloud.received.find((r) => r.url === '/oauth/ai/token');
      assert.equal(exchange.type, 'application/json');
      const sent = JSON.parse(exchange.body);
      assert.deepEqual(Object.keys(sent), ['code', 'code_verifier', 'state']);
      assert.equal(createHash('sha256').update(sent.code_verifier).digest('base64url'), first.searchParams.get('code_challenge'));
      await closeSettings(page);
      await openAiSettings(page);
      await waitForStatus(page, 'gemini-2.0-flash · Ready');
      assert.deepEqual(await ok(page, 'recommended_models', { cloudUrl: 'http://127.0.0.1:9' }), { gemini: ['gemini-2.0-flash'] });

      // Disconnected, then an Anthropic sign-in completed by a later start carrying the link.
      await (await paneButton(page, 'Disconnect')).click();
      await paneButton(page, 'Sign in');
      assert.deepEqual(await ok(page, 'ai_providers'), []);
      await (await paneButton(page, 'Anthropic')).click();
      await (await paneButton(page, 'Sign in')).click();
      const second = await nextStart(capture, 1);
      const link = `norvi://ai/oauth/callback?code=code-2&state=${second.searchParams.get('state')}`;
      const laterStart = () => startWith(link);
      assert.equal(laterStart().status, 0);
      await waitForStatus(page, 'claude-3-5-haiku-latest · Ready');
      const complete = await page.evaluate(() => window.__aiEvents.filter((e) => e.name === 'ai-oauth-complete'));
      assert.deepEqual(complete.map((e) => e.payload.kind), ['gemini', 'anthropic']);
      assert.equal(cloud.received.filter((r) => r.url === '/oauth/ai/token').length, 2);

      // The same link again: the sign-in was completed once, and the pane says so.
      assert.equal(laterStart().status, 0);
      const alert = await page.waitForSelector(`${pane} [role="alert"]`, { timeout: 15000 });
      assert.equal(await alert.evaluate((e) => e.textContent), 'This sign-in has expired or was not started in this app. Choose Sign in again to start a new one.');
      // Its words wrap inside its box, in the page's own ink.
      assert.ok(await alert.evaluate((e) => e.scrollWidth <= e.clientWidth), 'the sign-in error overflows its box');
      assert.equal(
        await alert.evaluate((e) => getComputedStyle(e).color),
        await page.$eval(`${pane} h3`, (e) => getComputedStyle(e).color),
      );
      const errors = await page.evaluate(() => window.__aiEvents.filter((e) => e.name === 'ai-oauth-error'));
      assert.deepEqual(errors.map((e) => e.payload), ['OAuth sign-in expired or did not start in this app.']);
      assert.equal(cloud.received.filter((r) => r.url === '/oauth/ai/token').length, 2);
      await page.screenshot({ path: join(artifacts, 'ai-settings-sign-in-error.png') });
      await shootBothLooks(page, artifacts, 'ai-settings-signed-in');

      await (await paneButton(page, 'Disconnect')).click();
      await paneButton(page, 'Sign in');
      assert.deepEqual(await ok(page, 'ai_providers'), []);
      await (await paneButton(page, 'Advanced')).click();
      await page.waitForSelector(`${pane} input[aria-label="API key"]`);
      await page.screenshot({ path: join(artifacts, 'ai-settings-form-advanced-dark.png') });

      // Neither the key nor a token is in any file of the run's folders but the keyring's own.
      for (const { path, text } of textsUnder(app.home).filter((f) => !f.path.includes('/keyrings/')))
        assert.ok(!text.includes('E2E-CANARY'), `a secret in ${path}`);
      assert.ok(!app.output().includes('E2E-CANARY'), 'a secret in the output');
    } finally {
      if (app) {
        await app.browser.disconnect().catch(() => {});
        await app.stop();
      }
      cloud.close();
      rmSync(home, { recursive: true, force: true });
    }
  });
}
