// The English thesaurus of the editor: the word table is a script module of its own, loaded once
// per window when a word is first looked up (reading it holds the page for about a second, so no
// start-up loads it) and looked up entirely in the page.

export interface ThesaurusSense {
  /** The part of speech, ": " and a short gloss. */
  definition: string;
  synonyms: string[];
}

export type ThesaurusTable = Record<string, ThesaurusSense[]>;

const loadModule = (): Promise<ThesaurusTable> => import('virtual:thesaurus-en-us').then((module) => module.default);

let loader: () => Promise<ThesaurusTable> = loadModule;
let pending: Promise<ThesaurusTable> | null = null;

/** The table; the first call starts loading it and every later call shares that load. */
export function loadThesaurus(): Promise<ThesaurusTable> {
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
export function setThesaurusLoader(next: (() => Promise<ThesaurusTable>) | null) {
  loader = next ?? loadModule;
  pending = null;
}

/** The key of a word in the table: lower-cased, with only the letters a to z, "'" and "-" kept. */
export const thesaurusKey = (word: string) => word.toLowerCase().replace(/[^a-z'-]/g, '');

/** The senses of a word, in the table's order; none for a word that is not in it. */
export async function lookupSynonyms(word: string): Promise<ThesaurusSense[]> {
  const key = thesaurusKey(word);
  if (key === '') return [];
  const table = await loadThesaurus();
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : [];
}
