// What the AI end-to-end tests share: the application started with the fake provider set up
// as its AI provider and a new project open on its first board, and the AI panel opened with
// its shortcut.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appPage, launchNorvi, ok, openProjectOnFirstBoard, skipFirstRun } from './harness.mjs';
import { inKeyringSession, providerConfig, startFakeProvider } from './fake-ai-provider.mjs';

/**
 * `provider(fake)` gives the provider to set up against the fake server (its config and key);
 * by default an OpenAI-compatible one.
 */
export async function withAiProject(binary, folderPrefix, body, provider = providerConfig) {
  const fake = await startFakeProvider();
  const app = await launchNorvi(inKeyringSession(binary));
  const parent = mkdtempSync(join(tmpdir(), folderPrefix));
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await skipFirstRun(page);
    await ok(page, 'save_ai_provider', provider(fake));
    const { root, board } = await openProjectOnFirstBoard(page, parent, 'Lighthouse');
    await body({ page, fake, root, board, app });
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    await fake.close();
    rmSync(parent, { recursive: true, force: true });
  }
}

/** Opens the AI panel with its shortcut and waits for the selector inside it. */
export async function openAiPanel(page, ready) {
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await page.waitForSelector(`[data-ai-panel] ${ready}`, { timeout: 15000 });
}
