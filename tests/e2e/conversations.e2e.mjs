// Conversations through the real bridge: a chat created and written in one run of the program is
// listed and read again after a restart, from the project's own files; the project memory's
// commands answer for the open project.
import { mkdtempSync, rmSync, existsSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { appPage, launchNorvi } from './harness.mjs';

const invoke = (page, command, args = {}) =>
  page.evaluate((c, a) => window.__norvi.invoke(c, a).then((value) => ({ value }), (error) => ({ error })), command, args);

async function withApp(binary, body) {
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await body(page);
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
  }
}

export function register(test, { binary }) {
  test('a chat stored in the project is listed and read again after a restart', async () => {
    const parent = mkdtempSync(join(tmpdir(), 'norvi-e2e-conversations-'));
    const root = join(parent, 'Chat Novel');
    let id;
    try {
      await withApp(binary, async (page) => {
        const created = await invoke(page, 'create_project', { parent, name: 'Chat Novel', template: null });
        assert.equal(created.error, undefined, created.error);
        const chat = await invoke(page, 'create_conversation', { input: { type: 'chat' } });
        assert.equal(chat.error, undefined, chat.error);
        id = chat.value.id;
        assert.match(id, /^conversation-[-_0-9a-zA-Z]{21}$/);
        const appended = await invoke(page, 'append_conversation_message', {
          conversationId: id,
          message: { role: 'user', content: '  Keep the chapters\nshort  ' },
        });
        assert.equal(appended.error, undefined, appended.error);
        assert.equal(appended.value.title, 'Keep the chapters short');
        assert.deepEqual(await invoke(page, 'get_project_memory_summary'), { value: '' });
        assert.deepEqual(await invoke(page, 'run_project_memory_pass'), { value: { extracted: 0, skipped: 1 } });
      });
      const file = JSON.parse(readFileSync(join(root, '.norvi', 'conversations', `${id}.json`), 'utf8'));
      assert.equal(file.schemaVersion, 4);
      assert.equal(file.items[0].content, '  Keep the chapters\nshort  ');
      assert.ok(existsSync(join(root, '.norvi', 'memories', 'evidence')));

      await withApp(binary, async (page) => {
        const opened = await invoke(page, 'open_project', { root });
        assert.equal(opened.error, undefined, opened.error);
        const listed = await invoke(page, 'list_conversations');
        assert.equal(listed.error, undefined, listed.error);
        assert.deepEqual(listed.value.map((c) => [c.id, c.title, c.type]), [[id, 'Keep the chapters short', 'chat']]);
        const read = await invoke(page, 'get_conversation', { id });
        assert.equal(read.value.items.length, 1);
        assert.equal(read.value.items[0].role, 'user');
        assert.deepEqual(await invoke(page, 'get_conversation', { id: 'conversation-none' }), { value: null });
        assert.deepEqual(await invoke(page, 'delete_conversation', { id }), { value: null });
        assert.deepEqual(await invoke(page, 'list_conversations'), { value: [] });
      });
      assert.ok(!existsSync(join(root, '.norvi', 'conversations', `${id}.json`)));
    } finally {
      rmSync(parent, { recursive: true, force: true });
    }
  });
}
