import { describe, expect, it } from 'vitest';
import { type AiChatEvent, type RunState, newRun, reduceRun, waitingProposals } from './chatRun';

let sequence = 0;
const ev = (body: Record<string, unknown>, runId = 'run-1'): AiChatEvent =>
  ({ conversationId: 'c1', runId, sequence: (sequence += 1), ...body }) as AiChatEvent;
const proposal = { id: 'proposal-1', toolName: 'rename_card', class: 'edit', summary: 'Rename “A” to “B”.', arguments: { card: 'a' } };

function play(...events: AiChatEvent[]): RunState {
  return events.reduce(reduceRun, newRun('c1', 'run-1'));
}

describe('a run read from its events', () => {
  it.each<[string, () => AiChatEvent[], Partial<RunState> & { shape?: string }]>([
    ['progress gives the label and nothing else', () => [ev({ type: 'progress', phase: 'waiting', label: 'Waiting for AI' })], { progressLabel: 'Waiting for AI', phase: 'running', shape: '' }],
    ['deltas join into one text, clearing the label', () => [ev({ type: 'progress', phase: 'waiting', label: 'Waiting for AI' }), ev({ type: 'textDelta', text: 'Hel' }), ev({ type: 'textDelta', text: 'lo' })], { progressLabel: null, shape: 'text:Hello' }],
    [
      'text, a tool and more text stay in their order',
      () => [ev({ type: 'textDelta', text: 'Looking.' }), ev({ type: 'toolStarted', toolCallId: 't1', toolName: 'list_boards', displayName: 'List boards', arguments: {} }), ev({ type: 'toolCompleted', toolCallId: 't1', resultSummary: { boards: 2 }, durationMs: 12 }), ev({ type: 'textDelta', text: 'Two.' })],
      { shape: 'text:Looking.|tool:List boards:completed|text:Two.' },
    ],
    ['a failed tool keeps its summary', () => [ev({ type: 'toolStarted', toolCallId: 't1', toolName: 'get_card_body', displayName: 'Read card', arguments: {} }), ev({ type: 'toolFailed', toolCallId: 't1', errorSummary: 'Card not found.', durationMs: 3 })], { shape: 'tool:Read card:failed' }],
    [
      'a call id the provider names every call with reaches the latest call of it',
      () => [
        ev({ type: 'toolStarted', toolCallId: 'call_0', toolName: 'list_boards', displayName: 'List boards', arguments: {} }),
        ev({ type: 'toolCompleted', toolCallId: 'call_0', resultSummary: {}, durationMs: 1 }),
        ev({ type: 'toolStarted', toolCallId: 'call_0', toolName: 'get_card_body', displayName: 'Read card', arguments: {} }),
        ev({ type: 'toolFailed', toolCallId: 'call_0', errorSummary: 'Card not found.', durationMs: 2 }),
      ],
      { shape: 'tool:List boards:completed|tool:Read card:failed' },
    ],
    ['the end stops tools still running', () => [ev({ type: 'toolStarted', toolCallId: 't1', toolName: 'x', displayName: 'X', arguments: {} }), ev({ type: 'cancelled' })], { phase: 'cancelled', shape: 'tool:X:stopped' }],
    ['a failure keeps the provider message', () => [ev({ type: 'failed', message: 'The AI provider refused the key.' })], { phase: 'failed', failure: 'The AI provider refused the key.' }],
    ['events after the end change nothing', () => [ev({ type: 'completed' }), ev({ type: 'textDelta', text: 'late' })], { phase: 'completed', shape: '' }],
    ['another run’s events change nothing', () => [ev({ type: 'textDelta', text: 'other' }, 'run-2')], { phase: 'starting', shape: '' }],
  ])('%s', (_, events, expected) => {
    const run = play(...events());
    const shape = run.entries.map((e) => (e.kind === 'text' ? `text:${e.text}` : `tool:${e.displayName}:${e.status}`)).join('|');
    const { shape: wantedShape, ...rest } = expected;
    expect(run).toMatchObject(rest);
    if (wantedShape !== undefined) expect(shape).toBe(wantedShape);
  });

  it('drops an event whose sequence is not above the last one seen', () => {
    const first = ev({ type: 'textDelta', text: 'a' });
    const second = ev({ type: 'textDelta', text: 'b' });
    const run = play(second, first, second);
    expect(run.entries).toEqual([{ kind: 'text', text: 'b' }]);
    expect(run.lastSequence).toBe(second.sequence);
  });

  it('a pending mutation waits on its tool line until the tool completes', () => {
    const waiting = play(
      ev({ type: 'toolStarted', toolCallId: 't1', toolName: 'rename_card', displayName: 'Rename card', arguments: {} }),
      ev({ type: 'pendingMutation', toolCallId: 't1', proposal }),
    );
    expect(waitingProposals(waiting)).toEqual([proposal]);
    const done = reduceRun(waiting, ev({ type: 'toolCompleted', toolCallId: 't1', resultSummary: { applied: true }, durationMs: 40 }));
    expect(waitingProposals(done)).toEqual([]);
    expect(done.entries[0]).toMatchObject({ status: 'completed', decision: 'confirmed', durationMs: 40 });
  });

  it('a pending mutation without a started tool gets a line of its own', () => {
    const run = play(ev({ type: 'pendingMutation', toolCallId: 't9', proposal }));
    expect(run.entries).toMatchObject([{ kind: 'tool', toolCallId: 't9', toolName: 'rename_card', decision: 'waiting' }]);
  });
});
