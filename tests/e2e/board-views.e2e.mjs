// The board views in the real application, driven with the mouse and the keyboard: cards made
// in a column, the key grid, a card dragged to another column and onto another board (checked
// in the board files), the move undone, and the list view.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, boardStarted, launchNorvi, ok, waitFor } from './harness.mjs';

/** The placements of a board's file on disk, column name to card titles. */
function boardOnDisk(root, boardName, titles) {
  for (const name of readdirSync(join(root, 'boards')).filter((f) => f.endsWith('.json'))) {
    const board = JSON.parse(readFileSync(join(root, 'boards', name), 'utf8'));
    if (board.name !== boardName) continue;
    return Object.fromEntries(board.columns.map((c) => [c.name, c.placements.map((p) => titles[p.cardId] ?? p.cardId)]));
  }
  return null;
}

/** Column name to the titles its tiles show, as the page draws them. */
const shownColumns = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('section[id^="column-"]')].map((s) => [
        s.getAttribute('aria-label').replace(/ column$/, ''),
        [...s.querySelectorAll('[data-card-id]')].map((e) => e.getAttribute('aria-label')),
      ]),
    ),
  );

async function waitForColumns(page, expected) {
  await waitFor(async () => JSON.stringify(await shownColumns(page)) === JSON.stringify(expected), `columns ${JSON.stringify(expected)}`, 15000).catch(
    async (error) => {
      throw new Error(`${error.message}; shown ${JSON.stringify(await shownColumns(page))}`);
    },
  );
}

const focusedCell = (page) => page.evaluate(() => document.activeElement?.getAttribute('data-cell-id') ?? null);

async function center(page, selector) {
  const element = await page.waitForSelector(selector, { timeout: 15000 });
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Drags with the mouse: the page's drag is intercepted by the web engine and replayed at the target. */
async function drag(page, from, to) {
  await page.setDragInterception(true);
  try {
    await page.mouse.dragAndDrop(from, to, { delay: 80 });
  } finally {
    await page.setDragInterception(false);
  }
}

/** Presses, moves in steps and releases: the pointer-driven drag of the timeline's handles. */
async function pointerDrag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let step = 1; step <= 12; step += 1)
    await page.mouse.move(from.x + ((to.x - from.x) * step) / 12, from.y + ((to.y - from.y) * step) / 12);
  await new Promise((r) => setTimeout(r, 150));
  await page.mouse.up();
}

export async function openProject(binary, name) {
  const app = await launchNorvi(binary);
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-views-'));
  const created = await ok(page, 'create_project', { parent, name, template: null });
  return { app, page, parent, root: join(parent, name), state: created };
}

export async function closeProject({ app, parent }) {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}

export function register(test, context) {
  registerKanban(test, context);
  registerMore(test, context);
}

