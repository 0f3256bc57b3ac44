// Run by hand: node bench/ui/ai_first_token.mjs [path to norvi] [messages]
// How long the first piece of an assistant's reply takes from its arrival in the page to the
// screen: the AI panel sends a message to a fake provider on the loopback interface whose reply
// starts after a pause; in the page, the first "ai-chat" text event of the run is timed when it
// is heard, and again on the first frame drawn after the text stands in the panel. The goal is
// at most 20 ms. Prints the median and the largest of the messages' times.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok, openProjectOnFirstBoard, skipFirstRun } from '../../tests/e2e/harness.mjs';
import { inKeyringSession, providerConfig, startFakeProvider, textReply } from '../../tests/e2e/fake-ai-provider.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const messages = Number(process.argv[3] ?? 15);
const GOAL_MS = 20;

const fake = await startFakeProvider();
const app = await launchNorvi(inKeyringSession(binary));
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-ai-'));
const times = [];
const inPageTimes = [];
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await skipFirstRun(page);
  await ok(page, 'save_ai_provider', providerConfig(fake));
  await openProjectOnFirstBoard(page, parent, 'Bench');
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  const composer = '[data-ai-panel] textarea[aria-label="Message to the assistant"]:not([disabled])';
  await page.waitForSelector(composer, { timeout: 15000 });

  for (let n = 0; n < messages; n++) {
    const marker = `Reply${n}x`;
    fake.answer({ pieces: textReply([marker, ' and the rest of the answer.']), gapMs: 300 });
    // The timer waits in the page for the run's first text event and for the marker on screen.
    const timing = page.evaluate(
      (wanted) =>
        new Promise((done) => {
          let heard = null;
          const stop = [];
          const finish = (value) => {
            stop.forEach((s) => s());
            done(value);
          };
          window.__norvi.listen('ai-chat', (event) => {
            if (heard === null && event.payload?.type === 'textDelta') heard = performance.now();
          }).then((unlisten) => stop.push(unlisten));
          const panel = document.querySelector('[data-ai-panel]');
          const seen = new MutationObserver(() => {
            if (heard === null || !panel.innerText.includes(wanted)) return;
            seen.disconnect();
            const inPage = performance.now() - heard;
            requestAnimationFrame(() => finish({ shown: performance.now() - heard, inPage }));
          });
          seen.observe(panel, { childList: true, subtree: true, characterData: true });
          setTimeout(() => finish(null), 20000);
        }),
      marker,
    );
    await page.click(composer);
    await page.keyboard.type(`Message ${n}`);
    await page.keyboard.press('Enter');
    const ms = await timing;
    if (ms === null) throw new Error(`message ${n}: the reply never showed`);
    times.push(ms.shown);
    inPageTimes.push(ms.inPage);
    await page.waitForSelector('[data-ai-panel] button[aria-label="Send"]', { timeout: 30000 });
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  await fake.close();
  rmSync(parent, { recursive: true, force: true });
}

const sorted = [...times].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
const largest = sorted[sorted.length - 1];
console.log(`first token on screen after its arrival: median ${median.toFixed(1)} ms, largest ${largest.toFixed(1)} ms over ${times.length} messages (goal ≤ ${GOAL_MS} ms)`);
console.log(`each message: ${times.map((t, i) => `${t.toFixed(1)}/${inPageTimes[i].toFixed(1)}`).join(" ")}`);
const inPageSorted = [...inPageTimes].sort((a, b) => a - b);
console.log(`of which the page took (event to text in the document): median ${inPageSorted[Math.floor(inPageSorted.length / 2)].toFixed(1)} ms, largest ${inPageSorted[inPageSorted.length - 1].toFixed(1)} ms; the rest is the wait for the next frame`);
if (largest > GOAL_MS) process.exitCode = 1;
