import { describe, expect, it, vi } from 'vitest';
import { AiChatRuns, type AiNotice, type ChatBackend } from './chatRuns';
import { type StoredConversation, normalizeStoredConversation } from '../native/conversation';
import { NativeRunWrites } from '../test/chatRunWrites';

// A backend whose conversation the native run's writes change (`NativeRunWrites`), which lets
// the test emit "ai-chat" events as the native run sends them and decide when start_ai_chat
// answers.
function fakeBackend() {
  let handler: (payload: unknown) => void = () => {};
  const items: Record<string, unknown>[] = [{ kind: 'message', id: 'm1', role: 'user', content: 'Rename the card', createdAt: 't' }];
  const writes = new NativeRunWrites(items);
  const conversation = (): StoredConversation => normalizeStoredConversation({ schemaVersion: 4, id: 'c1', updatedAt: writes.updatedAt, items: structuredClone(items) });
  let answerStart: (id: string) => void = () => {};
  const backend: ChatBackend & { emit: (p: object) => void; emitUnwritten: (p: object) => void; answerStart: (id: string) => void } = {
    startAiChat: vi.fn(() => new Promise((resolve) => (answerStart = resolve))),
    cancelAiChat: vi.fn(async () => null),
    cancelAiToolMutation: vi.fn(async () => true),
    confirmAiToolMutation: vi.fn(async () => ({ kind: 'project-open' })),
    subscribeAiChat: (h) => {
      handler = h;
      return () => {};
    },
    notifyOs: vi.fn(async () => {}),
    emit: (payload) => handler(writes.event(payload as Record<string, unknown>)),
    // An event sent as it is, for a run whose writes the test tells itself.
    emitUnwritten: (payload) => handler(payload),
    answerStart: (id) => answerStart(id),
  };
  // Every argument the page handed the backend, as text.
  const sent = () =>
    Object.values(backend)
      .flatMap((method) => (vi.isMockFunction(method) ? method.mock.calls : []))
      .map((args) => JSON.stringify(args))
      .join('\n');
  return { backend, conversation, sent };
}

let sequence = 0;
const event = (type: string, body: Record<string, unknown> = {}, runId = 'run-1') => ({ conversationId: 'c1', runId, sequence: (sequence += 1), type, ...body });
const settle = () => new Promise((r) => setTimeout(r, 0));

async function started() {
  sequence = 0;
  const fake = fakeBackend();
  const runs = new AiChatRuns();
  runs.attach(fake.backend);
  const start = runs.start(fake.conversation(), 'p1', 'Rename the card', {});
  return { ...fake, runs, start };
}

