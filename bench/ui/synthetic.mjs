// What the benchmarks of long projects share: a synthetic project of cards of 200 words written
// by build/bench/norvi_reopen_memory_bench --write (beside the program), and the program's
// window ready for commands, past its first-run questions.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { appPage, skipFirstRun } from '../../tests/e2e/harness.mjs';

/** Writes a project of `cards` cards into a new temporary folder: the folder and the project's root. */
export function writeSyntheticProject(binary, cards, prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  execFileSync(join(dirname(binary), 'bench', 'norvi_reopen_memory_bench'), ['--write', folder, String(cards)]);
  return { folder, root: join(folder, 'project') };
}

/** The launched program's window, once its bridge is there and the first-run questions are answered. */
export async function readyPage(app) {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await skipFirstRun(page);
  return page;
}

/**
 * The frame times (ms) while the element (the page's scrolling element if none matches) scrolls down
 * (or, with `axis` "across", sideways) `step` pixels a frame for about two seconds; the first frame,
 * which waits for the start, is left out.
 */
export function scrollFrames(page, selector, step, axis = 'down') {
  return page.evaluate(
    (s, by, along) =>
      new Promise((done) => {
        const element = document.querySelector(s) ?? document.scrollingElement;
        const frames = [];
        let last = performance.now();
        const started = last;
        const next = () => {
          const now = performance.now();
          frames.push(now - last);
          last = now;
          element[along] += by;
          if (now - started < 2000) requestAnimationFrame(next);
          else done(frames.slice(1));
        };
        requestAnimationFrame(next);
      }),
    selector,
    step,
    axis === 'across' ? 'scrollLeft' : 'scrollTop',
  );
}

/**
 * Notes, from now on in the page, each key's latency: from its keydown's time stamp until the
 * frame after it is drawn. A frame's animation callbacks run before its style, layout and paint
 * (and before the callbacks the page's own code asked for during the key), so the time is taken
 * in a task posted from the frame's first callback, which runs once the frame's work is done.
 * Installed once a page: a second call only starts the list again.
 */
export const recordKeyLatencies = (page) =>
  page.evaluate(() => {
    window.__latencies = [];
    if (window.__latencyKeys) return;
    window.__latencyKeys = true;
    const drawn = new MessageChannel();
    const waiting = [];
    drawn.port1.onmessage = () => window.__latencies.push(performance.now() - waiting.shift());
    document.addEventListener(
      'keydown',
      (event) => {
        const pressed = event.timeStamp;
        requestAnimationFrame(() => {
          waiting.push(pressed);
          drawn.port2.postMessage(null);
        });
      },
      true,
    );
  });

/**
 * Clicks `selector`, goes to the end of its line and types `keys` keys (a space after every five
 * letters) as a fast typist: each key held 60 ms, the next pressed 30 to 47 ms after it is let go;
 * answers the keys' latencies (recordKeyLatencies first). A key let go at once has its release
 * handled while its press still waits for its frame, which no keyboard does, and the frame came
 * after the release on one side more often than on the other. The pause is spread over a frame's length (the same
 * spread every run): a key's latency depends on where in the engine's frame it comes, and at a
 * steady pace one run's keys would come at nearly the same point each time.
 */
export async function typeInto(page, selector, keys) {
  await page.evaluate(() => (window.__latencies = []));
  await page.click(selector);
  await page.keyboard.press('End');
  let seed = 7;
  for (let i = 0; i < keys; i++) {
    await page.keyboard.press(i % 6 === 5 ? 'Space' : 'KeyA', { delay: 60 });
    seed = (seed * 1103515245 + 12345) % 2147483648;
    await new Promise((r) => setTimeout(r, 30 + (seed / 2147483648) * 17));
  }
  await new Promise((r) => setTimeout(r, 200));
  return page.evaluate(() => window.__latencies.slice());
}

/** The median, 95th percentile and mean of some latencies (ms). */
export const latencyStats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), mean: values.reduce((a, b) => a + b, 0) / values.length };
};

/** A line of latency figures. */
export const latencyLine = (s) => `median ${s.median.toFixed(1)} ms, p95 ${s.p95.toFixed(1)} ms, mean ${s.mean.toFixed(1)} ms`;
