import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildExceptions, buildThesaurus } from './thesaurus';

const fixture = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'wordnet');

describe('the thesaurus made from a WordNet database', () => {
  const table = buildThesaurus(fixture);

  it('lists a headword\'s senses in the index\'s order, each with its part of speech and gloss', () => {
    expect(table.happy).toEqual([
      // Alone in its synset, the adjective takes the words of the satellites similar to it.
      { definition: 'adj: enjoying or showing joy', synonyms: ['blissful', 'blessed'] },
      { definition: 'adj: marked by good fortune', synonyms: ['felicitous'] },
      { definition: 'adj: well expressed', synonyms: ['well-chosen'] },
    ]);
  });

  it('keeps a sense that has no other word, and the case of the synonyms', () => {
    expect(table.unhappy).toEqual([{ definition: 'adj: experiencing sorrow', synonyms: [] }]);
    expect(table.joy).toEqual([{ definition: 'noun: the emotion of great happiness', synonyms: ['Joyousness'] }]);
  });

  it('writes phrases with spaces and leaves the headword out of its own synonyms', () => {
    expect(table['new york']).toEqual([{ definition: 'noun: a city', synonyms: [] }]);
  });

  it('has no entry for a word the database does not hold', () => {
    expect(Object.prototype.hasOwnProperty.call(table, 'sad')).toBe(false);
  });
});

describe('the irregular forms made from a WordNet database', () => {
  const exceptions = buildExceptions(fixture);

  it('keeps each list under its part of speech, each form with its base forms', () => {
    expect(exceptions.verb.swung).toEqual(['swing']);
    expect(exceptions.noun.mice).toEqual(['mouse']);
    expect(exceptions.adj.better).toEqual(['good', 'well']);
  });

  it('has an empty list for a part whose file is not there', () => {
    expect(Object.keys(exceptions.adv)).toEqual([]);
  });
});
