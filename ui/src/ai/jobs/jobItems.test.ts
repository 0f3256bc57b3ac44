import { describe, expect, it } from 'vitest';
import type { StoredConversation } from '../../native/conversation';
import { isJsonObject, latestJobItem, progressCheck, readJobItem, writeJobItem } from './jobItems';

const anyObject = (payload: Record<string, unknown>) => payload;
const TAG = 'norvi-generate-outline-progress';

describe('job items', () => {
  it('writes the Markdown, a blank line and the tagged block of one line of JSON', () => {
    expect(writeJobItem('Working…\n- line  \n\n', TAG, { status: 'running', lines: ['a'] })).toBe(
      'Working…\n- line\n\n```norvi-generate-outline-progress\n{"status":"running","lines":["a"]}\n```\n',
    );
  });

  it('reads back what it wrote', () => {
    const content = writeJobItem('Text **bold**', TAG, { n: 1, nested: { x: [1, 2] } });
    expect(readJobItem(content, TAG, anyObject)).toEqual({ markdown: 'Text **bold**', payload: { n: 1, nested: { x: [1, 2] } } });
  });

  it.each([
    ['a tag in capitals', 'Intro\n\n```NORVI-GENERATE-OUTLINE-PROGRESS\n{"a":1}\n```\n', { a: 1 }],
    ['white space after the tag', 'Intro\n\n```norvi-generate-outline-progress   \n  {"a":2}  \n```', { a: 2 }],
    ['the first block of the tag wins', '```norvi-generate-outline-progress\n{"a":3}\n```\n```norvi-generate-outline-progress\n{"a":4}\n```', { a: 3 }],
    ['a block of another tag first', '```json\n{"b":1}\n```\n```norvi-generate-outline-progress\n{"a":5}\n```', { a: 5 }],
  ])('reads %s', (_name, content, payload) => {
    expect(readJobItem(content, TAG, anyObject)?.payload).toEqual(payload);
  });

  it.each([
    ['a block that is no JSON', '```norvi-generate-outline-progress\n{not json}\n```'],
    ['a JSON array', '```norvi-generate-outline-progress\n[1,2]\n```'],
    ['a JSON text', '```norvi-generate-outline-progress\n"x"\n```'],
    ['a longer tag', '```norvi-generate-outline-progress-x\n{"a":1}\n```'],
    ['another tag', '```norvi-generate-outline-preview\n{"a":1}\n```'],
    ['no block', 'Just a message about norvi-generate-outline-progress.'],
  ])('reads %s as an ordinary message', (_name, content) => {
    expect(readJobItem(content, TAG, anyObject)).toBeNull();
  });

  it('a payload the kind refuses makes an ordinary message', () => {
    const content = writeJobItem('x', TAG, { status: 'odd', lines: [] });
    expect(readJobItem(content, TAG, progressCheck(() => null))).toBeNull();
  });

  it('takes the latest assistant message of the tag, passing over ordinary ones and the author’s', () => {
    const message = (id: string, role: string, content: string) => ({ kind: 'message' as const, id, role, content, createdAt: 't' });
    const conversation = {
      items: [
        message('m1', 'assistant', writeJobItem('first', TAG, { n: 1 })),
        message('m2', 'assistant', writeJobItem('second', TAG, { n: 2 })),
        message('m3', 'assistant', '```norvi-generate-outline-progress\nbroken\n```'),
        message('m4', 'user', writeJobItem('pasted', TAG, { n: 4 })),
      ],
    } as unknown as StoredConversation;
    expect(latestJobItem(conversation, TAG, anyObject)).toEqual({ markdown: 'second', payload: { n: 2 }, messageId: 'm2' });
    expect(latestJobItem(null, TAG, anyObject)).toBeNull();
  });

  it('reads progress payloads: status, lines as text, error, and a request only when it passes', () => {
    const check = progressCheck((value) => (isJsonObject(value) && value.ok === true ? { ok: true } : null));
    expect(check({ status: 'failed', lines: ['a', 2, null], error: 'E', request: { ok: true } })).toEqual({
      status: 'failed', lines: ['a', '2', ''], error: 'E', request: { ok: true },
    });
    expect(check({ status: 'stopped', lines: [], request: { ok: false } })).toEqual({ status: 'stopped', lines: [] });
    expect(check({ status: 'running', lines: 'a' })).toBeNull();
    expect(check({ status: 'done', lines: [] })).toBeNull();
  });
});
