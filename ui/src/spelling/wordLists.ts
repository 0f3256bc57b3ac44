// A word checker over Hunspell affix and word lists, with the known words added to it. It runs
// where it is created: in the dictionary worker of the window, or in tests.
import nspell from 'nspell';

export interface WordLists {
  correct: (word: string) => boolean;
  suggest: (word: string) => string[];
  /** Makes exactly these words (beyond the lists) known, adding and removing what changed. */
  setKnown: (words: readonly string[]) => void;
}

export function createWordLists(aff: string, dic: string): WordLists {
  const checker = nspell(aff, dic);
  let added = new Set<string>();
  return {
    correct: (word) => checker.correct(word),
    suggest: (word) => checker.suggest(word),
    setKnown: (words) => {
      const next = new Set(words);
      for (const word of added) if (!next.has(word)) checker.remove(word);
      for (const word of next) if (!added.has(word)) checker.add(word);
      added = next;
    },
  };
}

export interface LookupRequest {
  id: number;
  words: string[];
  /** The known words, sent when they changed since the last request. */
  known: string[] | null;
  suggestions: boolean;
}

/** The unknown words of a request, each with its suggestions (none unless asked). */
export interface LookupAnswer {
  id: number;
  unknown: Record<string, string[]>;
}

export function answerLookup(lists: WordLists, request: LookupRequest): LookupAnswer {
  if (request.known) lists.setKnown(request.known);
  const unknown: Record<string, string[]> = {};
  for (const word of request.words) {
    if (word in unknown || lists.correct(word)) continue;
    unknown[word] = request.suggestions ? lists.suggest(word).slice(0, 8) : [];
  }
  return { id: request.id, unknown };
}
