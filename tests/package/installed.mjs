// The packages as an author gets them, driven through the real program (tests/package/package_test
// runs this): the program the Debian package installed starts, serves its documentation, tags
// grammar with the link grammar data it depends on, makes the tutorial project from the resources
// the package installed and publishes it as PDF; the update package is installed by
// the program's own updater, from a download host on loopback, into a program folder of its own,
// after a tampered package and replayed signatures were refused, and the program starts again in
// the new version, its tutorial now from the folder's own resources.
// Usage: node tests/package/installed.mjs <scratch root> <update package> <secret key> <public key>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, join, relative } from 'node:path';
import {
  answerDialogs,
  answerFirstRunQuestions,
  appPage,
  chooseWithKeys,
  dialogClosed,
  launchNorvi,
  ok,
  openMenuItem,
  programOfVersion,
  restartedInto,
  waitFor,
} from '../e2e/harness.mjs';

const [scratch, updatePackage, secretKey, publicKey] = process.argv.slice(2);
assert.ok(scratch && updatePackage && secretKey && publicKey, 'usage: installed.mjs <scratch root> <update package> <secret key> <public key>');
const installed = join(scratch, 'usr/bin/norvi');
const installedResources = join(scratch, 'usr/share/norvi/resources');
const packageName = basename(updatePackage);
const version = /^norvi-(\d+\.\d+\.\d+)-linux-/.exec(packageName)[1];
// An older version of the same length, so that the program can be made to run as it.
const running = `${Number(version[0]) - 1}${version.slice(1)}`;
const TUTORIAL = 'Getting Started Tutorial';
const WELCOME_TEXT = 'This project is an interactive tutorial.';

/** Every file and folder below `folder`, relative to it, sorted. */
function listing(folder) {
  const names = [];
  const walk = (at) => {
    for (const name of readdirSync(at)) {
      const path = join(at, name);
      names.push(relative(folder, path));
      if (statSync(path).isDirectory()) walk(path);
    }
  };
  walk(folder);
  return names.sort();
}

const sha256 = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

const outcome = (page, operation, args = {}) =>
  page.evaluate((o, a) => window.__norvi.shellOp(o, a).then((value) => ({ value }), (error) => ({ error })), operation, args);

/** Makes the tutorial project in a fresh folder of the program's home; answers its folder. */
async function makeTutorial(app, page) {
  const parent = join(app.home, 'Writing');
  mkdirSync(parent, { recursive: true });
  const state = await ok(page, 'create_tutorial_project', { parent, name: TUTORIAL });
  return { root: join(parent, TUTORIAL), state };
}

/** The failure, told how the program ended and what it said last. */
function withOutput(failure, app) {
  failure.message += `\nexited: ${JSON.stringify(app.exited())}; the program's output:\n${app.output().slice(-4000)}`;
  return failure;
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('the installed program serves its documentation, tags grammar, makes the tutorial project from its installed resources and publishes it', async () => {
  const app = await launchNorvi(installed);
  const out = mkdtempSync(join(tmpdir(), 'norvi-package-published-'));
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await answerFirstRunQuestions(page);
    const { root, state } = await makeTutorial(app, page);
    assert.deepEqual(readdirSync(join(root, 'cards')).sort(), readdirSync(join(installedResources, 'tutorial/cards')).sort());

    // The documentation the tutorial links to is the program's own; the grammar data is the
    // system's English link grammar, which the package depends on.
    const documentation = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const request = new XMLHttpRequest();
          request.open('GET', '/docs/getting-started/what-is-norvi.md');
          request.onload = () => resolve({ status: request.status, text: request.responseText });
          request.onerror = () => resolve({ status: -1 });
          request.send();
        }),
    );
    assert.equal(documentation.status, 200);
    assert.ok(documentation.text.includes('Norvi'), 'the documentation page has its text');
    const sentence = 'The old sailor mended his nets.';
    const tags = await ok(page, 'tag_grammar_text', { text: sentence, screenplayDialogue: false });
    assert.ok(tags.some((t) => t.category === 'verbs' && sentence.slice(t.start, t.end) === 'mended'), JSON.stringify(tags));

    const board = state.project.boards.find((b) => b.name === TUTORIAL) ?? state.project.boards[0];
    await ok(page, 'set_board_sessions', {
      sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
    });
    await page.reload();
    await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
    await page.waitForSelector('[data-card-id][aria-label="Welcome to the tutorial"]', { timeout: 30000 });

    // Project → Publish, as PDF, to the path the save dialog answers.
    await (await openMenuItem(page, 'Project', 'Publish')).click();
    const selector = '[role="dialog"][aria-label="Publish board"]';
    const dialog = await page.waitForSelector(selector);
    await chooseWithKeys(dialog, 'Format', 'pdf');
    const pdf = join(out, 'Tutorial.pdf');
    answerDialogs(app, [pdf]);
    await (await dialog.waitForSelector('::-p-aria([name="Publish"][role="button"])')).click();
    await dialogClosed(page, selector, 120000);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString('latin1'), '%PDF-');
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    assert.ok(text.includes(WELCOME_TEXT), 'the PDF holds the first lesson');
  } catch (failure) {
    throw withOutput(failure, app);
  } finally {
    await app.stop();
    rmSync(out, { recursive: true, force: true });
  }
});

