// Updates in the real application: a copy of the program in a temporary folder finds a newer
// version on a download host on loopback, installs its signed package from the dialog,
// restarts into it and shows the after-update notice once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appPage, launchNorvi, ok, programOfVersion, restartedInto, waitFor, answerFirstRunQuestions } from './harness.mjs';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** A ZIP archive (stored, not compressed) of files {name, data, mode}. */
function zipOf(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data, mode } of files) {
    const nameBytes = Buffer.from(name);
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE((3 << 8) | 20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(((0o100000 | mode) << 16) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const byText = (page, selector, text, timeout = 30000) =>
  page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t),
    { timeout },
    selector,
    text,
  );

export function register(test, { binary, artifacts }) {
  test('the chip offers a signed update, the dialog installs it and the program restarts into it with the notice once', async () => {
    const work = mkdtempSync(join(tmpdir(), 'norvi-update-e2e-'));
    const folder = join(work, 'norvi-app');
    mkdirSync(folder);
    copyFileSync(binary, join(folder, 'norvi'));
    chmodSync(join(folder, 'norvi'), 0o755);
    const running = '2026.1.12';
    const next = '2026.1.13';

    // The release key and the signed package.
    execFileSync('minisign', ['-G', '-W', '-p', join(work, 'release.pub'), '-s', join(work, 'release.key')], { stdio: 'ignore' });
    const packagePath = join(work, 'norvi-app.zip');
    writeFileSync(packagePath, zipOf([{ name: 'norvi', data: programOfVersion(binary, running, next), mode: 0o755 }]));
    // The signed comment names the version and the package file, which the updater holds the manifest to.
    execFileSync('minisign', ['-S', '-s', join(work, 'release.key'), '-m', packagePath, '-t', `norvi ${next} norvi-app.zip`], {
      stdio: 'ignore',
    });
    const pubkey = readFileSync(join(work, 'release.pub')).toString('base64');
    const signature = readFileSync(`${packagePath}.minisig`).toString('base64');

    const served = [];
    const server = createServer((request, response) => {
      served.push(request.url);
      const port = server.address().port;
      if (request.url === '/desktop/latest.json') {
        response.setHeader('content-type', 'application/json');
        response.end(
          JSON.stringify({
            version: next,
            notes: 'https://norvi.app/releases',
            platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${port}/desktop/norvi-app.zip`, signature } },
          }),
        );
      } else if (request.url === '/desktop/norvi-app.zip') {
        response.end(readFileSync(packagePath));
      } else {
        response.statusCode = 404;
        response.end();
      }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const endpoint = `http://127.0.0.1:${server.address().port}/desktop/latest.json`;

    const app = await launchNorvi(join(folder, 'norvi'), {
      env: { NORVI_TEST_UPDATE_ENDPOINT: endpoint, NORVI_TEST_UPDATER_PUBKEY: pubkey },
    });
    let browser;
    try {
      let page = await appPage(app.browser);
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      await answerFirstRunQuestions(page);
      // The scheduled check runs at once in tests.
      await page.goto(`${page.url().split('?')[0]}?e2e=1`);
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      const stored = await ok(page, 'get_app_preferences');
      assert.equal(stored.lastCelebratedAppVersion, running, 'a fresh installation records its version');

      const chip = await page.waitForSelector('button[aria-label="Update available"]', { timeout: 30000 });
      await page.screenshot({ path: join(artifacts, 'update-chip.png') });
      await chip.click();
      await byText(page, '[role="dialog"] h2', 'An update is available');
      await byText(page, '[role="dialog"] p', `Version ${next} is ready. You are currently running ${running}.`);
      await page.screenshot({ path: join(artifacts, 'update-dialog.png') });
      const port = new URL(app.browser.wsEndpoint()).port;
      await (await byText(page, '[role="dialog"] button', 'Download and install')).asElement().click();

      // The program restarts in its own process into the new version.
      app.browser.disconnect();
      browser = await restartedInto(port, next);
      page = await appPage(browser);
      await byText(page, '[role="status"] span', `Update applied (${next})`);
      await page.screenshot({ path: join(artifacts, 'update-applied.png') });
      assert.deepEqual(readdirSync(work).filter((name) => name.startsWith('.norvi-app')), [], 'nothing is left beside the program');
      assert.equal((await ok(page, 'get_app_preferences')).lastCelebratedAppVersion, next);
      assert.ok(served.includes('/desktop/norvi-app.zip'));

      // The notice shows once: the next start of the window has none.
      await page.reload();
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await page.$('[role="status"][aria-label^="Update applied"]'), null);
    } catch (failure) {
      failure.message += `\nexited: ${JSON.stringify(app.exited())}; the program's output:\n${app.output()}`;
      throw failure;
    } finally {
      browser?.disconnect();
      await app.stop();
      server.close();
      rmSync(work, { recursive: true, force: true });
    }
  });

  test('quitting while an update check waits on the server ends the program cleanly once the check is over', async () => {
    // The service takes a while to answer, so that the program is asked to end with the check
    // still running on one of its workers.
    let asked;
    const askedOnce = new Promise((resolve) => (asked = resolve));
    const server = createServer((request, response) => {
      asked();
      setTimeout(() => {
        response.setHeader('content-type', 'application/json');
        response.end(JSON.stringify({ version: '2026.1.13', notes: '', platforms: {} }));
      }, 3000);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const endpoint = `http://127.0.0.1:${server.address().port}/desktop/latest.json`;
    const app = await launchNorvi(binary, { env: { NORVI_TEST_UPDATE_ENDPOINT: endpoint } });
    try {
      const page = await appPage(app.browser);
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
      // The scheduled check runs at once in tests.
      await page.goto(`${page.url().split('?')[0]}?e2e=1`);
      await askedOnce;
      page.evaluate(() => window.__norvi.invoke('exit_app')).catch(() => {});
      await waitFor(() => app.exited() !== null, 'norvi to exit', 60000);
      assert.equal(app.exited().code, 0, `the program ended with a failure:\n${app.output().slice(-4000)}`);
    } finally {
      await app.stop();
      server.close();
    }
  });
}
