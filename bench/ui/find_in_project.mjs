// Run by hand: node bench/ui/find_in_project.mjs [build/norvi] [card counts, default 50,5000,20000] [runs, default 3]
// In the real host under Xvfb, per size a synthetic project of cards of 200 words written by
// build/bench/norvi_reopen_memory_bench --write (about one word in 24 is "the": some 42,000
// matches in 5,000 cards), each size in a fresh program: Find in Project for that common word and
// for a two-word phrase, typed into the dialog and sent with Enter. In the same run, in turn, it
// times `grep -rciF` over the project's card files for the same text. For each it reports the
// median and the range over the runs of: grep; the native search through the bridge without the
// dialog (the first page of the answer and the count, parsed); the time from the key press until
// the first matches are drawn and until the whole list (its count and its rows in view) is drawn;
// and that last time over grep's.
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchNorvi, ok, openMenuItem, waitFor } from '../../tests/e2e/harness.mjs';
import { readyPage, writeSyntheticProject } from './synthetic.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const sizes = (process.argv[3] ?? '50,5000,20000').split(',').map(Number);
const runs = Number(process.argv[4] ?? 3);
const queries = ['the', 'quiet storm'];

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
const spread = (values) => `${middle(values).toFixed(1)} [${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}]`;

/** grep over the card files, as the author's shell would run it. */
const grep = (query, cards) => {
  const started = performance.now();
  const ran = spawnSync('grep', ['-rciF', query, cards], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (ran.status !== 0) throw new Error(`grep ended with ${ran.status}`);
  return performance.now() - started;
};

/** The native search through the bridge: the command's answer, parsed, and its count. */
const nativeSearch = (page, query) =>
  page.evaluate(async (r) => {
    const started = performance.now();
    const answer = await window.__norvi.invoke('find_in_project', { request: r });
    // An answer of every match (a list) or a page of them with the count.
    return { ms: performance.now() - started, count: Array.isArray(answer) ? answer.length : answer.total };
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
  return page.evaluate(() => ({
    ...window.__found,
    rows: document.querySelectorAll('[data-find-match]').length,
    heading: document.querySelector('section[aria-label="Matches"] h3')?.textContent,
  }));
}

async function measure(cards) {
  const { folder, root } = writeSyntheticProject(binary, cards, 'norvi-bench-find-');
  const app = await launchNorvi(binary);
  try {
    const page = await readyPage(app);
    await ok(page, 'open_project', { root });
    await page.reload();
    await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 120000 });
    await waitFor(async () => (await ok(page, 'search_index_status')) === 'ready', 'the search index', 600000, 500);
    console.log(`${cards} cards of 200 words; median [range] of ${runs} runs (ms)`);
    for (const query of queries) {
      const times = { grep: [], native: [], first: [], whole: [] };
      let count = 0;
      let drawn = null;
      for (let run = 0; run < runs; run++) {
        // grep and the program take turns going first.
        if (run % 2 === 0) times.grep.push(grep(query, join(root, 'cards')));
        const answer = await nativeSearch(page, query);
        times.native.push(answer.ms);
        count = answer.count;
        drawn = await dialogSearch(page, query);
        times.first.push(drawn.first);
        times.whole.push(drawn.whole);
        if (run % 2 === 1) times.grep.push(grep(query, join(root, 'cards')));
      }
      const ratios = times.whole.map((w, i) => w / times.grep[i]);
      console.log(
        `  "${query}": ${count} matches ("${drawn.heading}", ${drawn.rows} rows in the page)\n` +
          `    grep -rciF ${spread(times.grep)}; native search ${spread(times.native)}; ` +
          `first matches drawn ${spread(times.first)}; whole list drawn ${spread(times.whole)}; ` +
          `whole list / grep ${middle(ratios).toFixed(2)} [${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}]`,
      );
    }
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

for (const cards of sizes) await measure(cards);