test('the updater refuses a tampered or replayed package, installs the signed one into its program folder and starts again', async () => {
  const work = mkdtempSync(join(tmpdir(), 'norvi-package-update-'));
  const signatures = mkdtempSync(join(tmpdir(), 'norvi-package-signatures-'));
  const folder = join(work, 'Norvi');
  mkdirSync(folder);
  // The program folder of an earlier version: its program alone.
  writeFileSync(join(folder, 'norvi'), programOfVersion(join(scratch, 'usr/lib/norvi/norvi'), version, running), { mode: 0o755 });
  const before = sha256(join(folder, 'norvi'));

  const zip = readFileSync(updatePackage);
  const genuine = readFileSync(`${updatePackage}.minisig`).toString('base64');
  const signed = (comment) => {
    const file = join(signatures, `${createHash('sha256').update(comment).digest('hex')}.zip`);
    writeFileSync(file, zip);
    execFileSync('minisign', ['-S', '-s', secretKey, '-m', file, '-t', comment], { stdio: 'ignore' });
    return readFileSync(`${file}.minisig`).toString('base64');
  };
  const tampered = Buffer.from(zip);
  tampered[Math.floor(tampered.length / 2)] ^= 0x01;

  let offer = null;
  let manifestsServed = 0;
  const server = createServer((request, response) => {
    const port = server.address().port;
    if (request.url === '/desktop/latest.json' && offer) {
      manifestsServed++;
      response.setHeader('content-type', 'application/json');
      response.end(
        JSON.stringify({
          version: offer.version,
          notes: 'https://norvi.app/releases',
          platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${port}/desktop/${offer.file}`, signature: offer.signature } },
        }),
      );
    } else if (offer && request.url === `/desktop/${offer.file}`) {
      response.end(offer.bytes);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const endpoint = `http://127.0.0.1:${server.address().port}/desktop/latest.json`;

  const oldName = `norvi-${running}-linux-x86_64.zip`;
  const refused = [
    { what: 'a tampered package', version, file: packageName, bytes: tampered, signature: genuine,
      error: 'the update package does not match its signature' },
    { what: 'an older release, signed for its own version, offered as the new one', version, file: oldName, bytes: zip,
      signature: signed(`norvi ${running} ${oldName}`), error: `the update's signature is for version ${running}, not the offered ${version}` },
    { what: 'the signed package under another file name', version, file: 'norvi-latest.zip', bytes: zip, signature: genuine,
      error: `the update's signature is for the file ${packageName}, not norvi-latest.zip` },
  ];

  offer = refused[0];
  const app = await launchNorvi(join(folder, 'norvi'), {
    env: { NORVI_TEST_UPDATE_ENDPOINT: endpoint, NORVI_TEST_UPDATER_PUBKEY: readFileSync(publicKey).toString('base64') },
  });
  let browser;
  try {
    let page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await answerFirstRunQuestions(page);
    // The page's own scheduled check runs at once with "e2e=1"; the next is hours away, so none
    // comes between the calls below.
    await page.goto(`${page.url().split('?')[0]}?e2e=1`);
    await waitFor(() => manifestsServed > 0, 'the scheduled update check', 30000);
    assert.equal((await ok(page, 'app_info')).version, running);

    for (const refusal of refused) {
      offer = refusal;
      assert.equal((await outcome(page, 'plugin:updater|check')).value?.version, version, refusal.what);
      assert.deepEqual(await outcome(page, 'plugin:updater|download_and_install'), { error: refusal.error }, refusal.what);
      assert.deepEqual(readdirSync(work), ['Norvi'], `${refusal.what}: nothing is left beside the folder`);
      assert.deepEqual(readdirSync(folder), ['norvi'], `${refusal.what}: the folder is as it was`);
      assert.equal(sha256(join(folder, 'norvi')), before, refusal.what);
    }

    // Only forward: a package older than the running program, signed for what it is, is no update.
    offer = { version: '1.0.0', file: 'norvi-1.0.0-linux-x86_64.zip', bytes: zip, signature: signed('norvi 1.0.0 norvi-1.0.0-linux-x86_64.zip') };
    assert.deepEqual(await outcome(page, 'plugin:updater|check'), { value: null });

    offer = { version, file: packageName, bytes: zip, signature: genuine };
    assert.equal((await outcome(page, 'plugin:updater|check')).value?.version, version);
    assert.deepEqual(await outcome(page, 'plugin:updater|download_and_install'), { value: null });
    assert.deepEqual(readdirSync(work), ['Norvi'], 'nothing is left beside the folder');
    assert.deepEqual(listing(folder), ['norvi', 'resources', ...listing(installedResources).map((p) => join('resources', p))]);
    assert.equal(sha256(join(folder, 'norvi')), sha256(join(scratch, 'usr/lib/norvi/norvi')));

    // The program restarts in its own process into the installed version.
    const port = new URL(app.browser.wsEndpoint()).port;
    await page.evaluate(() => void window.__norvi.shellOp('plugin:process|restart').catch(() => {}));
    app.browser.disconnect();
    browser = await restartedInto(port, version);
    page = await appPage(browser);
    const { root } = await makeTutorial(app, page);
    assert.deepEqual(readdirSync(join(root, 'cards')).sort(), readdirSync(join(folder, 'resources/tutorial/cards')).sort());
  } catch (failure) {
    throw withOutput(failure, app);
  } finally {
    browser?.disconnect();
    await app.stop();
    server.close();
    rmSync(work, { recursive: true, force: true });
    rmSync(signatures, { recursive: true, force: true });
  }
});

let passed = 0;
let failed = 0;
for (const { name, body } of tests) {
  try {
    await body();
    passed++;
    console.log(`ok - ${name}`);
  } catch (error) {
    failed++;
    console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
