import { describe, expect, it } from 'vitest';
import {
  commentTypeOptions,
  type InlineComment,
  listedComments,
  openCommentBracket,
  openTypedComment,
  placeAnchor,
  reanchor,
  stepComment,
} from './comments';
import { commentMarkRanges, plainTextIndex } from './commentMarks';
import { cardLinksOf, externalLinksOf } from './references';
import { editorWith } from './testEditors';

const comment = (id: string, excerpt: string, start: number, extra: Partial<InlineComment> = {}): InlineComment => ({
  id,
  cardId: 'c1',
  tag: 'note',
  body: '',
  resolved: false,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  resolvedAt: null,
  anchor: { excerpt, start, end: start + excerpt.length },
  ...extra,
});

describe('placing an anchor in another text', () => {
  const cases: [string, string, string, string, number, number | null][] = [
    ['gone from the new text', 'a cat', 'a dog', 'cat', 2, null],
    ['the only occurrence', 'plain cat', '**plain** cat', 'cat', 6, 10],
    ['still at the old start', 'cat cat', 'cat cat', 'cat', 4, 4],
    ['the same ordinal: the second of two', 'a cat, a cat', '_a_ cat, _a_ cat', 'cat', 9, 13],
    ['the same ordinal: the first of two', 'a cat, a cat', '_a_ cat, _a_ cat', 'cat', 2, 4],
    ['more in the old text than the new: nearest', 'cat cat cat', '# cat\n\ncat', 'cat', 8, 7],
    ['not in the old text: nearest the old start', 'nothing here', 'cat and cat', 'cat', 7, 8],
    ['a tie goes to the earlier', 'x', 'cat...cat', 'cat', 3, 0],
  ];
  it.each(cases)('%s', (_name, oldText, newText, excerpt, oldStart, expected) => {
    expect(placeAnchor(oldText, newText, excerpt, oldStart)).toBe(expected);
  });
});

describe('finding an anchor again', () => {
  const cases: [string, string, [string, number, number], { start: number; end: number } | null][] = [
    ['in place even where it occurs twice', 'ab ab', ['ab', 3, 5], { start: 3, end: 5 }],
    ['overlapping occurrences, the one nearest the old start', 'aaaa', ['aa', 1, 4], { start: 1, end: 3 }],
    ['moved by an edit before it', 'new text, then word', ['word', 2, 6], { start: 15, end: 19 }],
    ['an empty excerpt', 'text', ['', 0, 0], null],
    ['deleted from the text', 'text', ['gone', 0, 4], null],
    ['UTF-16 offsets past a character above U+FFFF', '\u{1F600}ab', ['ab', 2, 4], { start: 2, end: 4 }],
  ];
  it.each(cases)('%s', (_name, text, [excerpt, start, end], expected) => {
    expect(reanchor(text, { excerpt, start, end })).toEqual(expected);
  });
});

describe('a typed comment', () => {
  const cases: [string, ReturnType<typeof openTypedComment>][] = [
    ['Call [todo: the bank', { start: 5, tag: 'todo', body: 'the bank' }],
    ['[Note : fix this ', { start: 0, tag: 'note', body: 'fix this' }],
    ['[IDEA:', { start: 0, tag: 'idea', body: '' }],
    ['[todo: a] and more', null],
    ['[other: thing', null],
    ['[todo without a colon', null],
  ];
  it.each(cases)('%j', (before, expected) => {
    expect(openTypedComment(before)).toEqual(expected);
  });
});

