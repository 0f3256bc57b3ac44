import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { answerLookup, createWordLists } from './wordLists';
import { dictionaryOver } from './dictionary';

// The files the page loads, from the same package (the tests run in the UI's folder).
const read = (name: string) => readFileSync(join(process.cwd(), 'node_modules', 'dictionary-en', name), 'utf8');

describe('the English dictionary', () => {
  it('is the en-US Hunspell list, knows the learned words while they are known, and suggests', async () => {
    const dic = read('index.dic');
    expect(dic.split('\n')[0]).toBe('49568');
    const lists = createWordLists(read('index.aff'), dic);
    const lookup = (words: string[], known: string[] | null, suggestions = false) =>
      answerLookup(lists, { id: 1, words, known, suggestions }).unknown;

    expect(lookup(['Dont', "don't", 'Hello', 'caf', 'misspeled'], null)).toEqual({ Dont: [], caf: [], misspeled: [] });
    expect(lookup(['misspeled'], null, true).misspeled).toContain('misspelled');
    expect(lookup(['zorblax', 'Zorblax'], ['zorblax'])).toEqual({});
    expect(lookup(['zorblax'], [])).toEqual({ zorblax: [] });

    // Over a channel the known words travel only when they changed.
    const sent: (string[] | null)[] = [];
    const dictionary = dictionaryOver(async (request) => {
      sent.push(request.known);
      return answerLookup(lists, request);
    });
    expect(await dictionary.lookup(['mina', 'cat'], new Set(['mina']), false)).toEqual({});
    await dictionary.lookup(['cat'], new Set(['mina']), false);
    expect(await dictionary.lookup(['mina'], new Set(), false)).toEqual({ mina: [] });
    expect(sent).toEqual([['mina'], null, []]);
  }, 60000);
});
