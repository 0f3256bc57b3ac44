import { describe, expect, it } from 'vitest';
import { bodyLineCaret } from './focusMatch';
import { bodyLineWords } from './markdownLine';

const body = ['# The harbour', '', 'The **tide** came in.', '- The tide came in.', 'Last line.'].join('\n');
// The same body as the rich editor draws it: its blocks joined by line feeds.
const drawn = ['The harbour', 'The tide came in.', 'The tide came in.', 'Last line.'].join('\n');

describe('where the caret goes for a line of a body', () => {
  it.each([
    // The words as the editor shows them, counted among the same words above.
    [3, { query: 'The tide came in.', occurrence: 0, end: false }],
    [4, { query: 'The tide came in.', occurrence: 1, end: false }],
    [1, { query: 'The harbour', occurrence: 0, end: false }],
    [40, { query: 'Last line.', occurrence: 0, end: false }],
    // An empty line is drawn as nothing: the end of the words above it.
    [2, { query: 'The harbour', occurrence: 0, end: true }],
  ])('line %s has the words %o', (line, words) => expect(bodyLineWords(body, line)).toEqual(words));

  it('is the body\'s start when no line up to it has words', () => expect(bodyLineWords('\n\nWords', 2)).toBeNull());

  const at = (start: number, length = 0, end = false) => ({ start, length, end });
  it.each([
    ['line 3 of the drawn document', null, drawn, 3, at(drawn.indexOf('The tide'), 17)],
    ['line 4, the second of the same words', null, drawn, 4, at(drawn.lastIndexOf('The tide'), 17)],
    ['an empty line: after the words above it', null, drawn, 2, at(0, 11, true)],
    ['a line past the end: its last line', null, drawn, 9, at(drawn.indexOf('Last line.'), 10)],
    ['a document not loaded yet', null, null, 3, null],
    ['a document without the words yet', null, '', 3, null],
    ['line 3 of the Markdown view', body, null, 3, at('# The harbour\n\n'.length)],
    ['a line past the end of the Markdown view', body, null, 9, at(body.lastIndexOf('Last line.'))],
  ])('%s', (_name, markdown, text, line, place) => {
    expect(bodyLineCaret({ markdown: () => markdown, documentText: () => text }, body, line)).toEqual(place);
  });

  it('is the start of a drawn body that has no words up to the line', () => {
    expect(bodyLineCaret({ markdown: () => null, documentText: () => 'Words' }, '\n\nWords', 2)).toEqual(at(0));
  });
});
