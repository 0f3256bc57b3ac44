// The English thesaurus of the editor: the word table is a script module of its own, loaded once
// per window when a word is first looked up (reading it holds the page for about a second, so no
// start-up loads it) and looked up entirely in the page. An inflected word ("watched", "swings")
// is looked up under its base forms, found as WordNet's own morphology finds them (its lists of
// irregular forms first, then its detachment rules), and its single-word synonyms are offered in
// the word's form ("observed") where that form is regular or WordNet lists it, else in their base form.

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

/** How a word is inflected from its base form; `null` for a form whose kind is not known or that
 * is not made for synonyms (an adjective's comparison). */
type Inflection = 'plural' | 'third-person' | 'past' | 'present-participle' | null;

interface Detachment {
  ending: string;
  base: string;
  inflection: Inflection;
}

// WordNet's detachment rules (its morphy), by part of speech, with the form each makes. Adjective
// comparisons are followed to their base but offered in it: "more beautiful" is no "beautifuler".
const DETACHMENTS: Record<Part, Detachment[]> = {
  noun: [
    { ending: 's', base: '', inflection: 'plural' },
    { ending: 'ses', base: 's', inflection: 'plural' },
    { ending: 'xes', base: 'x', inflection: 'plural' },
    { ending: 'zes', base: 'z', inflection: 'plural' },
    { ending: 'ches', base: 'ch', inflection: 'plural' },
    { ending: 'shes', base: 'sh', inflection: 'plural' },
    { ending: 'men', base: 'man', inflection: 'plural' },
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

/** The ending every form of an inflection has, which tells an irregular form's kind. */
const SHAPES: Record<Exclude<Inflection, null>, RegExp> = {
  plural: /$/,
  'third-person': /[^s]s$/,
  past: /ed$/,
  'present-participle': /ing$/,
};

/** The kind of an irregular form of WordNet's lists: every noun there is a plural; a verb's is told
 * by its ending ("running"), and one with no ending of its own ("swung", "ran") is a past tense or
 * participle, which for a regular synonym is the same word. */
function irregularInflection(form: string, part: Part): Inflection {
  if (part === 'noun') return 'plural';
  if (part !== 'verb') return null;
  if (SHAPES['present-participle'].test(form)) return 'present-participle';
  // "has", "is", "was": the third person or a past; which is not known.
  if (form.endsWith('s')) return null;
  return 'past';
}

const PARTS: Part[] = ['noun', 'verb', 'adj', 'adv'];

const partOf = (sense: ThesaurusSense): string => sense.definition.slice(0, sense.definition.indexOf(':'));

const own = <T>(table: Record<string, T> | undefined, key: string): T | undefined =>
  table && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

export interface BaseForm {
  base: string;
  part: Part;
  inflection: Inflection;
}

/** The base forms of an inflected word that the table holds as headwords of that part of speech:
 * by WordNet's list of irregular forms of each part first, else by its detachment rules. */
export function baseForms(word: string, thesaurus: Thesaurus): BaseForm[] {
  const key = thesaurusKey(word);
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
      for (const base of irregular) add(base, part, irregularInflection(key, part));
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

/** WordNet's lists read backwards: each base form with its irregular forms, by part of speech. */
const irregularForms = new WeakMap<ExceptionLists, Partial<Record<Part, Map<string, string[]>>>>();

function formsOf(base: string, part: Part, exceptions: ExceptionLists): string[] {
  let backwards = irregularForms.get(exceptions);
  if (!backwards) irregularForms.set(exceptions, (backwards = {}));
  let forms = backwards[part];
  if (!forms) {
    forms = new Map();
    for (const [form, bases] of Object.entries(exceptions[part] ?? {}))
      for (const each of bases) forms.set(each, [...(forms.get(each) ?? []), form]);
    backwards[part] = forms;
  }
  return forms.get(base) ?? [];
}

/** The regular form of a base word: the detachment rules run the other way. A doubled last letter
 * ("stopped") is not made here: WordNet lists every such form among its irregular ones. */
function regularForm(base: string, inflection: Exclude<Inflection, null>): string | null {
  const consonantY = /[^aeiou]y$/.test(base);
  switch (inflection) {
    case 'plural':
      // "woman" or "human": which plural is not known.
      if (base.endsWith('man')) return null;
      if (consonantY) return `${base.slice(0, -1)}ies`;
      return /(s|x|z|ch|sh)$/.test(base) ? `${base}es` : `${base}s`;
    case 'third-person':
      if (consonantY) return `${base.slice(0, -1)}ies`;
      return /(s|x|z|ch|sh|o)$/.test(base) ? `${base}es` : `${base}s`;
    case 'past':
      if (base.endsWith('e')) return `${base}d`;
      return consonantY ? `${base.slice(0, -1)}ied` : `${base}ed`;
    case 'present-participle':
      if (base.endsWith('ie')) return `${base.slice(0, -2)}ying`;
      // "be": "being", not "bing".
      return /[^aeioy]e$/.test(base) && base.length > 2 ? `${base.slice(0, -1)}ing` : `${base}ing`;
  }
}

/** A single-word synonym in the form of the looked-up word: its own form from WordNet's list where
 * that holds one form of the kind ("geese", "stopped"), else the regular one; a phrase, a synonym
 * whose form of that kind is irregular ("saw" or "seen"?) and any form of unknown kind stay as they are. */
function inflect(synonym: string, part: Part, inflection: Inflection, exceptions: ExceptionLists): string {
  if (inflection === null || !/^[a-z]+$/.test(synonym) || !/[aeiouy]/.test(synonym)) return synonym;
  const irregular = formsOf(synonym, part, exceptions);
  const fitting = irregular.filter((form) => SHAPES[inflection].test(form));
  if (fitting.length === 1) return fitting[0];
  if (fitting.length > 1) return synonym;
  // A verb with a past of its own ("ran", "saw") that is no form with "ed".
  if (irregular.some((form) => irregularInflection(form, part) === inflection)) return synonym;
  return regularForm(synonym, inflection) ?? synonym;
}

/** The senses of a word (its own, then those of its base forms, each in the table's order), each
 * with at least one synonym; none for a word that is not in the table. */
export async function lookupSynonyms(word: string): Promise<ThesaurusSense[]> {
  const key = thesaurusKey(word);
  if (key === '') return [];
  const thesaurus = await loadThesaurus();
  const senses: ThesaurusSense[] = [];
  const offer = (sense: ThesaurusSense, synonyms: string[]) =>
    senses.push({ definition: sense.definition, synonyms: [...new Set(synonyms)].filter((synonym) => synonym !== key) });
  for (const sense of own(thesaurus.senses, key) ?? []) offer(sense, sense.synonyms);
  for (const form of baseForms(key, thesaurus)) {
    for (const sense of own(thesaurus.senses, form.base) ?? []) {
      if (partOf(sense) !== form.part) continue;
      offer(sense, sense.synonyms.map((synonym) => inflect(synonym, form.part, form.inflection, thesaurus.exceptions)));
    }
  }
  return senses.filter((sense) => sense.synonyms.length > 0);
}
