import { loadThesaurus, lookupSynonyms, setThesaurusLoader, thesaurusKey, type ThesaurusTable } from './thesaurus';

const table: ThesaurusTable = {
  happy: [{ definition: 'adj: glad', synonyms: ['glad', 'joyful'] }],
  "don't": [{ definition: 'verb: not do', synonyms: ['do not'] }],
  mp: [{ definition: 'noun: a member of parliament', synonyms: [] }],
  'well-being': [{ definition: 'noun: a contented state', synonyms: ['wellbeing'] }],
};

describe('the thesaurus', () => {
  let loads = 0;
  beforeEach(() => {
    loads = 0;
    setThesaurusLoader(async () => {
      loads++;
      return table;
    });
  });
  afterAll(() => setThesaurusLoader(null));

  it.each([
    ['Happy', 'happy'],
    ["don't", "don't"],
    ['mp3', 'mp'],
    ['Well-Being!', 'well-being'],
    ['“Café”', 'caf'],
    ['42', ''],
  ])('looks %j up under %j', (word, key) => {
    expect(thesaurusKey(word)).toBe(key);
  });

  it.each([
    ['Happy', ['glad', 'joyful']],
    ['MP3', []],
    ["Don't", ['do not']],
    ['sad', []],
    ['constructor', []],
  ])('answers the senses of %j', async (word, synonyms) => {
    const senses = await lookupSynonyms(word);
    expect(senses.flatMap((sense) => sense.synonyms)).toEqual(synonyms);
  });

  it('keeps a sense without synonyms', async () => {
    expect(await lookupSynonyms('mp3')).toEqual([{ definition: 'noun: a member of parliament', synonyms: [] }]);
  });

  it('loads nothing for a word that has no key', async () => {
    expect(await lookupSynonyms('1984')).toEqual([]);
    expect(loads).toBe(0);
  });

  it('loads the table once for every call, during and after the load', async () => {
    const first = loadThesaurus();
    const second = lookupSynonyms('happy');
    await first;
    await second;
    await lookupSynonyms('sad');
    expect(loads).toBe(1);
  });

  it('tries a failed load again on the next call', async () => {
    let attempts = 0;
    setThesaurusLoader(async () => {
      attempts++;
      if (attempts === 1) throw new Error('chunk missing');
      return table;
    });
    await expect(lookupSynonyms('happy')).rejects.toThrow('chunk missing');
    expect((await lookupSynonyms('happy')).length).toBe(1);
    expect(attempts).toBe(2);
  });
});
