import { beforeEach, describe, expect, it } from 'vitest';
import { BODY_LINE_FRESH_MS, BODY_LINE_KEY, bodyLineMatch, handOverBodyLine, takeBodyLine } from './bodyLineHandoff';
import { bodyLineFocusOf } from './useLinkOpening';

const body = ['# The harbour', '', 'The **tide** came in.', '- The tide came in.', 'Last line.'].join('\n');

describe('the line a card link names', () => {
  it.each([
    [null, null],
    [0, null],
    [-2, null],
    [Number.NaN, null],
    [3, { card: 'c', line: 3, stale: false }],
    [3.7, { card: 'c', line: 3, stale: false }],
    // Past the end: the last line, stale.
    [9, { card: 'c', line: 5, stale: true }],
  ])('line %s gives %o', (line, focus) => expect(bodyLineFocusOf('c', body, line)).toEqual(focus));

  it.each([
    // The words as the editor shows them, counted among the same words above.
    [3, { card: 'c', field: 'body', query: 'The tide came in.', occurrence: 0 }],
    [4, { card: 'c', field: 'body', query: 'The tide came in.', occurrence: 1 }],
    [1, { card: 'c', field: 'body', query: 'The harbour', occurrence: 0 }],
    [40, { card: 'c', field: 'body', query: 'Last line.', occurrence: 0 }],
    // An empty line has nothing to select.
    [2, null],
  ])('line %s of the body selects %o', (line, match) => expect(bodyLineMatch('c', body, line)).toEqual(match));
});

describe('the line handed to a card window', () => {
  beforeEach(() => window.localStorage.clear());

  it('is taken once, by the window of that card, while it is fresh', () => {
    handOverBodyLine({ card: 'c', line: 3 }, 1000);
    expect(takeBodyLine('other', 1001)).toBeNull();
    expect(takeBodyLine('c', 1001)).toEqual({ card: 'c', line: 3 });
    expect(takeBodyLine('c', 1002)).toBeNull();
    handOverBodyLine({ card: 'c', line: 3 }, 1000);
    expect(takeBodyLine('c', 1000 + BODY_LINE_FRESH_MS)).toBeNull();
  });

  it.each(['not json', '{"card":"c","line":"3","at":1}', '{"card":"c","line":3}', 'null'])('ignores a stored %s', (stored) => {
    window.localStorage.setItem(BODY_LINE_KEY, stored);
    expect(takeBodyLine('c', 2)).toBeNull();
  });
});
