// The English thesaurus of the editor's "Synonyms…" dialog, made when the interface is built from
// the WordNet database that Debian's wordnet-base package installs. The page imports it as the
// module "virtual:thesaurus-en-us", which Vite emits as a chunk of its own: its default export is
// the table of lower-case headwords, each with its senses in WordNet's order (nouns, verbs,
// adjectives, adverbs; the most frequent sense of each first); its export "exceptions" holds
// WordNet's own lists of irregular forms (verb.exc, noun.exc, adj.exc, adv.exc) by part of speech:
// each inflected form with its base forms.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export interface Sense {
  definition: string;
  synonyms: string[];
}

const MODULE_ID = 'virtual:thesaurus-en-us';
const RESOLVED_ID = `\0${MODULE_ID}`;
const WORDNET_DIR = process.env.NORVI_WORDNET_DIR ?? '/usr/share/wordnet';

const PARTS = [
  { file: 'noun', name: 'noun' },
  { file: 'verb', name: 'verb' },
  { file: 'adj', name: 'adj' },
  { file: 'adv', name: 'adv' },
] as const;

/** A WordNet lemma as shown: spaces for underscores, without an adjective's position marker. */
const shownWord = (word: string) => word.replace(/\([a-z]+\)$/, '').replace(/_/g, ' ');

/** A gloss without its quoted examples. */
function shortGloss(gloss: string): string {
  const examples = gloss.search(/;\s*"/);
  const text = (examples >= 0 ? gloss.slice(0, examples) : gloss).trim();
  return text.startsWith('"') ? '' : text;
}

/** The synsets of one data file: offset → its words and gloss. */
interface Synset {
  words: string[];
  gloss: string;
  /** The offsets of the adjective clusters' "similar to" satellites. */
  similar: string[];
}

function readSynsets(text: string): Map<string, Synset> {
  const synsets = new Map<string, Synset>();
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith(' ')) continue;
    const bar = line.indexOf(' | ');
    const fields = (bar >= 0 ? line.slice(0, bar) : line).split(' ');
    const count = parseInt(fields[3], 16);
    const words: string[] = [];
    for (let at = 0; at < count; at++) words.push(shownWord(fields[4 + at * 2]));
    const similar: string[] = [];
    const pointersAt = 4 + count * 2;
    const pointers = parseInt(fields[pointersAt], 10);
    for (let at = 0; at < pointers; at++) {
      const pointer = pointersAt + 1 + at * 4;
      if (fields[pointer] === '&') similar.push(fields[pointer + 1]);
    }
    synsets.set(fields[0], { words, gloss: bar >= 0 ? shortGloss(line.slice(bar + 3)) : '', similar });
  }
  return synsets;
}

/** Builds the table from the WordNet database in `folder`. */
export function buildThesaurus(folder = WORDNET_DIR): Record<string, Sense[]> {
  const table: Record<string, Sense[]> = Object.create(null);
  for (const part of PARTS) {
    const synsets = readSynsets(readFileSync(join(folder, `data.${part.file}`), 'utf8'));
    for (const line of readFileSync(join(folder, `index.${part.file}`), 'utf8').split('\n')) {
      if (line === '' || line.startsWith(' ')) continue;
      const fields = line.trim().split(' ');
      const headword = fields[0].replace(/_/g, ' ');
      const pointers = parseInt(fields[3], 10);
      const offsets = fields.slice(4 + pointers + 2);
      const senses = (table[headword] ??= []);
      for (const offset of offsets) {
        const synset = synsets.get(offset);
        if (!synset) continue;
        const seen = new Set([headword]);
        // An adjective that is alone in its synset takes the words of the satellites similar to it.
        const words = synset.words.length > 1 ? synset.words : [...synset.words, ...synset.similar.flatMap((at) => synsets.get(at)?.words ?? [])];
        const synonyms = words.filter((word) => {
          const key = word.toLowerCase();
          if (seen.has(key)) return false;
          seen.add(key);
          return true;
        });
        senses.push({ definition: `${part.name}: ${synset.gloss}`, synonyms });
      }
    }
  }
  return table;
}

export type Part = (typeof PARTS)[number]['name'];
export type ExceptionLists = Record<Part, Record<string, string[]>>;

/** WordNet's lists of irregular forms in `folder`, by part of speech; a list that is not there is empty. */
export function buildExceptions(folder = WORDNET_DIR): ExceptionLists {
  const lists = {} as ExceptionLists;
  for (const part of PARTS) {
    const list: Record<string, string[]> = Object.create(null);
    let text = '';
    try {
      text = readFileSync(join(folder, `${part.file}.exc`), 'utf8');
    } catch {
      text = '';
    }
    for (const line of text.split('\n')) {
      const [inflected, ...bases] = line.trim().split(' ');
      if (!inflected || bases.length === 0) continue;
      list[inflected.replace(/_/g, ' ')] = bases.map((base) => base.replace(/_/g, ' '));
    }
    lists[part.name] = list;
  }
  return lists;
}

/** The Vite plugin that answers the thesaurus module. */
export function thesaurusModule(): Plugin {
  return {
    name: 'norvi-thesaurus',
    resolveId: (id) => (id === MODULE_ID ? RESOLVED_ID : null),
    load(id) {
      if (id !== RESOLVED_ID) return null;
      // One JSON text parsed at once loads faster than the same table as a script literal.
      return (
        `export default JSON.parse(${JSON.stringify(JSON.stringify(buildThesaurus()))});\n` +
        `export const exceptions = JSON.parse(${JSON.stringify(JSON.stringify(buildExceptions()))});`
      );
    },
  };
}
