import { describe, expect, it, vi } from 'vitest';
import {
  buildChatContext,
  compactModelHistory,
  contextWindowTokens,
  historyDigest,
  planModelHistory,
  summaryCoveredThrough,
  toModelMessages,
  truncateForModel,
} from './chatContext';
import type { AiConversationItem } from '../native/conversation';

let n = 0;
const msg = (role: 'user' | 'assistant', content: string, id = `m${(n += 1)}`): AiConversationItem => ({ kind: 'message', id, role, content, createdAt: 't' });
const call = (status: string, extra: Record<string, unknown> = {}, id = `t${(n += 1)}`): AiConversationItem =>
  ({ kind: 'toolCall', id, runId: 'r', toolName: 'list_boards', displayName: 'List boards', status, arguments: { a: 1 }, startedAt: 's', ...extra }) as AiConversationItem;

describe('context windows', () => {
  it.each([
    ['gpt-4o', 128000],
    [' GPT-4O ', 128000],
    ['gpt-4o-mini-2024-07-18', 128000],
    ['gpt-4.1', 1047576],
    ['gemini-2.5-pro', 1048576],
    ['claude-sonnet-4-20250514', 200000],
    ['', 32000],
    ['my-local-model', 32000],
  ])('%j has %i tokens', (model, tokens) => {
    expect(contextWindowTokens(model)).toBe(tokens);
  });
});

describe('model messages from conversation items', () => {
  it.each<[string, AiConversationItem, unknown[]]>([
    ['a message', msg('user', 'Hello', 'm'), [{ role: 'user', content: 'Hello' }]],
    ['a blank message is left out', msg('assistant', '  \n ', 'm'), []],
    ['a pending call is left out', call('running', {}, 't'), []],
    ['a stopped call is left out', call('stopped', {}, 't'), []],
    [
      'a completed call becomes a call and its result',
      call('completed', { resultSummary: { boards: 2 } }, 't'),
      [
        { role: 'assistant', content: null, toolCalls: [{ id: 't', name: 'list_boards', arguments: '{"a":1}' }] },
        { role: 'tool', toolCallId: 't', name: 'list_boards', content: '{"boards":2}' },
      ],
    ],
    ['a failed call without a summary says "Tool failed."', call('failed', { errorSummary: '  ' }, 't'), [expect.anything(), { role: 'tool', toolCallId: 't', name: 'list_boards', content: 'Tool failed.' }]],
    ['a missing result is "{}"', call('completed', {}, 't'), [expect.anything(), expect.objectContaining({ content: '{}' })]],
    ['string arguments stay as they are', call('completed', { arguments: '{"x":2}', resultSummary: 'ok' }, 't'), [expect.objectContaining({ toolCalls: [{ id: 't', name: 'list_boards', arguments: '{"x":2}' }] }), expect.objectContaining({ content: 'ok' })]],
  ])('%s', (_, item, expected) => {
    expect(toModelMessages([item])).toEqual(expected);
  });

  it('cuts a long text at 6,000 characters', () => {
    expect(truncateForModel('x'.repeat(6000))).toHaveLength(6000);
    expect(truncateForModel('x'.repeat(6001))).toBe(`${'x'.repeat(6000)}… [truncated for model context]`);
  });
});

