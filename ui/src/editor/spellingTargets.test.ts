import { describe, expect, it } from 'vitest';
import { bodyWordTarget, issuesOver, plainTextPlace, titleWordTarget } from './spellingTargets';
import type { Issue } from '../spelling/checks';

describe('the word of the spelling menu', () => {
  it.each([
    ['the word around the caret', 'a catt sat', 4, 4, { word: 'catt', start: 2, end: 6 }],
    ['a selected word without its spaces', 'a catt sat', 1, 7, { word: 'catt', start: 2, end: 6 }],
    ['a selection of two words gives the word at its start', 'a catt sat', 3, 10, { word: 'catt', start: 2, end: 6 }],
    ['no word at white space', 'a  b', 2, 2, null],
    ['an apostrophe belongs to the word', "don't go", 2, 2, { word: "don't", start: 0, end: 5 }],
  ])('body: %s', (_name, text, from, to, expected) => {
    expect(bodyWordTarget(text, from, to)).toEqual(expected);
  });

  it.each([
    ['the run ending at the caret', 'The Catt', 8, 8, { word: 'Catt', start: 4, end: 8 }],
    ['nothing before the caret', 'The Catt', 4, 4, null],
    ['a selection of one word', 'The Catt', 3, 8, { word: 'Catt', start: 4, end: 8 }],
    ['a selection of two words', 'The Catt', 0, 8, null],
  ])('title: %s', (_name, title, from, to, expected) => {
    expect(titleWordTarget(title, from, to)).toEqual(expected);
  });

  it('finds the shown issues over a word', () => {
    const issue = (start: number, length: number) => ({ start, length }) as Issue;
    expect(issuesOver([issue(0, 3), issue(4, 4), issue(8, 2)], 4, 8)).toEqual([issue(4, 4)]);
    expect(issuesOver([issue(4, 4)], 5, 5)).toEqual([issue(4, 4)]);
  });
});

describe('an issue of the Markdown body in the editor text', () => {
  it.each([
    ['the same occurrence past Markdown marks', '**Catt** and catt', 13, 'catt', 'Catt and catt', 9],
    ['not inside a longer word', 'cats cat', 5, 'cat', 'cats cat', 5],
    ['a link shown by its label', 'See [[Anna]] zzqx', 13, 'zzqx', 'See Anna zzqx', 9],
  ])('%s', (_name, markdown, start, word, plain, expected) => {
    expect(plainTextPlace(markdown, plain, { start, length: word.length, word })).toEqual({ start: expected, length: word.length });
  });
});
