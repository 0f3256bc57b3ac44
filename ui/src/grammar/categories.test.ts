import { describe, expect, it } from 'vitest';
import {
  codePointSpansToUtf16,
  completeGrammarState,
  effectiveCategories,
  filterGrammarSpans,
  flattenGrammarSpans,
  GRAMMAR_CATEGORIES,
  type GrammarSpan,
  isStoryBoard,
} from './categories';

const span = (start: number, end: number, category: GrammarSpan['category']): GrammarSpan => ({ start, end, category });

describe('grammar highlighting categories', () => {
  it('has the 26 categories, all on but dialogue unless the state says otherwise', () => {
    expect(GRAMMAR_CATEGORIES).toHaveLength(26);
    const defaults = effectiveCategories(completeGrammarState(null));
    expect(Object.entries(defaults).filter(([, on]) => !on).map(([id]) => id)).toEqual(['dialogue']);
    const chosen = effectiveCategories({ enabled: true, categories: { dialogue: true, nouns: false, verbs: 'no' } });
    expect([chosen.dialogue, chosen.nouns, chosen.verbs]).toEqual([true, false, true]);
  });

  it('reads a damaged state as off with no categories', () => {
    expect(completeGrammarState({ enabled: 'yes', categories: [] })).toEqual({ enabled: false, categories: {} });
  });

  it('keeps only spans with finite offsets, a positive length and a known category', () => {
    const answer = [
      { start: 0, end: 3, category: 'nouns' },
      { start: 3, end: 3, category: 'nouns' },
      { start: 5, end: Infinity, category: 'nouns' },
      { start: '1', end: 4, category: 'verbs' },
      { start: 1, end: 4, category: 'gerunds' },
      null,
    ];
    expect(filterGrammarSpans(answer)).toEqual([span(0, 3, 'nouns')]);
    expect(filterGrammarSpans({ spans: [] })).toEqual([]);
  });
});

describe('flattening spans to one category per character', () => {
  it('lets a noun win over its noun phrase and the phrase over the subject around it', () => {
    // "The old dog barked": subject and noun phrase cover "The old dog", the noun is "dog".
    const spans = [span(0, 18, 'predicate'), span(0, 11, 'subject'), span(4, 11, 'nounPhrases'), span(8, 11, 'nouns'), span(4, 7, 'adjectives')];
    expect(flattenGrammarSpans(spans)).toEqual([
      span(0, 4, 'subject'),
      span(4, 7, 'adjectives'),
      span(7, 8, 'nounPhrases'),
      span(8, 11, 'nouns'),
      span(11, 18, 'predicate'),
    ]);
  });

  it('joins touching spans of one category and leaves gaps empty', () => {
    expect(flattenGrammarSpans([span(0, 3, 'verbs'), span(3, 5, 'verbs'), span(7, 9, 'verbs')])).toEqual([span(0, 5, 'verbs'), span(7, 9, 'verbs')]);
  });

  it('gives equal priorities to the earlier span, then to the longer one', () => {
    expect(flattenGrammarSpans([span(2, 6, 'adverbs'), span(0, 4, 'adjectives')])).toEqual([span(0, 4, 'adjectives'), span(4, 6, 'adverbs')]);
    expect(flattenGrammarSpans([span(0, 2, 'adverbs'), span(0, 5, 'adjectives')])).toEqual([span(0, 5, 'adjectives')]);
  });

  it('is empty without spans', () => {
    expect(flattenGrammarSpans([])).toEqual([]);
  });
});

describe('offsets in the editor text', () => {
  it.each([
    ['text within the basic plane', 'naïve cat', span(6, 9, 'nouns'), span(6, 9, 'nouns')],
    ['a character beyond U+FFFF counts two units', '😀 cat sat', span(2, 5, 'nouns'), span(3, 6, 'nouns')],
    ['two such characters before the span', '😀😀 dog', span(3, 6, 'nouns'), span(5, 8, 'nouns')],
  ])('%s', (_name, text, given, expected) => {
    expect(codePointSpansToUtf16(text, [given])).toEqual([expected]);
  });
});

describe('Story cards', () => {
  it.each([
    [{ role: 'story', name: 'Draft' }, true],
    [{ role: 'notes', name: 'Story' }, false],
    [{ name: '  STORY ' }, true],
    [{ name: 'Tasks' }, false],
    [null, false],
  ])('a card on %j highlights: %s', (board, expected) => {
    expect(isStoryBoard(board)).toBe(expected);
  });
});
