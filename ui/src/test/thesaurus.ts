// The tests look words up in a small table of their own rather than the built thesaurus.
import { setThesaurusLoader } from '../aids/thesaurus';

setThesaurusLoader(async () => ({
  senses: {
    happy: [
      { definition: 'adj: enjoying or showing joy or pleasure', synonyms: ['glad', 'joyful'] },
      { definition: 'adj: marked by good fortune', synonyms: ['felicitous'] },
    ],
    "don't": [{ definition: 'verb: a test entry', synonyms: ['do not'] }],
    mp: [{ definition: 'noun: a test entry', synonyms: [] }],
    watch: [{ definition: 'verb: look attentively', synonyms: ['observe', 'view', 'see', 'look on'] }],
  },
  exceptions: { verb: { saw: ['see'] } },
}));