describe('the listed comments', () => {
  const body = 'one two three';
  const all = [
    comment('late', 'three', 8),
    comment('resolved', 'two', 4, { resolved: true }),
    comment('orphan', 'four', 0),
    comment('first', 'one', 0, { createdAt: '2026-01-02T00:00:00.000Z' }),
    comment('first-older', 'one', 0),
  ];
  it('leave out resolved and orphaned comments unless asked, sorted by start then creation', () => {
    expect(listedComments(all, () => body, false).map((c) => c.id)).toEqual(['first-older', 'first', 'late']);
    expect(listedComments(all, () => body, true).map((c) => c.id)).toEqual(['orphan', 'first-older', 'first', 'resolved', 'late']);
  });
  it('step through with wrapping', () => {
    const list = listedComments(all, () => body, false);
    const ids = (selected: string | null, step: 1 | -1) => stepComment(list, selected, step)?.id;
    expect([ids(null, 1), ids(null, -1), ids('late', 1), ids('first-older', -1), ids('first', 1)]).toEqual([
      'first-older',
      'late',
      'first-older',
      'late',
      'late',
    ]);
    expect(stepComment([], null, 1)).toBeNull();
  });
});

describe('comment marks in the editor', () => {
  it('map plain-text offsets to document positions and back across blocks and breaks', () => {
    const editor = editorWith('<p>Hello <strong>bold</strong></p><ul><li><p>item</p></li></ul><p>a<br>b</p>');
    const index = plainTextIndex(editor.state.doc);
    const { doc } = editor.state;
    expect(index.text).toBe(doc.textBetween(0, doc.content.size, '\n', '\n'));
    for (const word of ['bold', 'item', 'b']) {
      const at = index.text.lastIndexOf(word);
      expect(doc.textBetween(index.posAt(at), index.posAt(at + word.length))).toBe(word);
      expect(index.offsetAt(index.posAt(at))).toBe(at);
    }
  });

  it('cover the excerpt placed from the Markdown body, skipping resolved and vanished ones', () => {
    const editor = editorWith('<p>The <strong>old</strong> house.</p><p>The old barn and the old house.</p>');
    const body = 'The **old** house.\n\nThe old barn and the old house.';
    const marks = commentMarkRanges(
      editor.state.doc,
      body,
      [comment('second', 'old', body.lastIndexOf('old')), comment('done', 'barn', 28, { resolved: true }), comment('gone', 'shed', 3)],
      false,
    );
    expect(marks).toHaveLength(1);
    const { from, to } = marks[0];
    expect(editor.state.doc.textBetween(from, to)).toBe('old');
    expect(editor.state.doc.textBetween(0, from, '\n', '\n')).toBe('The old house.\nThe old barn and the ');
    const withResolved = commentMarkRanges(editor.state.doc, body, [comment('done', 'barn', 28, { resolved: true })], true);
    expect(withResolved.map((m) => editor.state.doc.textBetween(m.from, m.to))).toEqual(['barn']);
  });
});

describe('links of a body', () => {
  it('list card links once per target and web links once per address, leaving out images', () => {
    const body = 'See [[Anna|her]] and [[ Anna ]], [[ ]], [[Bob]]. [Site](https://a.example/x) ![pic](https://a.example/p.png) [](HTTP://b.example) [again](https://a.example/x)';
    expect(cardLinksOf(body)).toEqual([
      { target: 'Anna', label: 'her' },
      { target: 'Bob', label: null },
    ]);
    expect(externalLinksOf(body)).toEqual([
      { text: 'Site', address: 'https://a.example/x' },
      { text: 'HTTP://b.example', address: 'HTTP://b.example' },
    ]);
  });
});

describe('the comment type picker', () => {
  it.each([
    ['Text [', { start: 5, query: '' }],
    ['Text [to', { start: 5, query: 'to' }],
    ['Text [todo:', null],
    ['Text [done] and', null],
    ['Meet [[Mi[', null],
    ['[[Mina]] and [', { start: 13, query: '' }],
    ['no bracket', null],
  ])('%j has the open bracket %j', (before, expected) => {
    expect(openCommentBracket(before)).toEqual(expected);
  });

  it.each([
    ['', ['todo', 'idea', 'note', 'link']],
    ['  T ', ['todo']],
    ['i', ['idea', 'link']],
    ['li', ['link']],
    ['-', ['link']],
    ['n', ['note', 'link']],
    ['x', []],
  ])('the query %j offers %j', (query, expected) => {
    expect(commentTypeOptions(query).map((option) => (option.kind === 'tag' ? option.tag : 'link'))).toEqual(expected);
  });
});