function registerKanban(test, { binary, artifacts }) {
  test('kanban: cards made inline, the key grid, drags to a column and to a board, undo, and the list', async () => {
    const run = await openProject(binary, 'Drafts');
    const { page, root } = run;
    try {
      const story = run.state.project.boards[0];
      await ok(page, 'add_column', { board: story.id, name: 'Revised', section: null });
      await ok(page, 'create_board', { name: 'Notes', role: 'notes' });
      await page.reload();
      await page.waitForSelector('section[aria-label="Story column"]', { timeout: 30000 });

      // Three cards typed into the first column's new-card field.
      for (const title of ['Alpha', 'Beta', 'Gamma']) {
        await (await page.waitForSelector('section[aria-label="Story column"] button[data-cell-id^="new:"]')).click();
        await page.waitForSelector('input[aria-label="Card title"]');
        await page.keyboard.type(` ${title} `);
        await page.keyboard.press('Enter');
        await page.waitForSelector(`section[aria-label="Story column"] [data-card-id][aria-label="${title}"]`, { timeout: 15000 });
      }
      await waitForColumns(page, { Story: ['Alpha', 'Beta', 'Gamma'], Revised: [] });
      const state = await ok(page, 'workspace_state');
      const titles = Object.fromEntries(state.project.cards.map((c) => [c.id, c.title]));
      const idOf = Object.fromEntries(state.project.cards.map((c) => [c.title, c.id]));
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Alpha', 'Beta', 'Gamma'], Revised: [] });

      // The key grid: from the last card made, across to the empty column's slot and back.
      // The new card takes the focus once its tile is drawn.
      await waitFor(async () => (await focusedCell(page)) === idOf.Gamma, 'Gamma focused');
      await page.keyboard.press('ArrowUp');
      await waitFor(async () => (await focusedCell(page)) === idOf.Beta, 'Beta focused');
      await page.keyboard.press('ArrowRight');
      const revised = state.project.boards.find((b) => b.id === story.id).columns.find((c) => c.name === 'Revised').id;
      await waitFor(async () => (await focusedCell(page)) === `new:${revised}`, 'the slot of Revised focused');
      await page.keyboard.press('ArrowRight');
      await new Promise((r) => setTimeout(r, 200));
      assert.equal(await focusedCell(page), `new:${revised}`, 'Right from the last column keeps the highlight');
      await page.keyboard.press('ArrowLeft');
      await waitFor(async () => (await focusedCell(page)) === idOf.Alpha, 'Alpha focused');
      await page.screenshot({ path: join(artifacts, 'board-kanban.png') });

      // Alpha dragged into the other column; Beta dragged onto the Notes board in the sidebar.
      await drag(page, await center(page, `[data-card-id="${idOf.Alpha}"]`), await center(page, 'section[aria-label="Revised column"]'));
      await waitForColumns(page, { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      await waitFor(() => boardOnDisk(root, 'Story', titles).Revised.includes('Alpha'), 'the move on disk');
      await drag(
        page,
        await center(page, `[data-card-id="${idOf.Beta}"]`),
        await center(page, 'nav[aria-label="Project navigation"] ul[aria-label="Boards"] a[href^="#board-"]:not([aria-current])'),
      );
      await waitForColumns(page, { Story: ['Gamma'], Revised: ['Alpha'] });
      await waitFor(() => boardOnDisk(root, 'Notes', titles)?.Story?.includes('Beta'), 'Beta on the Notes board on disk');
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Gamma'], Revised: ['Alpha'] });

      // Undoing the board move puts Beta back where it was.
      await ok(page, 'undo_project');
      await page.reload();
      await waitForColumns(page, { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      assert.deepEqual(boardOnDisk(root, 'Story', titles), { Story: ['Beta', 'Gamma'], Revised: ['Alpha'] });
      assert.deepEqual(boardOnDisk(root, 'Notes', titles), { Story: [] });

      // The list view shows the same board as one table.
      await (await page.waitForSelector('[role="group"][aria-label="Board display"] button[aria-label="List"]')).click();
      const rows = await page.waitForFunction(
        () => {
          const table = document.querySelector('table[aria-label="Story list"]');
          return table && [...table.querySelectorAll('tr[data-card-id]')].map((r) => r.textContent.trim());
        },
        { timeout: 15000 },
      );
      assert.deepEqual(await rows.jsonValue(), ['Beta', 'Gamma', 'Alpha']);

      // The list's tools: a field chosen in the Fields menu becomes a column of the table and of
      // the board's card faces; Collapse all and Expand all fold every column group.
      await ok(page, 'create_project_field', { label: 'Status', kind: { type: 'text' } });
      await page.reload();
      await (await page.waitForSelector('[role="group"][aria-label="Board display"] button[aria-label="List"]', { timeout: 30000 })).click();
      await page.waitForSelector('table[aria-label="Story list"]', { timeout: 30000 });
      await (await page.waitForSelector('[role="toolbar"] button[aria-label="Fields"]')).click();
      await clickText(page, '[role="menu"][aria-label="List fields"] [role="menuitemcheckbox"]', 'Status');
      await page.waitForSelector('table[aria-label="Story list"] th:nth-child(2)', { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'board-list-fields.png') });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="menu"][aria-label="List fields"]'));
      assert.equal(await page.$eval('table[aria-label="Story list"] th:nth-child(2)', (e) => e.textContent.trim()), 'Status');
      await waitFor(() => {
        const file = readdirSync(join(root, 'boards')).map((f) => JSON.parse(readFileSync(join(root, 'boards', f), 'utf8'))).find((b) => b.name === 'Story');
        return file?.settings?.cardFaceFields?.includes('status');
      }, 'the field on the board file');
      const cell = await page.waitForSelector(`input[aria-label="Status for Gamma"]`);
      await cell.click();
      await page.keyboard.type('Drafted');
      await page.keyboard.press('Enter');
      await waitFor(async () => (await ok(page, 'workspace_state')).project.cards.find((c) => c.id === idOf.Gamma)?.fields?.status === 'Drafted', 'the field value saved');
      await page.screenshot({ path: join(artifacts, 'board-list.png') });
      await (await page.$('[role="toolbar"] button[aria-label="Collapse all"]')).click();
      await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Story list"] tr[data-card-id]').length === 0, { timeout: 15000 });
      assert.deepEqual(
        await page.$$eval('table[aria-label="Story list"] tbody button[aria-expanded="false"]', (els) => els.map((e) => e.textContent.trim())),
        ['Story (2)', 'Revised (1)'],
      );
      await page.screenshot({ path: join(artifacts, 'board-list-collapsed.png') });
      await (await page.$('[role="toolbar"] button[aria-label="Expand all"]')).click();
      await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Story list"] tr[data-card-id]').length === 3, { timeout: 15000 });
      await (await page.$('[role="group"][aria-label="Board display"] button[aria-label="Board"]')).click();

      // The board settings: the search finds the canvas, a gradient is saved into the board file.
      await (await page.waitForSelector('button[aria-label="Board settings"]')).click();
      await page.waitForSelector('[role="dialog"][aria-label="Board settings"]');
      await page.type('input[aria-label="Search settings"]', 'canvas');
      await page.waitForSelector('[role="dialog"] select[aria-label="Background"]');
      await page.select('[role="dialog"] select[aria-label="Background"]', 'gradient');
      await page.screenshot({ path: join(artifacts, 'board-settings.png') });
      const saveButton = await page.waitForFunction(() => [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Save'));
      await saveButton.asElement().click();
      await waitFor(() => {
        const file = readdirSync(join(root, 'boards')).map((f) => JSON.parse(readFileSync(join(root, 'boards', f), 'utf8'))).find((b) => b.name === 'Story');
        return file?.settings?.background?.type === 'gradient' && file.settings.background.presetId === 'sunrise';
      }, 'the gradient in the board file');
      await page.screenshot({ path: join(artifacts, 'board-kanban-gradient.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('kanban: a long column fits the board, draws the tiles near its visible part, and the key grid and drops reach the others', async () => {
    const run = await openProject(binary, 'Long');
    const { page, root } = run;
    try {
      const made = await ok(page, 'create_board', { name: 'Long', role: 'notes' });
      const board = made.project.boards.find((b) => b.name === 'Long');
      const done = (await ok(page, 'add_column', { board: board.id, name: 'Done', section: null })).project.boards
        .find((b) => b.id === board.id)
        .columns.find((c) => c.name === 'Done');
      const cards = Array.from({ length: 150 }, (_, i) => ({ title: `Scene ${i + 1}`, column: board.columns[0].id, bodyMarkdown: `Beat ${i + 1}.`, fieldValues: {} }));
      await ok(page, 'apply_generated_board', { board: board.id, cards, gapsMarkdown: null });
      const state = await ok(page, 'workspace_state');
      const titles = Object.fromEntries(state.project.cards.map((c) => [c.id, c.title]));
      const idOf = Object.fromEntries(state.project.cards.map((c) => [c.title, c.id]));
      const column = board.columns[0];
      await ok(page, 'set_board_sessions', { sessions: { sessions: { [board.id]: { boardDisplayMode: 'board' } }, lastSelection: { kind: 'board', id: board.id } } });
      await page.reload();
      const list = `section[id="column-${column.id}"] > div`;
      await page.waitForFunction((s) => document.querySelector(s)?.querySelector('[data-card-id]'), { timeout: 30000 }, list);

      // The column ends inside the board, its list scrolls, and only a part of its tiles is drawn.
      const shape = await page.evaluate((s, id) => {
        const element = document.querySelector(s);
        const boardBox = document.querySelector('[data-board-scroll]').getBoundingClientRect();
        return {
          count: document.querySelector(`section[id="column-${id}"] h3 span`).textContent,
          drawn: element.querySelectorAll('[data-card-id]').length,
          scrolls: element.scrollHeight > element.clientHeight,
          inside: element.parentElement.getBoundingClientRect().bottom <= boardBox.bottom,
        };
      }, list, column.id);
      assert.equal(shape.count, '150');
      assert.ok(shape.drawn > 0 && shape.drawn < 60, `${shape.drawn} tiles drawn`);
      assert.ok(shape.scrolls && shape.inside, JSON.stringify(shape));
      await page.screenshot({ path: join(artifacts, 'board-long-column.png') });

      // A scroll offset is a whole number of pixels and a tile's height need not be, so a tile
      // scrolled to the list's edge may stand out of it by less than a pixel.
      const inView = (id) =>
        page.evaluate((s, card) => {
          const box = document.querySelector(s).getBoundingClientRect();
          const tile = document.querySelector(`[data-card-id="${card}"]`)?.getBoundingClientRect();
          return !!tile && tile.top > box.top - 1 && tile.bottom < box.bottom + 1;
        }, list, id);

      // The key grid walks down to a card that was not drawn (the window starts with the focus on
      // Scene 1): it is drawn, focused and in view.
      await boardStarted(page, idOf['Scene 1']);
      for (let i = 1; i < 90; i += 1) await page.keyboard.press('ArrowDown');
      await waitFor(async () => (await focusedCell(page)) === idOf['Scene 90'], 'Scene 90 focused');
      assert.ok(await inView(idOf['Scene 90']), 'Scene 90 lies in the visible part of its column');

      // Scene 90 dragged to Done, then back in front of Scene 95 deep down the long column.
      await drag(page, await center(page, `[data-card-id="${idOf['Scene 90']}"]`), await center(page, `section[id="column-${done.id}"]`));
      await waitFor(() => boardOnDisk(root, 'Long', titles).Done.includes('Scene 90'), 'Scene 90 in Done on disk');
      // A tile is as wide in the long column, which scrolls, as in Done, which does not: the
      // scroll bar's room is kept either way, so no tile is laid out again when a column begins
      // (or stops) to scroll.
      const widths = await page.evaluate(
        (longId, doneId) => [longId, doneId].map((id) => document.querySelector(`section[id="column-${id}"] [data-card-id]`)?.getBoundingClientRect().width),
        column.id,
        done.id,
      );
      assert.ok(widths[0] > 0 && widths[0] === widths[1], `tile widths ${widths.join(', ')}`);
      const middle = await center(page, list);
      await page.mouse.move(middle.x, middle.y);
      await page.mouse.wheel({ deltaY: 400 });
      // The wheel scrolls smoothly: the target is measured once the list has come to rest.
      const resting = () =>
        page.evaluate(
          (s) =>
            new Promise((r) => {
              const before = document.querySelector(s).scrollTop;
              requestAnimationFrame(() => requestAnimationFrame(() => r(document.querySelector(s).scrollTop === before)));
            }),
          list,
        );
      await waitFor(async () => (await resting()) && (await inView(idOf['Scene 95'])), 'Scene 95 scrolled into view');
      const target = await (await page.waitForSelector(`[data-card-id="${idOf['Scene 95']}"]`)).boundingBox();
      await drag(page, await center(page, `[data-card-id="${idOf['Scene 90']}"]`), { x: target.x + target.width / 2, y: target.y + 3 });
      await waitFor(() => boardOnDisk(root, 'Long', titles).Done.length === 0, 'Scene 90 back in the long column on disk');
      const story = boardOnDisk(root, 'Long', titles)[column.name];
      assert.deepEqual(story.slice(story.indexOf('Scene 89'), story.indexOf('Scene 89') + 7), ['Scene 89', 'Scene 91', 'Scene 92', 'Scene 93', 'Scene 94', 'Scene 90', 'Scene 95']);
      assert.equal(story.length, 150);
    } finally {
      await closeProject(run);
    }
  });

}

async function clickText(page, selector, text) {
  const handle = await page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t),
    { timeout: 15000 },
    selector,
    text,
  );
  await handle.asElement().click();
}

/** Opens a sidebar heading's menu ("Boards menu", "Filters menu") and picks an entry. */
async function headingMenu(page, heading, entry) {
  await (await page.waitForSelector(`button[aria-label="${heading} menu"]`)).click();
  await clickText(page, '[role="menuitem"]', entry);
}

async function nameDialog(page, title, text, confirm) {
  await page.waitForFunction((t) => document.activeElement?.matches(`[role="dialog"][aria-label="${t}"] input`), {}, title);
  await page.keyboard.type(text);
  await clickText(page, `[role="dialog"][aria-label="${title}"] button`, confirm);
  await page.waitForFunction((t) => !document.querySelector(`[role="dialog"][aria-label="${t}"]`), {}, title);
}

function timelineOnDisk(root, name) {
  for (const file of readdirSync(join(root, 'boards')).filter((f) => f.endsWith('.json'))) {
    const board = JSON.parse(readFileSync(join(root, 'boards', file), 'utf8'));
    if (board.name === name) return board.timeline?.items ?? null;
  }
  return null;
}

const timelineShown = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[aria-label="Timeline items"] [data-timeline-item-id]')].map((e) =>
      e.matches('[data-timeline-card-id]') ? e.getAttribute('data-timeline-card-id') : e.querySelector('h3')?.textContent,
    ),
  );

function registerMore(test, { binary, artifacts }) {
  test('filters: a saved filter made in the editor shows the cards that match', async () => {
    const run = await openProject(binary, 'Weather');
    const { page } = run;
    try {
      const board = run.state.project.boards[0];
      for (const title of ['Storm at sea', 'Calm morning', 'Second STORM'])
        await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title });
      await page.reload();
      await headingMenu(page, 'Filters', 'New Filter');
      await page.waitForFunction(() => document.activeElement?.matches('[role="dialog"][aria-label="New Filter"] input[aria-label="Name"]'));
      await page.keyboard.type('Storms');
      const save = 'button[type="submit"]';
      assert.equal(await page.$eval(`[role="dialog"] ${save}`, (b) => b.disabled), true, 'no criteria: not savable');
      await clickText(page, '[role="dialog"] button', 'Add criterion');
      await page.type('[role="dialog"] input[aria-label="Value"]', 'storm');
      await (await page.$(`[role="dialog"] ${save}`)).click();
      await page.waitForSelector('section[data-workspace-view="filter"][aria-label="Storms"]', { timeout: 15000 });
      const titles = await page.$$eval('section[data-workspace-view="filter"] [data-card-id]', (tiles) => tiles.map((t) => t.getAttribute('aria-label')));
      assert.deepEqual(titles.sort(), ['Second STORM', 'Storm at sea']);
      await page.screenshot({ path: join(artifacts, 'board-filter.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('timeline: labels and cards added, a period moved with its button and a card dragged to the front', async () => {
    const run = await openProject(binary, 'Seasons');
    const { page, root } = run;
    try {
      await page.reload();
      await page.waitForSelector('nav[aria-label="Project navigation"]');
      await headingMenu(page, 'Boards', 'New Timeline');
      await page.waitForSelector('[role="dialog"][aria-label="New Timeline"] input[aria-label="Name"]');
      assert.equal(await page.$eval('[role="dialog"] input[aria-label="Name"]', (i) => i.value), 'Timeline');
      await clickText(page, '[role="dialog"] button', 'Create');
      await page.waitForSelector('section[aria-label="Timeline timeline"]', { timeout: 15000 });

      const add = async (button, title, text, confirm) => {
        await clickText(page, '[role="toolbar"][aria-label="Timeline"] button', button);
        await nameDialog(page, title, text, confirm);
      };
      await add('Add label', 'Add label', 'Spring', 'Add label');
      await add('New card', 'New card', 'Rain', 'Create');
      await add('Add label', 'Add label', 'Summer', 'Add label');
      await add('New card', 'New card', 'Heat', 'Create');
      const state = await ok(page, 'workspace_state');
      const id = Object.fromEntries(state.project.cards.map((c) => [c.title, c.id]));
      await waitFor(async () => JSON.stringify(await timelineShown(page)) === JSON.stringify(['Spring', id.Rain, 'Summer', id.Heat]), 'four items');

      // The Summer period (its label and Heat) moves in front of Spring.
      const periodButtons = await page.$$('button[aria-label="Move period earlier"]');
      await periodButtons[1].click();
      await waitFor(async () => JSON.stringify(await timelineShown(page)) === JSON.stringify(['Summer', id.Heat, 'Spring', id.Rain]), 'Summer moved earlier');
      await waitFor(
        async () => (await page.$eval('[aria-label="Timeline ordering announcement"]', (e) => e.textContent)) === 'Summer period moved earlier.',
        'the announcement',
      );

      // Rain dragged by its handle onto the first slot, with the pointer.
      await pointerDrag(page, await center(page, `button[aria-label="Move Rain"]`), await center(page, '[data-testid="timeline-insertion-slot"][data-slot-index="0"]'));
      await waitFor(async () => JSON.stringify(await timelineShown(page)) === JSON.stringify([id.Rain, 'Summer', id.Heat, 'Spring']), 'Rain first');
      const onDisk = timelineOnDisk(root, 'Timeline');
      assert.deepEqual(onDisk.map((i) => (i.kind === 'label' ? i.text : i.cardId)), [id.Rain, 'Summer', id.Heat, 'Spring']);
      await page.screenshot({ path: join(artifacts, 'board-timeline.png') });
      await (await page.$('button[aria-label="Horizontal"]')).click();
      await page.waitForSelector('[data-testid="timeline-period"]', { timeout: 15000 });
      assert.equal((await page.$$('[data-testid="timeline-period"]')).length, 3, 'a leading group and two periods');
      await page.screenshot({ path: join(artifacts, 'board-timeline-horizontal.png') });

      // Rain opens in the panel's card editor; what is typed reaches its file, and "Next card"
      // goes on to Heat along the timeline.
      await (await page.$(`[data-timeline-card-id="${id.Rain}"]`)).click();
      const body = await page.waitForSelector('aside [data-card-editor] [contenteditable="true"]', { timeout: 15000 });
      await body.click();
      await page.keyboard.type('It rained for a week.');
      const next = await page.waitForSelector('[role="toolbar"][aria-label="Timeline"] button[aria-label="Next card"]:not([disabled])');
      assert.ok(await page.$('[role="toolbar"][aria-label="Timeline"] button[aria-label="Previous card"][disabled]'), 'no card before the first');
      await next.click();
      await waitFor(async () => (await page.$eval('aside [data-card-editor]', (e) => e.getAttribute('data-card-editor'))) === id.Heat, 'Heat in the panel');
      await waitFor(() => readdirSync(join(root, 'cards')).some((f) => readFileSync(join(root, 'cards', f), 'utf8').includes('It rained for a week.')), 'the edit in the card file', 20000);
      await page.screenshot({ path: join(artifacts, 'board-timeline-editor.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('continuous document: 17 cards load in batches, and an edit of one card reaches its file', async () => {
    const run = await openProject(binary, 'Manuscript');
    const { page, root } = run;
    try {
      const board = run.state.project.boards[0];
      const column = board.columns[0].id;
      for (let n = 1; n <= 17; n += 1) {
        const made = await ok(page, 'create_card', { board: board.id, column, title: `Chapter ${n}` });
        const id = made.project.boards[0].columns[0].placements.at(-1).card;
        await ok(page, 'update_card', { card: id, title: `Chapter ${n}`, body: `The ${n}th night was quiet.`, fields: {} });
      }
      // The board's column goes under a section named "Act One" (in an unnamed root).
      const sectioned = await ok(page, 'add_section', { board: board.id });
      await ok(page, 'rename_section', { board: board.id, section: sectioned.project.boards[0].sections.children.items[0].id, name: 'Act One' });
      await page.reload();
      await page.waitForSelector('section[aria-label="Story column"]', { timeout: 30000 });
      // The loading cover's progress, as the page shows it, and what the edited card's page holds
      // when it first appears (and whether it was then beyond the author's reach under the cover).
      await page.evaluate(() => {
        window.__progress = [];
        window.__firstPage = null;
        new MutationObserver(() => {
          const detail = document.querySelector('[data-loading-detail]')?.textContent;
          if (detail && window.__progress[window.__progress.length - 1] !== detail) window.__progress.push(detail);
          const edited = document.querySelector('section[data-workspace-view="continuous"] [data-card-editor] .ProseMirror');
          if (edited && window.__firstPage === null) {
            const scroller = document.querySelector('[data-continuous-scroll]');
            window.__firstPage = edited.textContent;
            window.__firstReach = { covered: !!detail, focused: scroller.contains(document.activeElement) };
          }
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      await (await page.waitForSelector('button[aria-label="Continuous document"]')).click();
      await page.waitForFunction(
        () => document.querySelector('section[data-workspace-view="continuous"] [data-card-editor]') && !document.querySelector('[role="progressbar"][aria-label="Loading cards"]'),
        { timeout: 20000 },
      );
      const reach = await page.evaluate(() => window.__firstReach);
      assert.ok(!reach.focused, `an editor made under the cover takes no focus: ${JSON.stringify(reach)}`);
      const seen = await page.evaluate(() => window.__progress);
      const allowed = ['0 of 17', '1 of 17', '9 of 17'];
      assert.ok(seen.length > 0 && seen.every((d, i) => allowed.indexOf(d) >= 0 && (i === 0 || allowed.indexOf(d) > allowed.indexOf(seen[i - 1]))), JSON.stringify(seen));
      assert.equal((await page.$$('section[data-workspace-view="continuous"] [aria-label="Page preview"]')).length, 16);
      // The edited card opens with the body read under the cover, not empty until it reads it again.
      assert.equal(await page.evaluate(() => window.__firstPage), 'The 1th night was quiet.');
      // The last card lies far below: its section is left out of layout as a box of the height it
      // takes when drawn, so nothing moves when the author scrolls to it.
      const far = await page.evaluate(() => {
        const section = [...document.querySelectorAll('section[data-workspace-view="continuous"] section[data-card-id]')].at(-1);
        const skipped = { visibility: getComputedStyle(section).contentVisibility, height: section.getBoundingClientRect().height };
        section.style.contentVisibility = 'visible';
        const drawn = section.getBoundingClientRect().height;
        section.style.contentVisibility = '';
        return { ...skipped, drawn };
      });
      assert.equal(far.visibility, 'auto');
      assert.equal(far.height, far.drawn, JSON.stringify(far));
      await page.screenshot({ path: join(artifacts, 'board-continuous.png') });

      // The edited card is the continuous surface: named after its title, with the section path
      // in its sticky header, which stays at the top while the card scrolls beneath it.
      const surface = await page.waitForSelector('section[data-workspace-view="continuous"] section[aria-label="Continuous: Chapter 1"]');
      const line = await surface.$('[data-continuous-header] [data-column-line]');
      assert.equal(await line.$eval('input[aria-label="Section name"]', (i) => i.value), 'Act One');
      assert.match(await line.evaluate((e) => e.textContent), /· Story$/);
      const headerAt = () =>
        page.evaluate(() => {
          const scroller = document.querySelector('[data-continuous-scroll]');
          const header = document.querySelector('[data-card-editor] [data-continuous-header]');
          return Math.round(header.getBoundingClientRect().top - scroller.getBoundingClientRect().top);
        });
      await page.evaluate(() => (document.querySelector('[data-continuous-scroll]').scrollTop = 40));
      await waitFor(async () => (await headerAt()) === 0, 'the header held at the top');
      await page.evaluate(() => (document.querySelector('[data-continuous-scroll]').scrollTop = 0));
      // Renaming the section from the header reaches the board's file.
      const nameInput = await line.$('input[aria-label="Section name"]');
      await nameInput.click({ clickCount: 3 });
      await page.keyboard.type('Act I');
      await page.keyboard.press('Enter');
      await waitFor(() => readdirSync(join(root, 'boards')).some((f) => readFileSync(join(root, 'boards', f), 'utf8').includes('"Act I"')), 'the renamed section on disk');

      // The first card is the editor: typed into, then the author moves on to the next card.
      const editable = await page.waitForSelector('[data-card-editor] [contenteditable="true"]');
      await editable.click();
      await page.keyboard.press('End');
      await page.keyboard.type(' Rain began.');
      await page.keyboard.down('Alt');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.up('Alt');
      const state = await ok(page, 'workspace_state');
      const first = state.project.boards[0].columns[0].placements[0].card;
      await waitFor(() => readdirSync(join(root, 'cards')).some((f) => {
        const text = readFileSync(join(root, 'cards', f), 'utf8');
        return text.includes(first) && text.includes('The 1th night was quiet. Rain began.');
      }), 'the edit in the card file', 20000);
      const second = state.project.boards[0].columns[0].placements[1].card;
      const editing = () => page.$eval('section[data-workspace-view="continuous"] [data-card-editor]', (e) => e.getAttribute('data-card-editor'));
      await waitFor(async () => (await editing()) === second, 'the next card edited');

      // A plain ArrowUp on the first line goes back with the caret at the end of the previous
      // card; a plain ArrowDown on the last line goes on with the caret at the start of the next.
      const caret = () =>
        page.evaluate(() => {
          const selection = window.getSelection();
          const body = document.querySelector('[data-card-editor] [contenteditable="true"]');
          if (!selection?.anchorNode || !body?.contains(selection.anchorNode)) return null;
          const before = document.createRange();
          before.selectNodeContents(body);
          before.setEnd(selection.anchorNode, selection.anchorOffset);
          return { before: before.toString().length, length: body.textContent.length };
        });
      await waitFor(async () => (await caret())?.before === 0, 'the caret at the start of the next card');
      await page.keyboard.press('ArrowUp');
      await waitFor(async () => (await editing()) === first, 'back in the first card');
      await waitFor(async () => {
        const at = await caret();
        return at !== null && at.before === at.length && at.length > 0;
      }, 'the caret at the end of the first card');
      await page.keyboard.press('ArrowDown');
      await waitFor(async () => (await editing()) === second, 'on to the second card again');
      await waitFor(async () => (await caret())?.before === 0, 'the caret at the start of the second card');
      assert.ok(await page.$('section[data-workspace-view="continuous"] section[aria-label="Continuous: Chapter 2"]'), 'the surface renamed with its card');

      // Scrolled until the sixth card's top passes the top, that card becomes the edited one once
      // the scrolling rests; its text does not move when its page turns into the editor.
      const sixth = state.project.boards[0].columns[0].placements[5].card;
      const textTop = () =>
        page.evaluate((card) => {
          const line = document.querySelector(`section[data-card-id="${card}"] p`);
          return Math.round(line.getBoundingClientRect().top);
        }, sixth);
      await page.evaluate((card) => {
        const scroller = document.querySelector('[data-continuous-scroll]');
        scroller.scrollTop = document.querySelector(`section[data-card-id="${card}"]`).offsetTop + 5;
      }, sixth);
      const before = await textTop();
      await waitFor(async () => (await editing()) === sixth, 'the sixth card edited after scrolling');
      assert.ok(Math.abs((await textTop()) - before) <= 2, `the text stays in place (${before} then ${await textTop()})`);
      await page.screenshot({ path: join(artifacts, 'board-continuous-arrows.png') });

      // The overview strip: a bar per card, named after its card (and its column where one
      // begins); Enter on a bar makes its card the edited one, and the ring moves onto that bar.
      const strip = await page.$$eval('nav[aria-label="Board overview"] [role="option"]', (bars) => bars.map((b) => b.getAttribute('aria-label')));
      assert.deepEqual(strip, Array.from({ length: 17 }, (_, i) => (i === 0 ? 'Jump to Chapter 1 in Story' : `Jump to Chapter ${i + 1}`)));
      await page.focus('nav[aria-label="Board overview"] [aria-label="Jump to Chapter 12"]');
      await page.keyboard.press('Enter');
      const twelfth = state.project.boards[0].columns[0].placements[11].card;
      await waitFor(async () => (await editing()) === twelfth, 'the twelfth card edited from its bar');
      const ringed = () =>
        page.evaluate(() => {
          const nav = document.querySelector('nav[aria-label="Board overview"]');
          const bar = nav.querySelector('[aria-label="Jump to Chapter 12"]').getBoundingClientRect();
          const ring = nav.querySelector('.ring-accent').getBoundingClientRect();
          return Math.abs(ring.top - bar.top) < 1 && Math.abs(ring.height - bar.height) < 1;
        });
      await waitFor(ringed, 'the ring on the twelfth bar');
    } finally {
      await closeProject(run);
    }
  });

  test('continuous document: a long board is drawn under its cover, out of reach, and opens at its anchor', async () => {
    const run = await openProject(binary, 'Saga');
    const { page, root } = run;
    try {
      // 600 cards, those above the anchor of lengths whose page estimates differ from the least.
      const board = run.state.project.boards[0];
      const text = (n) => `Night ${n} on the pass.` + (n < 40 ? `\n\n${'The wind kept on. '.repeat(n % 9 + 1)}`.repeat(n % 4 + 1) : '');
      const cards = Array.from({ length: 600 }, (_, i) => ({ title: `Night ${i + 1}`, column: board.columns[0].id, bodyMarkdown: text(i + 1), fieldValues: {} }));
      await ok(page, 'apply_generated_board', { board: board.id, cards, gapsMarkdown: null });
      const state = await ok(page, 'workspace_state');
      const order = state.project.boards[0].columns[0].placements.map((p) => p.card);
      const anchor = order[40];
      const open = { continuousDocumentOpen: true, activeTab: 'continuous', continuousAnchorCardId: anchor, openCardIds: [] };
      await ok(page, 'set_board_sessions', { sessions: { sessions: { [board.id]: open }, lastSelection: { kind: 'board', id: board.id } } });
      // The bodies reach the page one batch every 12 ms, as from a slow disk, so that the cover
      // stays long enough to type under it.
      await page.evaluateOnNewDocument(() => {
        const slowed = (found) =>
          found.then((host) => {
            const paced = Object.create(host);
            let delivered = Promise.resolve();
            // The page sends through `call` where the host has it, else through `invoke`.
            for (const name of ['invoke', 'call']) {
              if (typeof host[name] !== 'function') continue;
              // The answer comes last (`call` also passes the number of the cards the page holds).
              paced[name] = (command, ...rest) => {
                const answer = rest.pop();
                host[name](command, ...rest, command !== 'load_card_bodies' ? answer : (text) => {
                  delivered = delivered.then(() => new Promise((r) => setTimeout(r, 12))).then(() => answer(text));
                });
              };
            }
            return paced;
          });
        if (window.__norviHost) window.__norviHost = slowed(window.__norviHost);
        else {
          let held;
          Object.defineProperty(window, '__norviHost', { configurable: true, get: () => held, set: (value) => (held = slowed(value)) });
        }
      });
      await page.reload();

      // The anchor's editor is made while the cover shows, in a list the author cannot reach: the
      // focus does not stay in it (not with Tab, nor when its body is given the focus), and what
      // is typed goes nowhere.
      await page.waitForFunction(
        () => document.querySelector('[role="progressbar"][aria-label="Loading cards"]') && document.querySelector('[data-continuous-scroll] [data-card-editor] .ProseMirror'),
        { timeout: 30000, polling: 'raf' },
      );
      // Of the 600 cards only those around the anchor are drawn; gaps stand for the others.
      const underCover = await page.evaluate((id) => {
        const body = document.querySelector('[data-continuous-scroll] [data-card-editor] .ProseMirror');
        body.focus();
        const sections = document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length;
        return { anchorDrawn: !!document.querySelector(`[data-continuous-scroll] section[data-card-id="${id}"]`), fewerDrawn: sections < 600, focused: document.activeElement === body };
      }, anchor);
      assert.deepEqual(underCover, { anchorDrawn: true, fewerDrawn: true, focused: false });
      await page.keyboard.type('q.z;');
      for (let n = 0; n < 3; n += 1) await page.keyboard.press('Tab');
      await page.keyboard.type('q.z;');
      const typedUnder = await page.evaluate(() => ({
        covered: !!document.querySelector('[role="progressbar"][aria-label="Loading cards"]'),
        focused: !!document.activeElement?.closest('section[data-workspace-view="continuous"]'),
      }));
      assert.deepEqual(typedUnder, { covered: true, focused: false }, 'the keys went in while the cover showed, and not into the document');

      await page.waitForFunction(() => !document.querySelector('[role="progressbar"][aria-label="Loading cards"]'), { timeout: 30000 });
      // The anchor stands at the top, its editor holding the caret at its start; nothing typed
      // under the cover reached a card.
      const shown = await page.evaluate((id) => {
        const scroller = document.querySelector('[data-continuous-scroll]');
        const section = document.querySelector(`section[data-card-id="${id}"]`);
        return {
          offset: Math.round(section.getBoundingClientRect().top - scroller.getBoundingClientRect().top),
          edited: document.querySelector('[data-card-editor]')?.getAttribute('data-card-editor'),
          typed: scroller.textContent.includes('q.z;'),
        };
      }, anchor);
      assert.deepEqual(shown, { offset: 0, edited: anchor, typed: false });
      await page.waitForFunction((id) => document.activeElement?.closest(`[data-card-editor="${id}"]`)?.querySelector('.ProseMirror') === document.activeElement, { timeout: 15000 }, anchor);
      await page.keyboard.type('Snow. ');
      await waitFor(async () => (await page.$eval('[data-card-editor] .ProseMirror', (e) => e.textContent)).startsWith('Snow. Night 41 on the pass.'), 'typed at the start of the anchor');
      await page.screenshot({ path: join(artifacts, 'board-continuous-anchor.png') });
      assert.ok(!readdirSync(join(root, 'cards')).some((f) => readFileSync(join(root, 'cards', f), 'utf8').includes('q.z;')), 'no card file holds the keys typed under the cover');

      // The strip of a long board: one Tab stop, the anchor's bar, and few of its 600 bars made as
      // elements; End then Enter makes the last card the edited one, its bar ringed.
      const STRIP = 'nav[aria-label="Board overview"] [role="listbox"]';
      await page.focus(`${STRIP} [role="option"][tabindex="0"]`);
      const entered = await page.evaluate((strip) => ({
        name: document.activeElement.getAttribute('aria-label'),
        of: document.activeElement.getAttribute('aria-setsize'),
        fewerMade: document.querySelectorAll(`${strip} [role="option"]`).length < 600,
      }), STRIP);
      assert.deepEqual(entered, { name: 'Jump to Night 41', of: '600', fewerMade: true });
      await page.keyboard.press('End');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Jump to Night 600');
      await page.keyboard.press('Enter');
      await waitFor(async () => (await page.$eval('[data-card-editor]', (e) => e.getAttribute('data-card-editor'))) === order[599], 'the last card edited from its bar');
      const lastRinged = () =>
        page.evaluate((strip) => {
          const bar = document.activeElement.getBoundingClientRect();
          const ring = document.querySelector(strip).parentElement.querySelector('.ring-accent').getBoundingClientRect();
          return document.activeElement.getAttribute('aria-selected') === 'true' && Math.abs(ring.top - bar.top) < 1 && Math.abs(ring.height - bar.height) < 1;
        }, STRIP);
      await waitFor(lastRinged, 'the ring on the last bar');
    } finally {
      await closeProject(run);
    }
  });

  test('timeline: going along a long timeline with Alt+ArrowDown keeps the open card\'s tile in view', async () => {
    const run = await openProject(binary, 'Chronicle');
    const { page } = run;
    try {
      await ok(page, 'create_timeline', { name: 'Years' });
      for (let n = 1; n <= 30; n += 1) await ok(page, 'create_card_on_timeline', { board: (await ok(page, 'workspace_state')).project.boards.find((b) => b.name === 'Years').id, title: `Year ${n}` });
      const state = await ok(page, 'workspace_state');
      const years = state.project.boards.find((b) => b.name === 'Years');
      const order = years.timeline.items.filter((i) => i.kind === 'card').map((i) => i.cardId);
      await ok(page, 'set_board_sessions', { sessions: { sessions: {}, lastSelection: { kind: 'board', id: years.id } } });
      await page.reload();
      await (await page.waitForSelector(`[data-timeline-card-id="${order[0]}"]`, { timeout: 30000 })).click();
      await page.waitForSelector(`aside [data-card-editor="${order[0]}"] [contenteditable="true"]`, { timeout: 15000 });
      const inView = (id) =>
        page.evaluate((card) => {
          const region = document.querySelector('[data-board-scroll]').getBoundingClientRect();
          const tile = document.querySelector(`[data-timeline-card-id="${card}"]`).getBoundingClientRect();
          return tile.top >= region.top - 1 && tile.bottom <= region.bottom + 1;
        }, id);
      assert.equal(await inView(order[20]), false, 'the 21st year starts out of view');
      for (let n = 1; n <= 20; n += 1) {
        await page.waitForFunction((card) => document.activeElement?.closest(`[data-card-editor="${card}"]`), { timeout: 15000 }, order[n - 1]);
        await page.keyboard.down('Alt');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.up('Alt');
        await page.waitForSelector(`aside [data-card-editor="${order[n]}"]`, { timeout: 15000 });
      }
      await waitFor(() => inView(order[20]), 'the open card\'s tile scrolled into view');
      const ring = await page.$eval(`[data-timeline-card-id="${order[20]}"]`, (e) => e.getAttribute('aria-current'));
      assert.ok(ring, 'the open card is the current item');
      await page.screenshot({ path: join(artifacts, 'board-timeline-long.png') });
    } finally {
      await closeProject(run);
    }
  });

  test('templates: a Tasks board is built from its template as one undo step', async () => {
    const run = await openProject(binary, 'Chores');
    const { page, root } = run;
    try {
      await page.reload();
      await page.waitForSelector('nav[aria-label="Project navigation"]');
      const boardsBefore = readdirSync(join(root, 'boards')).length;
      await headingMenu(page, 'Boards', 'New Board');
      await page.waitForSelector('[role="dialog"][aria-label="New Board"]');
      await clickText(page, '[role="dialog"] button span', 'Tasks');
      assert.equal(await page.$eval('[role="dialog"] input[aria-label="Name"]', (i) => i.value), 'Tasks');
      await page.screenshot({ path: join(artifacts, 'board-new-board-dialog.png') });
      await clickText(page, '[role="dialog"] button', 'Create');
      await waitForColumns(page, { 'To do': [], Doing: [], Done: [] });
      const state = await ok(page, 'workspace_state');
      const tasks = state.project.boards.find((b) => b.name === 'Tasks');
      assert.equal(tasks.role, 'tasks');
      assert.deepEqual(tasks.settings.cardFaceFields, ['status', 'priority', 'due']);
      assert.deepEqual(state.project.fields.map((f) => f.label).filter((l) => ['Status', 'Priority', 'Due', 'Related'].includes(l)), ['Status', 'Priority', 'Due', 'Related']);
      assert.equal(readdirSync(join(root, 'boards')).length, boardsBefore + 1);

      const undone = await ok(page, 'undo_project');
      assert.equal(undone.project.boards.some((b) => b.name === 'Tasks'), false, 'one undo removes the board');
      assert.equal(undone.project.fields.some((f) => f.label === 'Priority'), false, 'and its fields');
      assert.equal(readdirSync(join(root, 'boards')).length, boardsBefore);
    } finally {
      await closeProject(run);
    }
  });
}
