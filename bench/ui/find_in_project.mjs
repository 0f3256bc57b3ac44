// Run by hand: node bench/ui/find_in_project.mjs [build/norvi] [cards] [runs]
// In the real host under Xvfb, a project of about 300,000 words: Find in Project for a common
// word (about 12,000 matches) and for a rare phrase, typed into the dialog and sent with Enter.
// For each it reports, as medians over the runs, the time from the key press until the first
// matches are drawn and until the whole list (its count and its rows in view) is drawn, beside the
// native search's own time, the same request through the bridge without the dialog.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok, openMenuItem, waitFor } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const cardCount = Number(process.argv[3] ?? 300);
const runs = Number(process.argv[4] ?? 5);
const WORDS_PER_CARD = 1000;

// About one word in twenty-five is "the", so 300 cards of 1,000 words hold about 12,000.
const vocabulary = 'keeper climbed stairs at dusk counting each step as his father had done lamp was cold glass thick with salt wind came off sea'.split(' ');
function body(n) {
  const words = [];
  for (let i = 0; words.length < WORDS_PER_CARD; i++) {
    words.push(i % 25 === 0 ? 'the' : vocabulary[(n * 7 + i * 3) % vocabulary.length]);
  }
  if (n === Math.floor(cardCount / 2)) words.splice(500, 2, 'silver', 'lantern');
  return words.join(' ');
}

const request = (query) => ({
  query,
  scope: { wholeProject: true, boards: [], includeOrphans: false },
  fields: { all: true, fields: [] },
  options: { caseSensitive: false, wholeWord: false },
});

const middle = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

/** The native search's own time: the request through the bridge, answered and parsed. */
const nativeSearch = (page, query) =>
  page.evaluate(async (r) => {
    const started = performance.now();
    const matches = await window.__norvi.invoke('find_in_project', { request: r });
    return { ms: performance.now() - started, count: matches.length };
  }, request(query));

/** From Enter in the Find box until the first rows are drawn and until the count heading is. */
async function dialogSearch(page, query) {
  // The dialog opens anew for every search, so that each list is drawn from nothing.
  const cancel = await page.$('[role="dialog"][aria-label="Find in Project"] footer button');
  if (cancel) {
    await cancel.click();
    await page.waitForFunction(() => !document.querySelector('[role="dialog"][aria-label="Find in Project"]'));
  }
  await (await openMenuItem(page, 'Project', 'Find in Project')).click();
  await page.waitForSelector('[role="dialog"][aria-label="Find in Project"] input[aria-label="Find"]');
  await page.keyboard.type(query);
  await page.evaluate(() => {
    window.__found = {};
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now()))));
    document.addEventListener(
      'keydown',
      (event) => {
        if (event.key !== 'Enter') return;
        const pressed = event.timeStamp;
        const observer = new MutationObserver(() => {
          if (window.__found.first === undefined && document.querySelector('[data-find-match]')) {
            window.__found.first = 0;
            void frame().then((t) => (window.__found.first = t - pressed));
          }
          if (window.__found.whole === undefined && document.querySelector('section[aria-label="Matches"] h3')) {
            window.__found.whole = 0;
            void frame().then((t) => {
              window.__found.whole = t - pressed;
              observer.disconnect();
            });
          }
        });
        observer.observe(document.body, { subtree: true, childList: true });
      },
      { capture: true, once: true },
    );
  });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__found.first > 0 && window.__found.whole > 0, { timeout: 120000 });
  return page.evaluate(() => ({ ...window.__found, rows: document.querySelectorAll('[data-find-match]').length }));
}

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-find-'));
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  const preferences = await ok(page, 'get_app_preferences');
  await ok(page, 'set_app_preferences', { preferences: { ...preferences, firstRunTutorialPromptCompleted: true, firstRunTelemetryPromptCompleted: true } });
  const created = await ok(page, 'create_project', { parent, name: 'Long Novel', template: null });
  const board = created.project.boards[0];
  for (let n = 0; n < cardCount; n++) {
    const state = await ok(page, 'create_card', { board: board.id, column: board.columns[0].id, title: `Chapter ${n + 1}` });
    const id = state.project.boards[0].columns[0].placements.at(-1).card;
    await ok(page, 'update_card', { card: id, title: `Chapter ${n + 1}`, body: body(n), fields: {} });
  }
  await ok(page, 'set_board_sessions', { sessions: { sessions: {}, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] } });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 60000 });
  await waitFor(async () => (await ok(page, 'search_index_status')) !== 'building', 'the search index', 120000);
  console.log(`${cardCount} cards, ${cardCount * WORDS_PER_CARD} words; medians of ${runs} runs (ms)`);
  for (const query of ['the', 'silver lantern']) {
    const native = [];
    const first = [];
    const whole = [];
    let count = 0;
    let rows = 0;
    for (let run = 0; run < runs; run++) {
      const answer = await nativeSearch(page, query);
      native.push(answer.ms);
      count = answer.count;
      const drawn = await dialogSearch(page, query);
      first.push(drawn.first);
      whole.push(drawn.whole);
      rows = drawn.rows;
    }
    const n = middle(native);
    const w = middle(whole);
    console.log(
      `"${query}": ${count} matches, ${rows} rows in the page; native search ${n.toFixed(1)}; first matches drawn ${middle(first).toFixed(1)}; ` +
        `whole list drawn ${w.toFixed(1)} (${(w / n).toFixed(2)} x native)`,
    );
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