describe('the chat runs of a window', () => {
  it('holds events that arrive before the run id and replays them in order', async () => {
    const { backend, runs, start } = await started();
    const first = event('progress', { phase: 'preparing', label: 'Preparing context' });
    const second = event('textDelta', { text: 'Hello' });
    backend.emit(second);
    backend.emit(first);
    expect(runs.runOf('c1')?.run.entries).toEqual([]);
    backend.answerStart('run-1');
    expect(await start).toBe('run-1');
    expect(runs.runOf('c1')?.run).toMatchObject({ runId: 'run-1', lastSequence: 2, entries: [{ kind: 'text', text: 'Hello' }] });
  });

  it('holds the conversation the run wrote, in the order it wrote it, and settles at its end', async () => {
    const { backend, runs, start, conversation, sent } = await started();
    backend.answerStart('run-1');
    await start;
    backend.emit(event('textDelta', { text: 'Let me look.' }));
    backend.emit(event('toolStarted', { toolCallId: 't1', toolName: 'list_boards', displayName: 'List boards', arguments: {} }));
    backend.emit(event('toolCompleted', { toolCallId: 't1', resultSummary: { boards: 1 }, durationMs: 4 }));
    backend.emit(event('toolStarted', { toolCallId: 't2', toolName: 'get_card_body', displayName: 'Read card', arguments: {} }));
    backend.emit(event('textDelta', { text: 'One board.' }));
    expect(runs.runOf('c1')?.settled).toBe(false);
    backend.emit(event('completed'));
    const view = runs.runOf('c1')!;
    expect(view.settled).toBe(true);
    expect(view.conversation.items.map((i) => (i.kind === 'message' ? i.content : `${i.id}:${i.status}`))).toEqual([
      'Rename the card',
      'Let me look.',
      't1:completed',
      't2:stopped',
      'One board.',
    ]);
    expect(view.conversation).toEqual(conversation());
    expect(view.notice).toBeNull();
    expect(sent()).not.toContain('Let me look.');
    expect(runs.busy()).toBe(false);
  });

  it('a call id the provider gives every call of every run takes each outcome onto its own run’s call', async () => {
    const { backend, runs, start, conversation } = await started();
    backend.answerStart('run-1');
    await start;
    backend.emit(event('toolStarted', { toolCallId: 'call_0', toolName: 'create_card', displayName: 'Create card', arguments: {} }));
    backend.emit(event('toolCompleted', { toolCallId: 'call_0', resultSummary: { applied: true }, durationMs: 4 }));
    backend.emit(event('completed'));
    const second = runs.start(runs.runOf('c1')!.conversation, 'p1', 'Again', {});
    backend.answerStart('run-2');
    expect(await second).toBe('run-2');
    backend.emit(event('toolStarted', { toolCallId: 'call_0', toolName: 'get_card_body', displayName: 'Read card', arguments: {} }, 'run-2'));
    backend.emit(event('toolFailed', { toolCallId: 'call_0', errorSummary: 'That card could not be found.', durationMs: 2 }, 'run-2'));
    backend.emit(event('toolStarted', { toolCallId: 'call_0', toolName: 'list_boards', displayName: 'List boards', arguments: {} }, 'run-2'));
    backend.emit(event('toolCompleted', { toolCallId: 'call_0', resultSummary: {}, durationMs: 1 }, 'run-2'));
    backend.emit(event('completed', {}, 'run-2'));
    const view = runs.runOf('c1')!;
    expect(view.conversation.items.map((i) => (i.kind === 'message' ? i.content : `${i.toolName}:${i.status}:${i.runId}`))).toEqual([
      'Rename the card',
      'create_card:completed:run-1',
      'get_card_body:failed:run-2',
      'list_boards:completed:run-2',
    ]);
    expect(view.conversation).toEqual(conversation());
  });

  it('a long text is never sent back; the held conversation is the stored one and names the box that drew it', async () => {
    const { backend, runs, start, conversation, sent } = await started();
    backend.answerStart('run-1');
    await start;
    const long = 'w '.repeat(300_000);
    backend.emit(event('textDelta', { text: long.slice(0, 1000) }));
    backend.emit(event('textDelta', { text: long.slice(1000) }));
    backend.emit(event('completed'));
    expect(sent().length).toBeLessThan(1000);
    const view = runs.runOf('c1')!;
    expect(view.conversation).toEqual(conversation());
    const stored = conversation().items[1];
    expect(stored).toMatchObject({ role: 'assistant', content: long });
    expect([...view.storedTexts]).toEqual([[stored.id, 0]]);
  });

  it.each([
    ['completed', 'the reply finished but could not be saved: disk full', 'The reply finished, but Norvi could not save it'],
    ['cancelled', 'could not save the reply: disk full', 'could not save a step of this reply'],
    ['toolStarted', 'could not update tool activity: disk full', 'could not save a step of this reply'],
  ])('a write that failed before "%s" is told in words', async (type, saveFailure, said) => {
    const { backend, runs, start } = await started();
    backend.answerStart('run-1');
    await start;
    const before = runs.runOf('c1')!.conversation;
    backend.emit(event('textDelta', { text: 'Almost there.' }));
    // The native run wrote nothing: the event says why.
    backend.emitUnwritten(event(type, { toolCallId: 't1', toolName: 'list_boards', displayName: 'List boards', arguments: {}, saveFailure }));
    const view = runs.runOf('c1')!;
    expect(view.notice).toContain(said);
    expect(view.storedTexts.size).toBe(0);
    expect(view.conversation).toEqual(before);
  });

  it('Stop cancels the run and every proposal still waiting', async () => {
    const { backend, runs, start } = await started();
    backend.answerStart('run-1');
    await start;
    const proposal = { id: 'proposal-1', toolName: 'rename_card', class: 'edit', summary: 'Rename', arguments: {} };
    backend.emit(event('toolStarted', { toolCallId: 't1', toolName: 'rename_card', displayName: 'Rename card', arguments: {} }));
    backend.emit(event('pendingMutation', { toolCallId: 't1', proposal }));
    expect(runs.busy('c1')).toBe(true);
    await runs.stopAllChatRuns();
    expect(backend.cancelAiChat).toHaveBeenCalledWith('run-1');
    expect(backend.cancelAiToolMutation).toHaveBeenCalledWith('proposal-1');
    backend.emit(event('cancelled'));
    await settle();
    expect(runs.runOf('c1')).toMatchObject({ settled: true, run: { phase: 'cancelled' } });
  });

  it('a confirm sends the run id with approve-all and answers the new state', async () => {
    const { backend, runs, start } = await started();
    backend.answerStart('run-1');
    await start;
    backend.emit(event('pendingMutation', { toolCallId: 't1', proposal: { id: 'proposal-1', toolName: 'rename_card', class: 'edit', summary: 'S', arguments: {} } }));
    expect(await runs.decide('c1', 'proposal-1', true, true)).toEqual({ kind: 'project-open' });
    expect(backend.confirmAiToolMutation).toHaveBeenCalledWith('proposal-1', { approveAll: true, runId: 'run-1' });
  });

  it('a refused start is shown in words and ends the run', async () => {
    sequence = 0;
    const fake = fakeBackend();
    fake.backend.startAiChat = vi.fn(async () => Promise.reject('The AI provider was not found.'));
    const runs = new AiChatRuns();
    runs.attach(fake.backend);
    expect(await runs.start(fake.conversation(), 'gone', 'x', {})).toBeNull();
    expect(runs.runOf('c1')).toMatchObject({ settled: true, notice: 'The AI provider was not found.' });
  });

  it('a failed run shows the provider message and asks for a notice only when nobody shows it', async () => {
    const { backend, runs, start } = await started();
    const notices: (AiNotice | null)[] = [];
    runs.subscribeNotices((n) => notices.push(n));
    runs.setProjectOpen(true);
    backend.answerStart('run-1');
    await start;
    backend.emit(event('failed', { message: 'HTTP 401: invalid api key' }));
    await settle();
    expect(runs.runOf('c1')?.notice).toBe('Chat could not reach your AI provider. Open Settings → AI and reconnect or check your sign-in.');
    expect(notices).toMatchObject([{ kind: 'failed', title: 'Chat failed', body: 'Open Chat to see what went wrong.', conversationId: 'c1' }]);
    expect(backend.notifyOs).toHaveBeenCalledWith('Chat failed', 'Open Chat to see what went wrong.', { conversationId: 'c1' });
  });

  it('keeps notices for later in distraction-free mode and none for a shown conversation', () => {
    const runs = new AiChatRuns();
    const notices: (AiNotice | null)[] = [];
    runs.subscribeNotices((n) => notices.push(n));
    runs.setProjectOpen(true);
    runs.setShownConversation('panel', 'c1');
    runs.notifyAiJob({ kind: 'ready', conversationId: 'c1', label: 'Chat' });
    expect(notices).toEqual([]);
    runs.setDistractionFree(true);
    runs.notifyAiJob({ kind: 'ready', conversationId: 'c2', label: 'Analyze story', action: 'review' });
    expect(notices).toEqual([]);
    runs.setDistractionFree(false);
    expect(notices).toMatchObject([{ title: 'Analyze story is ready', body: 'Open Chat to review the result.', action: 'review' }]);
    runs.setProjectOpen(false);
    expect(notices[notices.length - 1]).toBeNull();
  });
});
