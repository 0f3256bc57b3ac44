import { describe, expect, it } from 'vitest';
import { anythingBefore } from './BodyEditor';
import { editorWith } from './testEditors';

describe('what stands before the caret for a split', () => {
  // [body, caret position, whether the first half would hold anything]
  it.each([
    ['<p>Hello</p>', 1, false],
    ['<p>Hello</p>', 2, true],
    ['<p></p><p>Next</p>', 1, false],
    ['<p></p><p>Next</p>', 3, true],
    ['<p><img src="a.png">Text</p>', 2, true],
    ['<ul><li><p>Item</p></li></ul>', 3, false],
    ['<ul><li><p>Item</p></li></ul>', 4, true],
    ['<blockquote><p></p></blockquote><p>After</p>', 5, true],
  ])('%s at %i: %s', (html, at, expected) => {
    const { doc } = editorWith(html).state;
    expect(anythingBefore(doc, at)).toBe(expected);
    // The same as the text up to the caret, with blocks and leaves each written as a line feed.
    expect(doc.textBetween(0, at, '\n', '\n') !== '').toBe(expected);
  });
});
