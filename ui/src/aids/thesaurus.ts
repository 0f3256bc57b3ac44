// The English thesaurus of the editor: the word table is a script module of its own, loaded once
// per window when a word is first looked up (reading it holds the page for about a second, so no
// start-up loads it) and looked up entirely in the page. An inflected word ("watched", "swings")
// is looked up under its base forms, found as WordNet's own morphology finds them (its lists of
// irregular forms first, then its detachment rules), and its synonyms are offered in the word's
// form where that form is plain to make ("observed"), else in their base form.

export interface ThesaurusSense {
  /** The part of speech, ": " and a short gloss. */
  definition: string;
  synonyms: string[];
}

export type ThesaurusTable = Record<string, ThesaurusSense[]>;

export type Part = 'noun' | 'verb' | 'adj' | 'adv';

/** WordNet's irregular forms by part of speech: each inflected form with its base forms. */
export type ExceptionLists = Partial<Record<Part, Record<string, string[]>>>;

export interface Thesaurus {
  senses: ThesaurusTable;
  exceptions: ExceptionLists;
}

const loadModule = (): Promise<Thesaurus> =>
  import('virtual:thesaurus-en-us').then((module) => ({ senses: module.default, exceptions: module.exceptions }));

let loader: () => Promise<Thesaurus> = loadModule;
let pending: Promise<Thesaurus> | null = null;

/** The table; the first call starts loading it and every later call shares that load. */
export function loadThesaurus(): Promise<Thesaurus> {
  if (!pending) {
    pending = loader();
    // A load that failed is tried again by the next call rather than kept as the answer.
    pending.catch(() => {
      pending = null;
    });
  }
  return pending;
}

/** Loads the table with another loader from now on (the tests' small tables). */
export function setThesaurusLoader(next: (() => Promise<Thesaurus>) | null) {
  loader = next ?? loadModule;
  pending = null;
}

