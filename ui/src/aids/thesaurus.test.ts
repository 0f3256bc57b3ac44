import { baseForms, loadThesaurus, lookupSynonyms, setThesaurusLoader, thesaurusKey, type Thesaurus, type ThesaurusTable } from './thesaurus';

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
  goose: [{ definition: 'noun: a silly person', synonyms: ['fool', 'mouse', 'goofball', 'goose'] }],
  run: [{ definition: 'verb: move fast', synonyms: ['race', 'die', 'tie', 'stop', 'see', 'scat', 'go', 'be'] }],
  good: [{ definition: 'adj: of merit', synonyms: ['fine', 'nice'] }],
  try: [
    { definition: 'noun: an attempt', synonyms: ['effort', 'assay', 'try'] },
    { definition: 'verb: make an attempt', synonyms: ['seek', 'essay', 'have a go'] },
  ],
  saw: [{ definition: 'noun: a cutting tool', synonyms: ['blade'] }],
  glass: [{ definition: 'noun: a container', synonyms: ['drinking glass'] }],
  glas: [{ definition: 'noun: not a word', synonyms: ['nothing'] }],
  happen: [{ definition: 'verb: come to pass', synonyms: [] }],
};

const thesaurus: Thesaurus = {
  senses: table,
  exceptions: {
    noun: { geese: ['goose'], mice: ['mouse'] },
    verb: {
      saw: ['see'],
      seen: ['see'],
      beheld: ['behold'],
      running: ['run'],
      ran: ['run'],
      stopped: ['stop'],
      stopping: ['stop'],
      scatted: ['scat'],
      scatting: ['scat'],
      dying: ['die'],
      tying: ['tie'],
    },
    adj: { better: ['good', 'well'] },
  },
};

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
    // A regular past: single words in the past, the doubled last letter from WordNet's list
    // ("stopped"); a phrase and a verb with a past of its own ("saw" or "seen"?) stay as they are.
    ['watched', [['watch', 'verb']], [['verb: look attentively', ['observed', 'viewed', 'see', 'stopped', 'tidied', 'look on']]]],
    // A plural noun and a verb of the third person, both from "swing".
    [
      'swings',
      [
        ['swing', 'noun'],
        ['swing', 'verb'],
      ],
      [
        ['noun: a seat hanging from ropes', ['glides', 'lashes']],
        ['verb: move in a curve', ['sways', 'curves', 'ties']],
      ],
    ],
    // An irregular plural: the synonyms as plurals, irregular ones from the list ("mice").
    ['geese', [['goose', 'noun']], [['noun: a silly person', ['fools', 'mice', 'goofballs']]]],
    // An irregular comparison: the synonyms keep their base form.
    ['better', [['good', 'adj']], [['adj: of merit', ['fine', 'nice']]]],
    // An irregular participle: told by its ending, so the synonyms take it ("dying", "going").
    ['running', [['run', 'verb']], [['verb: move fast', ['racing', 'dying', 'tying', 'stopping', 'seeing', 'scatting', 'going', 'being']]]],
    ['watching', [['watch', 'verb']], [['verb: look attentively', ['observing', 'viewing', 'seeing', 'stopping', 'tidying', 'look on']]]],
    // A noun plural and a verb of the third person by the same rule ("ies").
    [
      'tries',
      [
        ['try', 'noun'],
        ['try', 'verb'],
      ],
      [
        ['noun: an attempt', ['efforts', 'assays']],
        ['verb: make an attempt', ['seeks', 'essays', 'have a go']],
      ],
    ],
    // An irregular form whose kind is not known ("saw": past or participle) keeps its synonyms'
    // base form where the forms differ; a word of its own comes first.
    ['saw', [['see', 'verb']], [['noun: a cutting tool', ['blade']], ['verb: perceive by sight', ['behold', 'watched']]]],
    // A headword of its own is not inflected, and "glass" is no plural of "glas".
    ['watch', [], [['noun: a small timepiece', ['ticker']], ['verb: look attentively', ['observe', 'view', 'see', 'stop', 'tidy', 'look on']]]],
    ['glass', [], [['noun: a container', ['drinking glass']]]],
  ])('finds %j under its base forms %j', async (word, bases, senses) => {
    expect(baseForms(word, thesaurus).map(({ base, part }) => [base, part])).toEqual(bases);
    expect((await lookupSynonyms(word)).map(({ definition, synonyms }) => [definition, synonyms])).toEqual(senses);
  });

  it('takes every part of speech whose ending fits, and leaves out the word itself', async () => {
    expect(await lookupSynonyms('Watches')).toEqual([
      { definition: 'noun: a small timepiece', synonyms: ['tickers'] },
      { definition: 'verb: look attentively', synonyms: ['observes', 'views', 'sees', 'stops', 'tidies', 'look on'] },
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
