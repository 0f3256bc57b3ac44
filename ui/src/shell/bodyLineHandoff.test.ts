import { beforeEach, describe, expect, it } from 'vitest';
import { BODY_LINE_FRESH_MS, BODY_LINE_KEY, handOverBodyLine, takeBodyLine } from './bodyLineHandoff';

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

  it('is taken back by a link without a line', () => {
    handOverBodyLine({ card: 'c', line: 3 }, 1000);
    handOverBodyLine(null, 1001);
    expect(takeBodyLine('c', 1002)).toBeNull();
  });

  it.each(['not json', '{"card":"c","line":"3","at":1}', '{"card":"c","line":3}', 'null'])('ignores a stored %s', (stored) => {
    window.localStorage.setItem(BODY_LINE_KEY, stored);
    expect(takeBodyLine('c', 2)).toBeNull();
  });
});