/** The key of a word in the table: lower-cased, with only the letters a to z, "'" and "-" kept. */
export const thesaurusKey = (word: string) => word.toLowerCase().replace(/[^a-z'-]/g, '');

/** How a word is inflected from its base form; `null` for a form whose kind is not known. */
type Inflection = 'plural' | 'third-person' | 'past' | 'present-participle' | null;

interface Detachment {
  ending: string;
  base: string;
  inflection: Inflection;
}

// WordNet's detachment rules (its morphy), by part of speech, with the form each makes. Adjective
// comparisons are followed to their base but offered in it: "happier" is not made for every synonym.
const DETACHMENTS: Record<Part, Detachment[]> = {
  noun: [
    { ending: 's', base: '', inflection: 'plural' },
    { ending: 'ses', base: 's', inflection: 'plural' },
    { ending: 'xes', base: 'x', inflection: 'plural' },
    { ending: 'zes', base: 'z', inflection: 'plural' },
    { ending: 'ches', base: 'ch', inflection: 'plural' },
    { ending: 'shes', base: 'sh', inflection: 'plural' },
    { ending: 'men', base: 'man', inflection: null },
    { ending: 'ies', base: 'y', inflection: 'plural' },
  ],
  verb: [
    { ending: 's', base: '', inflection: 'third-person' },
    { ending: 'ies', base: 'y', inflection: 'third-person' },
    { ending: 'es', base: 'e', inflection: 'third-person' },
    { ending: 'es', base: '', inflection: 'third-person' },
    { ending: 'ed', base: 'e', inflection: 'past' },
    { ending: 'ed', base: '', inflection: 'past' },
    { ending: 'ing', base: 'e', inflection: 'present-participle' },
    { ending: 'ing', base: '', inflection: 'present-participle' },
  ],
  adj: [
    { ending: 'er', base: '', inflection: null },
    { ending: 'est', base: '', inflection: null },
    { ending: 'er', base: 'e', inflection: null },
    { ending: 'est', base: 'e', inflection: null },
  ],
  adv: [],
};

const PARTS: Part[] = ['noun', 'verb', 'adj', 'adv'];

const partOf = (sense: ThesaurusSense): string => sense.definition.slice(0, sense.definition.indexOf(':'));

const own = <T>(table: Record<string, T> | undefined, key: string): T | undefined =>
  table && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

interface BaseForm {
  base: string;
  part: Part;
  inflection: Inflection;
}

/** The base forms of an inflected word that the table holds senses of that part for. */
function baseForms(key: string, thesaurus: Thesaurus): BaseForm[] {
  const found: BaseForm[] = [];
  const holds = (base: string, part: Part) => (own(thesaurus.senses, base) ?? []).some((sense) => partOf(sense) === part);
  const add = (base: string, part: Part, inflection: Inflection) => {
    if (base === key || !holds(base, part)) return;
    if (found.some((form) => form.base === base && form.part === part)) return;
    found.push({ base, part, inflection });
  };
  for (const part of PARTS) {
    const irregular = own(thesaurus.exceptions[part], key);
    if (irregular) {
      // Which form an irregular one is ("swung": past or participle) is not known.
      for (const base of irregular) add(base, part, null);
      continue;
    }
    // A noun ending in "ss" is no plural ("glass").
    if (part === 'noun' && key.endsWith('ss')) continue;
    for (const rule of DETACHMENTS[part]) {
      if (key.length > rule.ending.length && key.endsWith(rule.ending)) {
        add(key.slice(0, -rule.ending.length) + rule.base, part, rule.inflection);
      }
    }
  }
  return found;
}

const VOWELS = /[aeiou]/;

/** Whether the word ends consonant, vowel, consonant ("stop", "visit"): whether its last letter is doubled is not known. */
const endsDoubtfully = (word: string) =>
  /[^aeiou][aeiou][^aeiouwxy]$/.test(word) && !/[aeiou]{2}[^aeiou]$/.test(word);

/** The synonym in the form of the looked-up word, or the synonym itself where that form is not plain to make. */
function inflect(synonym: string, part: Part, inflection: Inflection, exceptions: ExceptionLists): string {
  // A verb phrase takes the form on its verb ("watch over": "watched over").
  const space = synonym.indexOf(' ');
  if (part === 'verb' && space > 0) {
    return inflect(synonym.slice(0, space), part, inflection, exceptions) + synonym.slice(space);
  }
  if (inflection === null || !/^[a-z]+$/.test(synonym) || !VOWELS.test(synonym)) return synonym;
  // A synonym with irregular forms of its own ("see": "saw", "seen") is kept as it is.
  const irregular = exceptions[part];
  if (irregular && Object.values(irregular).some((bases) => bases.includes(synonym))) return synonym;
  const consonantY = /[^aeiou]y$/.test(synonym);
  const sibilant = /(s|x|z|ch|sh)$/.test(synonym);
  switch (inflection) {
    case 'plural':
    case 'third-person':
      if (consonantY) return `${synonym.slice(0, -1)}ies`;
      return sibilant ? `${synonym}es` : `${synonym}s`;
    case 'past':
      if (synonym.endsWith('e')) return `${synonym}d`;
      if (consonantY) return `${synonym.slice(0, -1)}ied`;
      return endsDoubtfully(synonym) ? synonym : `${synonym}ed`;
    case 'present-participle':
      if (synonym.endsWith('ie')) return `${synonym.slice(0, -2)}ying`;
      if (/[^aeioy]e$/.test(synonym)) return `${synonym.slice(0, -1)}ing`;
      if (synonym.endsWith('e')) return synonym;
      return endsDoubtfully(synonym) ? synonym : `${synonym}ing`;
  }
  return synonym;
}

/** The senses of a word (its own, then those of its base forms, each in the table's order), each
 * with at least one synonym; none for a word that is not in the table. */
export async function lookupSynonyms(word: string): Promise<ThesaurusSense[]> {
  const key = thesaurusKey(word);
  if (key === '') return [];
  const thesaurus = await loadThesaurus();
  const senses = [...(own(thesaurus.senses, key) ?? [])];
  for (const form of baseForms(key, thesaurus)) {
    for (const sense of own(thesaurus.senses, form.base) ?? []) {
      if (partOf(sense) !== form.part) continue;
      const synonyms = sense.synonyms.map((synonym) => inflect(synonym, form.part, form.inflection, thesaurus.exceptions));
      senses.push({ definition: sense.definition, synonyms: [...new Set(synonyms)].filter((synonym) => synonym !== key) });
    }
  }
  return senses.filter((sense) => sense.synonyms.length > 0);
}
