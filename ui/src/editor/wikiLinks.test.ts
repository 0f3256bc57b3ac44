import { describe, expect, it } from 'vitest';
import type { Card } from '../native/types';
import { cardPreview, openWikiQuery, titleFromSelection, wikiOptions } from './wikiLinks';
import { placeCaretPopup } from './caretPopup';

const cards: Card[] = [
  { id: 'open', title: 'Opening', body: 'The  night\nwas long.' },
  { id: 'mina', title: 'Mina Harker', body: '' },
  { id: 'mill', title: 'The Mill', body: 'x'.repeat(90) },
  { id: 'amir', title: 'Amir', body: 'Mimics everyone.' },
];

const describeOption = (option: ReturnType<typeof wikiOptions>[number]) =>
  option.kind === 'card' ? option.card.id : option.kind === 'url' ? `url:${option.address}` : `create:${option.title}`;

describe('card-link picker options', () => {
  it.each([
    ['Mi', 'open', ['mina', 'mill', 'amir', 'create:Mi']],
    ['  mi ', 'mina', ['mill', 'amir', 'create:mi']],
    ['', 'open', ['mina', 'mill', 'amir']],
    ['   ', 'amir', ['open', 'mina', 'mill']],
    ['Zebra', 'open', ['create:Zebra']],
    ['https://example.org/a', 'open', ['url:https://example.org/a']],
    [' HTTP://Example.org ', 'open', ['url:HTTP://Example.org']],
    ['http:', 'open', ['create:http:']],
  ])('the query %j from card %s offers %j', (query, edited, expected) => {
    expect(wikiOptions(cards, edited, query).map(describeOption)).toEqual(expected);
  });

  it('previews a body on one line, cut at 80 characters, and nothing for an empty body', () => {
    expect(cardPreview('The  night\nwas long. ')).toBe('The night was long.');
    expect(cardPreview('x'.repeat(90))).toBe(`${'x'.repeat(80)}…`);
    expect(cardPreview('x'.repeat(80))).toBe('x'.repeat(80));
    expect(cardPreview(' \n ')).toBeNull();
    expect(cardPreview(undefined)).toBeNull();
  });
});

describe('the open query before the caret', () => {
  it.each([
    ['She met [[Mi', { start: 8, query: 'Mi' }],
    ['[[', { start: 0, query: '' }],
    ['[[Mina]] and [[', { start: 13, query: '' }],
    ['[[Mina]', null],
    ['[[Mi[', null],
    ['no brackets', null],
    ['one [ bracket', null],
    ['[[[x', { start: 1, query: 'x' }],
  ])('%j gives %j', (before, expected) => {
    expect(openWikiQuery(before)).toEqual(expected);
  });
});

describe('the title a selection gives a card', () => {
  it.each([
    ['  [[Mina]] ', 'Mina'],
    ['Mina|Harker', 'MinaHarker'],
    ['[[ | ]]', null],
    ['   ', null],
    [' The [[old]] mill ', 'The old mill'],
  ])('%j gives %j', (text, title) => {
    expect(titleFromSelection(text)).toBe(title);
  });
});

describe('placing a panel at the caret', () => {
  const viewport = { width: 1000, height: 800 };
  it.each([
    ['below the anchor when it fits', { top: 100, left: 200, bottom: 120 }, { width: 320, height: 200 }, { top: 124, left: 200 }],
    ['above when it does not fit below and there is more room above', { top: 700, left: 200, bottom: 720 }, { width: 320, height: 200 }, { top: 496, left: 200 }],
    ['kept inside on the right', { top: 100, left: 900, bottom: 120 }, { width: 320, height: 200 }, { top: 124, left: 672 }],
    ['kept inside on the left', { top: 100, left: -40, bottom: 120 }, { width: 320, height: 200 }, { top: 124, left: 8 }],
    ['clamped to the bottom when neither side has room', { top: 300, left: 10, bottom: 320 }, { width: 320, height: 900 }, { top: 8, left: 10 }],
  ])('%s', (_name, anchor, panel, expected) => {
    expect(placeCaretPopup(anchor, panel, viewport)).toEqual(expected);
  });
});
