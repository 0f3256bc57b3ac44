import { describe, expect, it, vi } from 'vitest';
import { AiChatRuns, type AiNotice, type ChatBackend } from './chatRuns';
import { type StoredConversation, normalizeStoredConversation } from '../native/conversation';

// A backend that keeps the conversation in memory, writes as the store does, and lets the test
// emit "ai-chat" events and decide when start_ai_chat answers.
function fakeBackend() {
  let handler: (payload: unknown) => void = () => {};
  let conversation: StoredConversation = normalizeStoredConversation({
    schemaVersion: 4,
    id: 'c1',
    items: [{ kind: 'message', id: 'm1', role: 'user', content: 'Rename the card', createdAt: 't' }],
  });
  const writes: string[] = [];
  let answerStart: (id: string) => void = () => {};
  const answer = () => Promise.resolve(structuredClone(conversation));
  const storeMessage = (message: { role: string; content: string }) => {
    writes.push(`message:${message.content}`);
    const id = `m${writes.length + 1}`;
    conversation = { ...conversation, updatedAt: `u${writes.length}`, items: [...conversation.items, { kind: 'message', id, createdAt: 't', ...message }] };
    return id;
  };
  const backend: ChatBackend & { emit: (p: object) => void; answerStart: (id: string) => void } = {
    startAiChat: vi.fn(() => new Promise((resolve) => (answerStart = resolve))),
    cancelAiChat: vi.fn(async () => null),
    cancelAiToolMutation: vi.fn(async () => true),
    confirmAiToolMutation: vi.fn(async () => ({ kind: 'project-open' })),
    appendReply: vi.fn(async (_id, message) => ({ id: storeMessage(message), createdAt: 't', updatedAt: conversation.updatedAt })),
    appendToolCall: vi.fn(async (_id, input: { id: string; toolName: string; displayName: string; runId: string }) => {
      writes.push(`tool:${input.id}`);
      conversation = { ...conversation, items: [...conversation.items, { kind: 'toolCall', status: 'running', arguments: null, startedAt: 't', ...input }] };
      return answer();
    }),
    updateToolCall: vi.fn(async (_id, input: { id: string; status: string }) => {
      writes.push(`update:${input.id}:${input.status}`);
      conversation = { ...conversation, items: conversation.items.map((i) => (i.id === input.id ? { ...i, ...input } : i)) };
      return answer();
    }),
    subscribeAiChat: (h) => {
      handler = h;
      return () => {};
    },
    notifyOs: vi.fn(async () => {}),
    emit: (payload) => handler(payload),
    answerStart: (id) => answerStart(id),
  };
  return { backend, writes, conversation: () => conversation };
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

  it('writes the reply piece by piece in the order it came, and settles after the last write', async () => {
    const { backend, runs, start, writes, conversation } = await started();
    backend.answerStart('run-1');
    await start;
    backend.emit(event('textDelta', { text: 'Let me look.' }));
    backend.emit(event('toolStarted', { toolCallId: 't1', toolName: 'list_boards', displayName: 'List boards', arguments: {} }));
    backend.emit(event('toolCompleted', { toolCallId: 't1', resultSummary: { boards: 1 }, durationMs: 4 }));
    backend.emit(event('toolStarted', { toolCallId: 't2', toolName: 'get_card_body', displayName: 'Read card', arguments: {} }));
    backend.emit(event('textDelta', { text: 'One board.' }));
    backend.emit(event('completed'));
    expect(runs.runOf('c1')?.settled).toBe(false);
    await settle();
    expect(writes).toEqual(['message:Let me look.', 'tool:t1', 'update:t1:completed', 'tool:t2', 'message:One board.', 'update:t2:stopped']);
    const view = runs.runOf('c1')!;
    expect(view.settled).toBe(true);
    expect(view.conversation).toEqual(conversation());
    expect(runs.busy()).toBe(false);
  });

  it('a long text is sent once and answered by its id; the held conversation is the stored one', async () => {
    const { backend, runs, start, conversation } = await started();
    backend.answerStart('run-1');
    await start;
    const long = 'w '.repeat(300_000);
    backend.emit(event('textDelta', { text: long.slice(0, 1000) }));
    backend.emit(event('textDelta', { text: long.slice(1000) }));
    backend.emit(event('completed'));
    await settle();
    expect(backend.appendReply).toHaveBeenCalledTimes(1);
    expect(backend.appendReply).toHaveBeenCalledWith('c1', { role: 'assistant', content: long });
    expect(JSON.stringify(await vi.mocked(backend.appendReply).mock.results[0].value).length).toBeLessThan(100);
    const view = runs.runOf('c1')!;
    expect(view.conversation).toEqual(conversation());
    const stored = conversation().items[1];
    expect([...view.storedTexts]).toEqual([[stored.id, 0]]);
  });

  it.each([
    ['completed', 'The reply finished, but Norvi could not save it'],
    ['cancelled', 'could not save a step of this reply'],
  ])('a reply whose write fails when the run is %s says so', async (end, said) => {
    const { backend, runs, start, conversation } = await started();
    vi.mocked(backend.appendReply).mockRejectedValueOnce(new Error('disk full'));
    backend.answerStart('run-1');
    await start;
    backend.emit(event('textDelta', { text: 'Almost there.' }));
    backend.emit(event(end));
    await settle();
    const view = runs.runOf('c1')!;
    expect(view.settled).toBe(true);
    expect(view.notice).toContain(said);
    expect(view.conversation.items).toEqual(conversation().items);
    expect(view.storedTexts.size).toBe(0);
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
