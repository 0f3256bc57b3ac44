import { loadThesaurus, lookupSynonyms, setThesaurusLoader, thesaurusKey, type Thesaurus, type ThesaurusTable } from './thesaurus';

const table: ThesaurusTable = {
  happy: [{ definition: 'adj: glad', synonyms: ['glad', 'joyful'] }],
  "don't": [{ definition: 'verb: not do', synonyms: ['do not'] }],
  mp: [{ definition: 'noun: a member of parliament', synonyms: [] }],
  'well-being': [{ definition: 'noun: a contented state', synonyms: ['wellbeing'] }],
  watch: [
    { definition: 'noun: a small timepiece', synonyms: ['ticker'] },
    { definition: 'verb: look attentively', synonyms: ['observe', 'view', 'see', 'stop', 'tidy', 'look on', 'watch'] },
  ],
  swing: [
    { definition: 'noun: a seat hanging from ropes', synonyms: ['glide', 'lash'] },
    { definition: 'verb: move in a curve', synonyms: ['sway', 'curve', 'tie'] },
  ],
  see: [{ definition: 'verb: perceive by sight', synonyms: ['behold', 'watch'] }],
  saw: [{ definition: 'noun: a cutting tool', synonyms: ['blade'] }],
  glass: [{ definition: 'noun: a container', synonyms: ['drinking glass'] }],
  glas: [{ definition: 'noun: not a word', synonyms: ['nothing'] }],
  happen: [{ definition: 'verb: come to pass', synonyms: [] }],
};

const thesaurus: Thesaurus = { senses: table, exceptions: { verb: { saw: ['see'], seen: ['see'], beheld: ['behold'] } } };

describe('the thesaurus', () => {
  let loads = 0;
  beforeEach(() => {
    loads = 0;
    setThesaurusLoader(async () => {
      loads++;
      return thesaurus;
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

  it('leaves out a sense without synonyms', async () => {
    expect(await lookupSynonyms('mp3')).toEqual([]);
    expect(await lookupSynonyms('happened')).toEqual([]);
  });

  it.each([
    // A regular past: each synonym in the past where that is plain to make (a phrase on its verb);
    // "stop" (is its last letter doubled?) stays as it is, and so does "see", which has forms of its own.
    ['watched', [{ definition: 'verb: look attentively', synonyms: ['observed', 'viewed', 'see', 'stop', 'tidied', 'looked on'] }]],
    // A plural noun and a verb of the third person, both from "swing".
    [
      'swings',
      [
        { definition: 'noun: a seat hanging from ropes', synonyms: ['glides', 'lashes'] },
        { definition: 'verb: move in a curve', synonyms: ['sways', 'curves', 'ties'] },
      ],
    ],
    ['watching', [{ definition: 'verb: look attentively', synonyms: ['observing', 'viewing', 'see', 'stop', 'tidying', 'looking on'] }]],
    // An irregular form from WordNet's list: its kind is not known, so the synonyms keep their base form.
    // A word of its own comes first.
    [
      'saw',
      [
        { definition: 'noun: a cutting tool', synonyms: ['blade'] },
        { definition: 'verb: perceive by sight', synonyms: ['behold', 'watch'] },
      ],
    ],
    // "glass" is no plural of "glas".
    ['glass', [{ definition: 'noun: a container', synonyms: ['drinking glass'] }]],
  ])('finds %j under its base form', async (word, senses) => {
    expect(await lookupSynonyms(word)).toEqual(senses);
  });

  it('takes every part of speech whose ending fits, and leaves out the word itself', async () => {
    expect(await lookupSynonyms('Watches')).toEqual([
      { definition: 'noun: a small timepiece', synonyms: ['tickers'] },
      { definition: 'verb: look attentively', synonyms: ['observes', 'views', 'see', 'stops', 'tidies', 'looks on'] },
    ]);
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
      return thesaurus;
    });
    await expect(lookupSynonyms('happy')).rejects.toThrow('chunk missing');
    expect((await lookupSynonyms('happy')).length).toBe(1);
    expect(attempts).toBe(2);
  });
});
