// Run by hand: node bench/ui/import_answer.mjs [build/norvi] [docx|epub|picture|mht] [--whole]
// In the real host under Xvfb: the preview of a large import (docx, epub: the source of
// bench/import_scale_bench.cpp, about 250 MB; picture, mht: bench/import_large_bench.cpp's Word
// document holding one 200 MB picture and web archive holding one of 225 MB, which are then
// also made into a new project from the page) from the page's call to its plan in the page,
// the longest the page went without a frame meanwhile, and the longest a small synchronous
// command sent every 50 ms waited for its answer (the host's main thread held, the window
// frozen). "--whole" has the
// page ask through the web channel's text (the host's invoke) instead of reading the answer by
// token.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { appPage, launchNorvi } from '../../tests/e2e/harness.mjs';

const flags = process.argv.slice(2).filter((a) => a.startsWith('--'));
const [binaryArg, kindArg] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const binary = resolve(binaryArg ?? 'build/norvi');
const kind = kindArg ?? 'docx';
const whole = flags.includes('--whole');

const scratch = mkdtempSync(join(tmpdir(), 'norvi-bench-import-'));
const large = kind === 'picture' || kind === 'mht';
const maker = large ? 'norvi_import_large_bench' : 'norvi_import_scale_bench';
const makerKind = kind === 'picture' ? 'docx' : kind;
const source = execFileSync(join(dirname(binary), 'bench', maker), [makerKind, scratch], { encoding: 'utf8' }).trim();
const sourceKind = kind === 'picture' ? 'docx' : kind === 'mht' ? 'html' : kind;
// The peak resident memory of the native program (VmHWM), read from its own process.
const nativePeakMiB = () => {
  const pid = execFileSync('pgrep', ['-n', '-f', `^${binary}`], { encoding: 'utf8' }).trim();
  const status = execFileSync('cat', [`/proc/${pid}/status`], { encoding: 'utf8' });
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) / 1024;
};
const app = await launchNorvi(binary);
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  if (whole) await page.evaluate(async () => ((await window.__norviHost).call = undefined));
  const figures = await page.evaluate(
    async (path, sourceKind, parent) => {
      let longest = 0;
      let last = performance.now();
      let going = true;
      const frame = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (going) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      const host = await window.__norviHost;
      let held = 0;
      const ping = async () => {
        while (going) {
          const sent = performance.now();
          await new Promise((r) => host.invoke('search_index_status', '{}', r));
          held = Math.max(held, performance.now() - sent);
          await new Promise((r) => setTimeout(r, 50));
        }
      };
      const pinging = ping();
      const started = performance.now();
      const args = { path, source: sourceKind, ...(sourceKind === 'docx' ? { docxSplit: 'heading1' } : {}) };
      const plan = await window.__norvi.invoke('preview_import_new_project', args);
      const answered = performance.now() - started;
      let applied = null;
      if (parent !== null) {
        const begun = performance.now();
        await window.__norvi.invoke('apply_import_new_project', { parent, name: 'Large Import', plan });
        applied = performance.now() - begun;
      }
      going = false;
      await pinging;
      return {
        answered,
        applied,
        longest,
        held,
        parts: Array.isArray(plan?.cards) ? plan.cards.length : Object.keys(plan ?? {}).length,
        planBytes: JSON.stringify(plan).length,
      };
    },
    source,
    sourceKind,
    large ? scratch : null,
  );
  console.log(
    `${kind}: preview answer in the page ${figures.answered.toFixed(0)} ms` +
      `${figures.applied === null ? '' : `, new project from it ${figures.applied.toFixed(0)} ms`}, ` +
      `longest without a frame ${figures.longest.toFixed(0)} ms, longest wait of a small command ${figures.held.toFixed(0)} ms, ` +
      `plan ${(figures.planBytes / 1024).toFixed(0)} KiB in the page, native peak ${nativePeakMiB().toFixed(0)} MiB ` +
      `(${figures.parts} parts)${whole ? '  [whole answer through the channel]' : ''}`,
  );
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(scratch, { recursive: true, force: true });
}
