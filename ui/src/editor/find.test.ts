import { describe, expect, it } from 'vitest';
import { editorWith } from './testEditors';
import { documentFindTarget, documentText, occurrences, REPLACE_ALL_LIMIT, replaceAllInText, stepMatch, noMatch } from './find';

describe('find in a card', () => {
  it('finds occurrences without case, left to right, not overlapping', () => {
    expect(occurrences('aAaa', 'aa')).toEqual([0, 2]);
    expect(occurrences('One one ONE', 'one')).toEqual([0, 4, 8]);
    expect(occurrences('text', '')).toEqual([]);
  });

  it('goes to the last match on a fresh "previous" and wraps from the last to the first', () => {
    const last = stepMatch(noMatch(), 'one', 3, -1);
    expect(last.current).toBe(2);
    expect(stepMatch(last, 'one', 3, 1).current).toBe(0);
    expect(stepMatch(last, 'other', 3, 1).current).toBe(0);
    expect(stepMatch(last, 'one', 0, 1).current).toBe(-1);
  });

  it('replaces every occurrence of the raw text at once', () => {
    expect(replaceAllInText('Cat cat CAT', 'cat', 'dog')).toEqual({ text: 'dog dog dog', count: 3 });
  });

  it('reads the document with its blocks joined by line feeds and replaces inside it', () => {
    const editor = editorWith('<p>Red <strong>fox</strong></p><p>red sky</p>');
    expect(documentText(editor.state.doc).text).toBe('Red fox\nred sky');
    const target = documentFindTarget(() => editor.view, () => {});
    const [, second] = occurrences(target.text(), 'red');
    target.replace(second, 3, 'Grey');
    expect(editor.getHTML()).toBe('<p>Red <strong>fox</strong></p><p>Grey sky</p>');
    expect(target.replaceAll('red', 'blue')).toBe(1);
    expect(target.text()).toBe('blue fox\nGrey sky');
  });

  it('stops replacing all after the limit when the replacement holds the searched text', () => {
    const editor = editorWith('<p>a</p>');
    const target = documentFindTarget(() => editor.view, () => {});
    expect(target.replaceAll('a', 'aa')).toBe(REPLACE_ALL_LIMIT);
  });
});
