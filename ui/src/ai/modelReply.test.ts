import { describe, expect, it } from 'vitest';
import { completeWithOneRetry, parseModelJson, parseProposalReply } from './modelReply';

describe('a model reply read as JSON', () => {
  it.each<[string, string, unknown]>([
    ['prose around a fenced json block', 'Here it is:\n```JSON\n{"a": 1}\n```\nHope it helps.', { a: 1 }],
    ['an untagged fence', '```\n[1, 2]\n```', [1, 2]],
    ['prose before and after a bare object', 'Sure! {"a": {"b": "}"}} done', { a: { b: '}' } }],
    ['a trailing comma before a closing bracket', '{"cards": [{"title": "A"},]}', { cards: [{ title: 'A' }] }],
    ['a trailing comma before a closing brace', '{"a": 1 ,\n}', { a: 1 }],
    ['raw line breaks and tabs inside strings', '{"body": "line one\nline two\tend"}', { body: 'line one\nline two\tend' }],
    ['another raw control character', '{"a": "x\u0001y"}', { a: 'x\u0001y' }],
    ['an unescaped quote inside a string', '{"title": "The "Old" Mill"}', { title: 'The "Old" Mill' }],
    ['a missing comma between objects', '[{"a": 1} {"b": 2}]', [{ a: 1 }, { b: 2 }]],
    ['a missing comma after a string followed by a key', '{"a": "x" "b": "y"}', { a: 'x', b: 'y' }],
    ['cut off inside a string value', '{"cards": [{"title": "Mara", "bodyMarkdown": "She keeps the lig', { cards: [{ title: 'Mara', bodyMarkdown: 'She keeps the lig' }] }],
    ['cut off after a member name and its colon', '{"cards": [{"title": "Mara", "column": ', { cards: [{ title: 'Mara' }] }],
    ['cut off after a comma with white space', '{"a": [1, 2,   ', { a: [1, 2] }],
  ])('%s', (_label, reply, expected) => {
    expect(parseModelJson(reply)).toEqual(expected);
  });

  it('fails with the parser message when nothing parses', () => {
    expect(() => parseModelJson('no json at all')).toThrow(/./);
    expect(() => parseModelJson('')).toThrow(/./);
  });
});

const request = { targetBoardId: 'b1', templateId: 'characters', sourceBoardIds: ['s1'] };

describe('a reply read as a board proposal', () => {
  it('reads cards in both spellings, converting values to text and skipping untitled entries', () => {
    const reply = JSON.stringify({
      cards: [
        { title: '  Mara ', column: ' Main ', fieldValues: { role: 'Keeper', age: 3, note: null, list: ['a', 'b'] }, bodyMarkdown: ' ## Description\n- tall ', gaps: ['Goal'] },
        { title: 'Ivo', field_values: { role: 'Pilot' }, body_markdown: '   ' },
        { title: '   ' },
        'stray',
      ],
      gap_summary: ['Mara: age', '', 'Ivo: home'],
      extra: true,
    });
    expect(parseProposalReply(reply, { ...request, harvestExplicitTodos: false })).toEqual({
      ...request,
      harvestExplicitTodos: false,
      cards: [
        { title: 'Mara', column: 'Main', fieldValues: { role: 'Keeper', age: '3', note: 'null', list: 'a,b' }, bodyMarkdown: '## Description\n- tall', gaps: ['Goal'] },
        { title: 'Ivo', column: '', fieldValues: { role: 'Pilot' }, gaps: [] },
      ],
      gapSummary: ['Mara: age', 'Ivo: home'],
    });
  });

  it.each<[string, string, number | 'fails']>([
    ['a number', '3', 0],
    ['a list', '[1, 2]', 0],
    ['an object without cards', '{"gapSummary": "not a list"}', 0],
    ['null', 'null', 'fails'],
    ['cards that are not a list', '{"cards": {"title": "A"}}', 'fails'],
  ])('a reply of %s', (_label, reply, cards) => {
    if (cards === 'fails') expect(() => parseProposalReply(reply, request)).toThrow();
    else expect(parseProposalReply(reply, request).cards).toHaveLength(cards);
  });
});

describe('a request with one retry', () => {
  const reader = (reply: string) => parseProposalReply(reply, request);

  it('asks once more with the reading failure and reads the second reply', async () => {
    const sent: string[] = [];
    const replies = ['nothing readable', '{"cards": [{"title": "A"}]}'];
    let notices = 0;
    const result = await completeWithOneRetry(async (doc) => (sent.push(doc), replies.shift()!), 'DOC', reader, () => void (notices += 1));
    expect(result.cards.map((c) => c.title)).toEqual(['A']);
    expect(notices).toBe(1);
    expect(sent[1]).toMatch(/^DOC\n\n## Retry after parse error\nThe previous JSON failed validation:\n.+\n\nFix the response\. Respond with JSON only\.$/);
  });

  it('ends with the parser message when the second reply does not read either', async () => {
    await expect(completeWithOneRetry(async () => 'still prose', 'DOC', reader)).rejects.toThrow(/./);
  });

  it('does not retry a failing request', async () => {
    let calls = 0;
    const send = async () => {
      calls += 1;
      throw new Error('No AI provider is configured.');
    };
    await expect(completeWithOneRetry(send, 'DOC', reader)).rejects.toThrow('No AI provider is configured.');
    expect(calls).toBe(1);
  });

  it('fails with "cancelled" once the liveness test fails', async () => {
    let alive = true;
    const send = async () => ((alive = false), 'prose');
    await expect(completeWithOneRetry(send, 'DOC', reader, undefined, () => alive)).rejects.toThrow('cancelled');
  });
});
