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
