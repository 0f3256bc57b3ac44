// Commands through the real bridge: a project created into a temporary folder, closed, opened
// again, its state read, a change grouped into one undo step and undone, and the exact texts
// of an argument error, a missing key of an asynchronous command and a window without project.
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi } from './harness.mjs';

const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

const invokeText = (page, command, argsJson) =>
  page.evaluate(
    (c, a) => window.__norvi.invokeText(c, a).then((value) => ({ value }), (error) => ({ error })),
    command,
    argsJson,
  );

const settings = (name) => ({
  name,
  defaultBoardId: null,
  alwaysOpenCardsAsTabs: false,
  industryScreenplayTypography: false,
  lineBreaks: 'hard',
  paragraphIndent: false,
  pageWidth: 'wide',
  colorThemeId: null,
  commentShortcuts: null,
});

export function register(test, { binary }) {
  test('a project is created, closed, opened, changed and undone through the bridge', async () => {
    // A process of its own, so that its main window starts without a project.
    const app = await launchNorvi(binary);
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-projects-'));
    try {
      const page = await appPage(app.browser);
      await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });

      assert.deepEqual(await invoke(page, 'workspace_state'), { value: { kind: 'no-project-open' } });

      const created = await invoke(page, 'create_project', { parent, name: 'E2E Novel', template: null });
      assert.equal(created.error, undefined, created.error);
      assert.equal(created.value.kind, 'project-open');
      assert.equal(created.value.project.name, 'E2E Novel');
      const root = join(parent, 'E2E Novel');
      assert.ok(existsSync(join(root, '.norvi', 'project.json')));

      assert.deepEqual(await invoke(page, 'close_project'), { value: { kind: 'no-project-open' } });

      const opened = await invoke(page, 'open_project', { root });
      assert.equal(opened.error, undefined, opened.error);
      assert.equal(opened.value.kind, 'project-open');
      assert.equal(opened.value.project.name, 'E2E Novel');
      assert.deepEqual(opened.value.history, { canUndo: false, canRedo: false });
      assert.deepEqual(await invoke(page, 'workspace_state'), opened);

      // One change as one undo step.
      assert.deepEqual(await invoke(page, 'begin_project_history_group', { label: 'Rename' }), { value: null });
      const renamed = await invoke(page, 'update_project_settings', settings('Renamed'));
      assert.equal(renamed.error, undefined, renamed.error);
      assert.equal(renamed.value.project.name, 'Renamed');
      const ended = await invoke(page, 'end_project_history_group');
      assert.equal(ended.error, undefined, ended.error);
      assert.equal(ended.value.history.canUndo, true);

      const undone = await invoke(page, 'undo_project');
      assert.equal(undone.error, undefined, undone.error);
      assert.equal(undone.value.kind, 'project-open');
      assert.equal(undone.value.history.canRedo, true);
      assert.deepEqual(await invoke(page, 'workspace_state'), undone);

      // Argument errors, answered with their exact texts.
      assert.deepEqual(await invoke(page, 'set_screenplay_mode', { enabled: 'yes' }), {
        error: 'invalid args `enabled` for command `set_screenplay_mode`: invalid type: string "yes", expected a boolean',
      });
      assert.deepEqual(await invoke(page, 'open_project', {}), {
        error: 'invalid args `root` for command `open_project`: command open_project missing required key root',
      });
      assert.deepEqual(await invokeText(page, 'begin_project_history_group', 'not json'), {
        error:
          'invalid args `label` for command `begin_project_history_group`: command begin_project_history_group ' +
          'expected a value for key label but the IPC call used a bytes payload',
      });

      // A window without a project, and the window label taken from the host, not the arguments.
      assert.deepEqual(await invoke(page, 'close_project'), { value: { kind: 'no-project-open' } });
      assert.deepEqual(await invoke(page, 'undo_project', { window: 'elsewhere' }), {
        error: 'no project is open in this window',
      });
    } finally {
      await app.browser.disconnect().catch(() => {});
      await app.stop();
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
