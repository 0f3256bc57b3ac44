import { describe, expect, it } from 'vitest';
import { EPOCH_TIMESTAMP, conversationKind, conversationTypeLabel, normalizeStoredConversation, readConversationSummaries, readChronologyReports } from './conversation';

const message = { id: 'm1', role: 'user', content: 'Hi', createdAt: '2026-01-12T09:05:03.042Z' };

describe('normalizeStoredConversation', () => {
  it.each<[string, unknown, Record<string, unknown>]>([
    ['a version-1 message list becomes message items', { id: 'c1', title: 'T', type: 'chat', updatedAt: 'u', messages: [message] }, { schemaVersion: 4, items: [{ kind: 'message', ...message }] }],
    ['version 1 ignores items', { id: 'c1', messages: [], items: [{ kind: 'message', ...message }] }, { items: [] }],
    ['version 4 ignores messages', { schemaVersion: 4, id: 'c1', items: [{ kind: 'message', ...message }], messages: [] }, { items: [{ kind: 'message', id: 'm1' }] }],
    ['title, type and time are filled in', { schemaVersion: 4, id: 'c1' }, { title: 'New chat', type: 'chat', updatedAt: EPOCH_TIMESTAMP, items: [] }],
    ['an empty title is "New chat"', { schemaVersion: 4, id: 'c1', title: '' }, { title: 'New chat' }],
    ['a blank timeline board drops the context', { schemaVersion: 4, id: 'c1', context: { kind: 'timeline', boardId: '  ' } }, { context: undefined }],
    ['another kind of context is dropped', { schemaVersion: 4, id: 'c1', context: { kind: 'chat', boardId: 'b1' } }, { context: undefined }],
    ['a timeline context keeps its board as stored', { schemaVersion: 4, id: 'c1', context: { kind: 'timeline', boardId: ' b1 ' } }, { context: { kind: 'timeline', boardId: ' b1 ' } }],
    ['an empty summary counts as none', { schemaVersion: 4, id: 'c1', modelContextSummary: '', modelContextSummaryThroughItemId: 'm1' }, { modelContextSummary: undefined, modelContextSummaryThroughItemId: 'm1' }],
    ['not an object gives an empty chat', 'garbage', { id: '', title: 'New chat', items: [] }],
  ])('%s', (_, json, expected) => {
    const read = normalizeStoredConversation(json);
    // A key expected as undefined must be absent, as the next write would leave it out.
    const absent = Object.keys(expected).filter((key) => expected[key] === undefined);
    const present = Object.fromEntries(Object.entries(expected).filter(([, value]) => value !== undefined));
    expect(read).toMatchObject(present);
    for (const key of absent) expect(read).not.toHaveProperty(key);
  });

  it('reads tool calls with their optional parts and leaves out unreadable items', () => {
    const read = normalizeStoredConversation({
      schemaVersion: 4,
      id: 'c1',
      items: [
        { kind: 'toolCall', id: 't1', runId: 'r', toolName: 'list_boards', displayName: 'List boards', status: 'completed', arguments: {}, startedAt: 's', durationMs: 5, resultSummary: null },
        { kind: 'note', id: 'x' },
        { kind: 'message', id: 'm2' },
        42,
      ],
    });
    expect(read.items).toEqual([
      { kind: 'toolCall', id: 't1', runId: 'r', toolName: 'list_boards', displayName: 'List boards', status: 'completed', arguments: {}, startedAt: 's', durationMs: 5 },
    ]);
  });

  it('keeps the attachments of a message only when there are some', () => {
    const read = normalizeStoredConversation({ schemaVersion: 4, id: 'c', items: [{ kind: 'message', ...message, attachments: [] }, { kind: 'message', ...message, id: 'm2', attachments: [{ kind: 'timelineIssueReport', boardId: 'b', issues: [] }] }] });
    expect(read.items[0]).not.toHaveProperty('attachments');
    expect(read.items[1]).toHaveProperty('attachments', [{ kind: 'timelineIssueReport', boardId: 'b', issues: [] }]);
  });
});

describe('conversation types', () => {
  it.each([
    ['chat', 'chat', null],
    ['timeline', 'timeline', 'Timeline'],
    ['generate_board', 'generate_board', 'Generate board'],
    ['brainstorm', 'chat', null],
  ])('%s counts as %s, labelled %s', (type, kind, label) => {
    expect(conversationKind(type)).toBe(kind);
    expect(conversationTypeLabel(type)).toBe(label);
  });

  it('reads the list and leaves out entries without an id', () => {
    expect(readConversationSummaries([{ id: 'a', title: 'A', type: 'chat', updatedAt: 'u' }, { title: 'no id' }, null])).toEqual([{ id: 'a', title: 'A', type: 'chat', updatedAt: 'u' }]);
  });
});

describe('the chronology reports of a stored message', () => {
  const issue = { message: 'Arrival comes after Departure.', cardIds: ['a', 7, 'd', null] };
  it.each([
    ['a report with its issues', [{ kind: 'timelineIssueReport', boardId: 'b', issues: [issue] }], [{ kind: 'timelineIssueReport', boardId: 'b', issues: [{ message: issue.message, cardIds: ['a', 'd'] }] }]],
    ['an issue without a text message', [{ kind: 'timelineIssueReport', boardId: 'b', issues: [{ message: 3, cardIds: [] }, { cardIds: ['a'] }, 'x'] }], [{ kind: 'timelineIssueReport', boardId: 'b', issues: [] }]],
    ['an issue without card ids', [{ kind: 'timelineIssueReport', boardId: 'b', issues: [{ message: 'm' }] }], [{ kind: 'timelineIssueReport', boardId: 'b', issues: [{ message: 'm', cardIds: [] }] }]],
    ['another kind', [{ kind: 'image', boardId: 'b', issues: [] }], []],
    ['an empty board id', [{ kind: 'timelineIssueReport', boardId: '', issues: [] }], []],
    ['no issues list', [{ kind: 'timelineIssueReport', boardId: 'b' }, { kind: 'timelineIssueReport', boardId: 'b', issues: {} }], []],
    ['no list at all', { kind: 'timelineIssueReport', boardId: 'b', issues: [] }, []],
  ])('%s', (_name, attachments, kept) => {
    expect(readChronologyReports(attachments)).toEqual(kept);
  });
});