describe('compaction', () => {
  // With 32,000 tokens the threshold is 22,400 tokens: 89,597 characters with the allowance of 12,000.
  const sized = (chars: number) => [{ role: 'user', content: 'x'.repeat(chars) }];
  it.each([
    [77596, false],
    [77597, true],
  ])('a history of %i characters compacts: %s', (chars, compacted) => {
    expect(compactModelHistory(sized(chars), {}).compacted).toBe(compacted);
  });

  it('keeps the newest messages within the budget and digests the rest', () => {
    const messages = Array.from({ length: 20 }, (_, i) => ({ role: i % 2 ? 'assistant' : 'user', content: `${i}`.padEnd(5000, '.') }));
    const plan = compactModelHistory(messages, {});
    // The budget is 70,400 − 12,000 = 58,400 characters: eleven messages of 5,000.
    expect(plan.history).toHaveLength(11);
    expect(plan.history[0].content?.startsWith('9')).toBe(true);
    expect(plan.rollingSummary).toBe(historyDigest(messages.slice(0, 9)));
  });

  it('keeps a newest message larger than the whole budget alone', () => {
    const plan = compactModelHistory([{ role: 'user', content: 'old' }, { role: 'user', content: 'x'.repeat(90000) }], {});
    expect(plan.history.map((m) => m.content?.length)).toEqual([90000]);
    expect(plan.rollingSummary).toBe('user: old');
  });

  it('never begins the kept history with a tool result', () => {
    const big = 'x'.repeat(40000);
    const plan = compactModelHistory(
      [
        { role: 'user', content: 'start' },
        { role: 'assistant', content: null, toolCalls: [{ id: 't', name: 'n', arguments: big }] },
        { role: 'tool', toolCallId: 't', name: 'n', content: 'y'.repeat(20000) },
        { role: 'assistant', content: 'z'.repeat(30000) },
      ],
      {},
    );
    expect(plan.history.map((m) => m.role)).toEqual(['assistant']);
  });

  it('counts the summary of a message item only when it is not blank', () => {
    const items = [msg('user', 'a', 'a'), msg('assistant', '   ', 'blank'), call('completed', {}, 'c'), msg('user', 'b', 'b')];
    const kept = toModelMessages(items).slice(-1);
    expect(summaryCoveredThrough(items, kept)).toBe('a');
    expect(summaryCoveredThrough(items, toModelMessages(items))).toBeUndefined();
  });

  it('reuses a cached summary while the turns after it fit', () => {
    const items = [msg('user', 'a', 'a'), msg('assistant', 'b', 'b'), msg('user', 'c', 'c')];
    const plan = planModelHistory(items, { existingSummary: 'Earlier: a.', throughItemId: 'a' });
    expect(plan).toEqual({ history: toModelMessages(items.slice(1)), rollingSummary: 'Earlier: a.', compacted: false });
  });

  it('sends a cached summary whose item is gone along with the whole history', () => {
    const items = [msg('user', 'a', 'a'), msg('assistant', 'b', 'b')];
    const plan = planModelHistory(items, { existingSummary: 'S', throughItemId: 'removed' });
    expect(plan).toEqual({ history: toModelMessages(items), rollingSummary: 'S', compacted: false });
  });
});

describe('buildChatContext', () => {
  const base = { board: { id: 'b1', name: 'Story' }, card: null, surface: 'panel', conversationId: 'c1' };

  it('the first message of a new conversation sends no history and no summary', async () => {
    const built = await buildChatContext({ id: 'c1', items: [msg('user', 'Hi')] }, { base, summarize: vi.fn() });
    expect(built).toEqual({ context: { ...base, conversationHistory: [] }, didCompact: false });
    expect(Object.keys(built.context)).toEqual(['board', 'card', 'surface', 'conversationId', 'conversationHistory']);
  });

  it('fills in surface "chat" and the conversation id when the caller gives none', async () => {
    const built = await buildChatContext({ id: 'c9', items: [] }, { base: {}, summarize: vi.fn() });
    expect(built.context).toEqual({ surface: 'chat', conversationId: 'c9', conversationHistory: [] });
  });

  const long = () => [
    ...Array.from({ length: 16 }, (_, i) => msg(i % 2 ? 'assistant' : 'user', 'x'.repeat(6000), `old${i}`)),
    msg('user', 'now', 'last'),
  ];

  it('summarises the dropped turns once and answers the cache update', async () => {
    const summarize = vi.fn(async (_transcript: string) => '  The author planned act one.  ');
    const built = await buildChatContext({ id: 'c1', items: long() }, { base, summarize });
    expect(summarize).toHaveBeenCalledTimes(1);
    expect(summarize.mock.calls[0][0]).toMatch(/^user:\nxxx/);
    expect(built.didCompact).toBe(true);
    expect(built.context).toMatchObject({ rollingSummary: '  The author planned act one.  ', didCompact: true });
    expect(Object.keys(built.context).slice(-3)).toEqual(['rollingSummary', 'conversationHistory', 'didCompact']);
    expect(built.cacheUpdate).toEqual({ modelContextSummary: '  The author planned act one.  ', modelContextSummaryThroughItemId: 'old6' });
  });

  it.each([
    ['a failing summariser', async () => Promise.reject(new Error('offline'))],
    ['a blank answer', async () => '   '],
  ])('with %s the digest of the dropped turns is sent and cached', async (_, summarize) => {
    const built = await buildChatContext({ id: 'c1', items: long() }, { base, summarize });
    expect(built.context.rollingSummary).toMatch(/^user: x{240}\nassistant: x{240}/);
    expect(built.cacheUpdate?.modelContextSummary).toBe(built.context.rollingSummary);
  });
});
