// Looking words up in the thesaurus made from the WordNet database the build reads.
import { existsSync } from 'node:fs';
import { baseForms, lookupSynonyms, setThesaurusLoader, type Thesaurus } from '../src/aids/thesaurus';
import { buildExceptions, buildThesaurus } from './thesaurus';

describe.runIf(existsSync('/usr/share/wordnet/index.noun') || process.env.NORVI_WORDNET_DIR)('the thesaurus of the WordNet database', () => {
  let thesaurus: Thesaurus;
  // Reading the whole database takes some seconds; the limit only ends a read that hangs.
  beforeAll(() => {
    thesaurus = { senses: buildThesaurus(), exceptions: buildExceptions() };
    setThesaurusLoader(async () => thesaurus);
  }, 120000);
  afterAll(() => setThesaurusLoader(null));

  it.each([
    // word, its base forms, synonyms offered in its form, synonyms kept as they are
    ['watched', ['watch verb'], ['observed', 'viewed', 'followed'], ['watch over', 'see']],
    ['swings', ['swing noun', 'swing verb'], ['sways', 'dangles', 'vacillations'], ['swing music']],
    ['geese', ['goose noun'], ['fatheads', 'jackasses', 'zanies'], []],
    ['better', ['good adj', 'well adj', 'well adv'], ['improve', 'great', 'satisfactory'], []],
    ['running', ['run verb'], ['operating', 'flowing', 'going'], ['run away']],
    ['tries', ['try noun', 'try verb'], ['attempts', 'seeks', 'tests', 'judges'], ['try out']],
    ['watch', [], ['observe', 'view', 'ticker'], ['keep an eye on']],
  ])('finds %j under %j', async (word, bases, inForm, asTheyAre) => {
    expect(baseForms(word, thesaurus).map(({ base, part }) => `${base} ${part}`)).toEqual(bases);
    const senses = await lookupSynonyms(word);
    const offered = senses.flatMap((sense) => sense.synonyms);
    for (const synonym of [...inForm, ...asTheyAre]) expect(offered).toContain(synonym);
    expect(senses.every((sense) => sense.synonyms.length > 0)).toBe(true);
  });

  it('offers no synonym in a form the word does not have', async () => {
    const offered = (await lookupSynonyms('watched')).flatMap((sense) => sense.synonyms);
    expect(offered).not.toContain('observe');
    expect(offered).not.toContain('watched over');
  });
});
