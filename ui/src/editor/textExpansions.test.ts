import { createElement } from 'react';
import { act, cleanup, render } from '@testing-library/react';
import { expansionQuery, filterExpansions, setWindowExpansions, useWindowExpansions } from './textExpansions';

describe('the expansion query before the caret', () => {
  it.each([
    ['Meet /cap', { start: 5, query: 'cap' }],
    ['/dra', { start: 0, query: 'dra' }],
    ['and/or', { start: 3, query: 'or' }],
    ['a/b/c', { start: 1, query: 'b/c' }],
    ['a lone /', { start: 7, query: '' }],
    ['//cap', { start: 0, query: '/cap' }],
    ['tab\t/x', { start: 4, query: 'x' }],
    ['/cap ', null],
    ['no slash here', null],
    ['', null],
    ['/one\ntwo', null],
  ])('%j gives %j', (before, expected) => {
    expect(expansionQuery(before)).toEqual(expected);
  });
});

describe('the expansions a query lists', () => {
  const list = [
    { trigger: 'cap', replacement: 'the captain' },
    { trigger: 'Capt', replacement: 'Captain Ahab' },
    { trigger: '/sig', replacement: 'Yours' },
    { trigger: 'two words', replacement: 'both' },
  ];
  it.each([
    ['', ['cap', 'Capt', '/sig', 'two words']],
    ['CA', ['cap', 'Capt']],
    ['capt', ['Capt']],
    ['capx', []],
    ['sig', []],
    ['/sig', ['/sig']],
    ['two', ['two words']],
  ])('%j lists %j', (query, triggers) => {
    expect(filterExpansions(list, query).map((e) => e.trigger)).toEqual(triggers);
  });

  it('reaches a trigger with a space only by the part before it, as a query ends at white space', () => {
    expect(expansionQuery('so /two words')).toBeNull();
    expect(filterExpansions(list, expansionQuery('so /two')!.query).map((e) => e.trigger)).toEqual(['two words']);
  });
});

describe("the window's copy of the expansions", () => {
  const sign = { trigger: 'sig', replacement: 'Yours, M.' };
  const place = { trigger: 'hb', replacement: 'the harbour' };
  it.each([
    ['an equal list keeps the copy and draws no reader again', [{ ...sign }], false],
    ['a changed expansion is taken', [{ ...sign, replacement: 'Yours ever, M.' }], true],
    ['an added expansion is taken', [{ ...sign }, { ...place }], true],
    ['the empty list is taken', [], true],
  ])('%s', (_name, next, taken) => {
    setWindowExpansions([sign]);
    const seen: (readonly unknown[])[] = [];
    function Reader() {
      seen.push(useWindowExpansions());
      return null;
    }
    render(createElement(Reader));
    const held = seen[0];
    act(() => setWindowExpansions(next));
    expect(seen.length).toBe(taken ? 2 : 1);
    expect(seen[seen.length - 1]).toEqual(taken ? next : [sign]);
    if (!taken) expect(seen[seen.length - 1]).toBe(held);
    cleanup();
    setWindowExpansions([]);
  });
});
