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
