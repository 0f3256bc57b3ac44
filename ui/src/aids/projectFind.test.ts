import { describe, expect, it } from 'vitest';
import type { Project } from '../native/types';
import {
  fieldChoices,
  type FindForm,
  findRequest,
  focusOffset,
  indexNotReady,
  initialFindForm,
  matchCountText,
  replacedText,
  replaceRequest,
  rowRange,
} from './projectFind';

const form = (change: Partial<FindForm>): FindForm => ({ ...initialFindForm(), query: 'cat', ...change });

describe('the find request', () => {
  it.each<[string, Partial<FindForm>, object]>([
    [
      'at first: the whole project, all fields, nothing matched exactly',
      {},
      {
        query: 'cat',
        scope: { wholeProject: true, boards: [], includeOrphans: false },
        fields: { all: true, fields: [] },
        options: { caseSensitive: false, wholeWord: false },
      },
    ],
    [
      'boards and orphans ticked while the whole project is chosen are not sent',
      { boards: ['b2'], orphans: true, fields: ['body'], matchCase: true, wholeWord: true },
      {
        query: 'cat',
        scope: { wholeProject: true, boards: [], includeOrphans: false },
        fields: { all: true, fields: [] },
        options: { caseSensitive: true, wholeWord: true },
      },
    ],
    [
      'selected boards and fields in the order ticked',
      { wholeProject: false, boards: ['b2', 'b1'], orphans: true, allFields: false, fields: ['body', 'mood'] },
      {
        query: 'cat',
        scope: { wholeProject: false, boards: ['b2', 'b1'], includeOrphans: true },
        fields: { all: false, fields: ['body', 'mood'] },
        options: { caseSensitive: false, wholeWord: false },
      },
    ],
  ])('%s', (_, change, expected) => {
    expect(findRequest(form(change))).toEqual(expected);
  });

  it('replaces the first listed match, or every match', () => {
    const first = { card: 'c1', cardTitle: 'One', field: 'title', occurrence: 2, start: 9, snippet: '…' };
    expect(replaceRequest(form({}), 'dog', first)).toMatchObject({ replacement: 'dog', scopeAll: false, target: { card: 'c1', field: 'title', occurrence: 2 } });
    expect(replaceRequest(form({}), 'dog', null)).toMatchObject({ replacement: 'dog', scopeAll: true, target: null });
  });
});

describe('the fields offered', () => {
  it('offers title, body, then keys holding text on some card in code-unit order, by label or key', () => {
    const project = {
      name: 'P',
      boards: [],
      fields: [
        { key: 'mood', label: 'Mood', kind: { type: 'text' } },
        { key: 'Zeta', label: '', kind: { type: 'text' } },
      ],
      cards: [
        { id: 'a', title: '', fields: { mood: 'grim', done: true, tags: ['x'] } },
        { id: 'b', title: '', fields: { Zeta: 'z', alpha: 'a', n: 3 } },
      ],
    } as unknown as Project;
    expect(fieldChoices(project)).toEqual([
      { key: 'title', label: 'Title' },
      { key: 'body', label: 'Body' },
      { key: 'Zeta', label: 'Zeta' },
      { key: 'alpha', label: 'alpha' },
      { key: 'mood', label: 'Mood' },
    ]);
  });
});

describe('texts', () => {
  it.each([
    [1, '1 match', 'Replaced 1 occurrence.'],
    [3, '3 matches', 'Replaced 3 occurrences.'],
    [0, '0 matches', 'Replaced 0 occurrences.'],
  ])('%i', (count, matches, replaced) => {
    expect(matchCountText(count)).toBe(matches);
    expect(replacedText(count)).toBe(replaced);
  });

  it.each([
    ['INDEX_NOT_READY', true],
    ['Error: INDEX_NOT_READY', true],
    ['no project is open in this window', false],
  ])('%j says the index is not ready: %s', (message, expected) => {
    expect(indexNotReady(message)).toBe(expected);
  });
});

describe('where an opened match is selected', () => {
  it.each<[string, string, number, number | null]>([
    ['Anna and banana', 'a', 0, 0],
    ['Anna and banana', 'A', 2, 5],
    ['Anna and banana', 'a', 5, 14],
    ['Anna and banana', 'a', 9, 0],
    ['aaaa', 'aa', 1, 2],
    ['nothing here', 'cat', 0, null],
    ['', 'cat', 0, null],
  ])('in %j the occurrence of %j numbered %i starts at %s', (text, query, occurrence, start) => {
    expect(focusOffset(text, query, occurrence)).toBe(start);
  });
});

describe('the rows of a long match list that are drawn', () => {
  it.each<[string, [number, number, number, number, number], { start: number; end: number; before: number; after: number }]>([
    ['the top of a long list', [12189, 50, 0, 400, 4], { start: 0, end: 12, before: 0, after: 12177 * 50 }],
    ['the middle, widened both ways', [12189, 50, 5000, 400, 4], { start: 96, end: 112, before: 96 * 50, after: (12189 - 112) * 50 }],
    ['a position between two rows', [100, 50, 75, 100, 0], { start: 1, end: 4, before: 50, after: 96 * 50 }],
    ['the end, nothing past it', [100, 50, 4800, 400, 4], { start: 92, end: 100, before: 92 * 50, after: 0 }],
    ['a scroll past the end', [10, 50, 9000, 400, 2], { start: 10, end: 10, before: 500, after: 0 }],
    ['a short list is drawn whole', [3, 50, 0, 400, 8], { start: 0, end: 3, before: 0, after: 0 }],
    ['no rows', [0, 50, 0, 400, 8], { start: 0, end: 0, before: 0, after: 0 }],
  ])('%s', (_, [count, height, top, view, overscan], expected) => {
    expect(rowRange(count, height, top, view, overscan)).toEqual(expected);
  });
});
