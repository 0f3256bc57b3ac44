// System notifications through the desktop's notification service: the program runs on a
// session bus of the test's own, on which a stand-in service (a program of the build) shows what
// it is given and sends a click back; the page that showed the notification hears the click.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi, waitFor } from './harness.mjs';

const shellOp = (page, operation, args) =>
  page.evaluate((o, a) => window.__norvi.shellOp(o, a).then((value) => ({ value }), (error) => ({ error })), operation, args);

// A process whose output lines are collected as they come.
function start(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = [];
  let rest = '';
  child.stdout.on('data', (data) => {
    rest += data;
    const parts = rest.split('\n');
    rest = parts.pop();
    lines.push(...parts);
  });
  child.stderr.on('data', (data) => process.stderr.write(data));
  return { child, lines };
}

export function register(test, { binary, artifacts }) {
  test('a page shows a system notification through the desktop service and hears its click', async () => {
    const fake = join(dirname(binary), 'platform', 'qt', 'norvi_fake_notification_service');
    assert.ok(existsSync(fake), `${fake} is built with the program`);
    const bus = start('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {});
    let service;
    let app;
    try {
      const address = await waitFor(() => bus.lines[0], 'the session bus to start');
      service = start(fake, [], { DBUS_SESSION_BUS_ADDRESS: address });
      await waitFor(() => service.lines.includes('ready'), 'the notification service to be ready');
      app = await launchNorvi(binary, { env: { DBUS_SESSION_BUS_ADDRESS: address } });
      const page = await appPage(app.browser);
      await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });

      assert.deepEqual(await shellOp(page, 'plugin:notification|is_permission_granted', {}), { value: true });
      assert.deepEqual(await shellOp(page, 'plugin:notification|request_permission', {}), { value: 'granted' });
      assert.deepEqual(await shellOp(page, 'plugin:notification|register_listener', { event: 'actionPerformed' }), {
        value: null,
      });
      await page.evaluate(() => {
        window.__clicks = [];
        return window.__norvi.listen('notification-action-performed', (e) => window.__clicks.push(e.payload));
      });
      assert.deepEqual(
        await shellOp(page, 'plugin:notification|notify', {
          options: { title: 'Chat is ready', body: 'Open Chat to review the result.', extra: { conversationId: 'conv-7' } },
        }),
        { value: null },
      );
      const shown = await waitFor(() => service.lines.find((line) => line.startsWith('shown ')), 'the notification');
      assert.equal(shown, 'shown 1 Chat is ready|Open Chat to review the result.');
      assert.deepEqual(await shellOp(page, 'plugin:notification|notify', { body: 'no title' }), {
        error: 'invalid args `title` for plugin:notification|notify: a notification title is required',
      });

      service.child.stdin.write('click 1\n');
      const clicks = await waitFor(async () => {
        const seen = await page.evaluate(() => window.__clicks);
        return seen.length > 0 ? seen : undefined;
      }, 'the click to reach the page');
      assert.deepEqual(clicks, [
        {
          actionTypeId: 'default',
          id: 1,
          notification: { body: 'Open Chat to review the result.', extra: { conversationId: 'conv-7' }, title: 'Chat is ready' },
        },
      ]);
      await page.screenshot({ path: join(artifacts, 'notification-clicked.png') });
    } finally {
      if (app) await app.stop();
      service?.child.kill();
      bus.child.kill();
    }
  });
}
