// Importing in the real application through the import dialog: a Markdown vault becomes a new
// project in the window that shows none, then a Word document written by the test is previewed
// and imported into that project's board, and one undo takes its cards away again.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, deflateRawSync } from 'node:zlib';
import assert from 'node:assert/strict';
import { answerDialogs, appPage, chooseWithKeys, dialogClosed, launchNorvi, openMenuItem, skipFirstRun, waitFor } from './harness.mjs';

/** A ZIP archive of deflated entries: the package form of a Word document. */
function zipArchive(entries) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const data = Buffer.from(text, 'utf8');
    const packed = deflateRawSync(data);
    const fileName = Buffer.from(name, 'utf8');
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(8, 8);
    header.writeUInt32LE(crc32(data), 14);
    header.writeUInt32LE(packed.length, 18);
    header.writeUInt32LE(data.length, 22);
    header.writeUInt16LE(fileName.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(8, 10);
    entry.writeUInt32LE(crc32(data), 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(data.length, 24);
    entry.writeUInt16LE(fileName.length, 28);
    entry.writeUInt32LE(offset, 42);
    locals.push(header, fileName, packed);
    central.push(entry, fileName);
    offset += header.length + fileName.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

/** A Word document of headings and paragraphs: [["heading", text] | ["text", text]]. */
function wordDocument(blocks) {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const body = blocks
    .map(([kind, text]) =>
      kind === 'heading'
        ? `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`
        : `<w:p><w:r><w:t>${text}</w:t></w:r></w:p>`,
    )
    .join('');
  return zipArchive([
    [
      '[Content_Types].xml',
      '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    ],
    [
      '_rels/.rels',
      '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    ],
    ['word/document.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="${W}"><w:body>${body}</w:body></w:document>`],
  ]);
}

const button = (scope, name) => scope.waitForSelector(`::-p-aria([name="${name}"][role="button"])`);

/** Waits for the dialog's review to show this summary of the plan. */
const previewSummary = (dialog, summary) =>
  waitFor(async () => (await dialog.$eval('[data-import-summary]', (e) => e.textContent).catch(() => null)) === summary, `the preview "${summary}"`, 20000);

/** The titles of the cards the Story column of the board shows. */
const storyTitles = (page) =>
  page.$$eval('section[aria-label="Story column"] [data-card-id]', (tiles) => tiles.map((t) => t.getAttribute('aria-label')));

const waitForTitles = (page, titles) =>
  waitFor(async () => JSON.stringify(await storyTitles(page)) === JSON.stringify(titles), `the Story column to show ${titles.join(', ')}`, 20000);

/** The bodies of the card files of a project. */
const cardFiles = (root) =>
  readdirSync(join(root, 'cards'))
    .filter((name) => name.endsWith('.md'))
    .map((name) => readFileSync(join(root, 'cards', name), 'utf8'));

export function register(test, { binary, artifacts }) {
  test('a vault is imported as a new project and a Word document into its board through the import dialog; one undo removes it', async () => {
    const app = await launchNorvi(binary);
    const sources = mkdtempSync(join(tmpdir(), 'norvi-e2e-import-sources-'));
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-import-'));
    try {
      const vault = join(sources, 'Tidewater Notes');
      mkdirSync(join(vault, '.longform'), { recursive: true });
      writeFileSync(join(vault, 'Arrival.md'), '---\ntitle: Arrival\n---\nThe ferry came in at dusk.\n');
      writeFileSync(join(vault, 'Departure.md'), 'She left before the tide turned. See [[Arrival]].\n');
      writeFileSync(join(vault, '.longform', 'index.yaml'), 'scenes:\n  - Arrival\n  - Departure\n');
      const docx = join(sources, 'Harbour Draft.docx');
      writeFileSync(
        docx,
        wordDocument([
          ['heading', 'Chapter One'],
          ['text', 'Gulls circled the harbour wall.'],
          ['heading', 'Chapter Two'],
          ['text', 'The lamps along the quay went out one by one.'],
        ]),
      );

      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
      await skipFirstRun(page);
      await page.waitForSelector('[data-norvi-ready="welcome"]', { timeout: 30000 });

      // File → Import New Project: the vault, previewed, saved in the chosen folder.
      await (await openMenuItem(page, 'File', 'Import New Project')).click();
      const newProject = '[role="dialog"][aria-label="Import New Project"]';
      let dialog = await page.waitForSelector(newProject);
      await chooseWithKeys(dialog, 'Source type', 'obsidian');
      answerDialogs(app, [vault, parent]);
      await (await button(dialog, 'Choose source')).click();
      await previewSummary(dialog, '1 board · 1 column · 2 cards');
      assert.equal(await dialog.$eval('input[aria-label="Project name"]', (e) => e.value), 'Tidewater Notes');
      await (await button(dialog, 'Choose destination folder')).click();
      await waitFor(async () => (await dialog.$eval('input[aria-label="Project folder"]', (e) => e.value)) === parent, 'the destination');
      assert.equal(await dialog.$eval('[data-import-hint]', (e) => e.textContent), '2 cards ready to import');
      await page.screenshot({ path: join(artifacts, 'import-new-project-preview.png') });
      await (await button(dialog, 'Import')).click();
      await page.waitForSelector('[role="dialog"][aria-label="Copying files"]', { timeout: 10000 });
      await dialogClosed(page, newProject);
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await waitForTitles(page, ['Arrival', 'Departure']);
      assert.equal(await page.$('[role="dialog"][aria-label="Copying files"]'), null);
      const root = join(parent, 'Tidewater Notes');
      assert.ok(existsSync(join(root, '.norvi', 'project.json')));
      assert.equal(cardFiles(root).length, 2);

      // Project → Import File: the Word document, split at its headings, into the board shown.
      await (await openMenuItem(page, 'Project', 'Import File')).click();
      const fileImport = '[role="dialog"][aria-label="Import File"]';
      dialog = await page.waitForSelector(fileImport);
      answerDialogs(app, [docx]);
      await (await button(dialog, 'Choose source')).click();
      await previewSummary(dialog, '1 board · 1 column · 2 cards');
      const outline = await dialog.$$eval('[aria-label="Import preview"] li li li', (items) => items.map((li) => li.textContent));
      assert.deepEqual(outline, ['Chapter One', 'Chapter Two']);
      assert.equal(await dialog.$eval('select[aria-label="Split document"]', (e) => e.value), 'heading1');
      assert.equal(await dialog.$eval('[data-import-source]', (e) => e.textContent), docx);
      await page.screenshot({ path: join(artifacts, 'import-file-preview.png') });
      await (await button(dialog, 'Import')).click();
      await dialogClosed(page, fileImport);
      await waitForTitles(page, ['Arrival', 'Departure', 'Chapter One', 'Chapter Two']);
      const bodies = cardFiles(root);
      assert.equal(bodies.length, 4);
      assert.ok(bodies.some((b) => b.includes('Gulls circled the harbour wall.')));
      assert.ok(bodies.some((b) => b.includes('The lamps along the quay went out one by one.')));

      // One undo takes the whole import away, on the board and on disk.
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      await waitForTitles(page, ['Arrival', 'Departure']);
      await waitFor(() => cardFiles(root).length === 2, 'the imported card files to go');
      assert.ok(cardFiles(root).every((b) => !b.includes('Gulls circled')));
    } finally {
      await app.stop();
      rmSync(sources, { recursive: true, force: true });
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
