// The window's English (en-US) dictionary: the Hunspell affix and word lists carried with the
// user interface, loaded once when first needed (or in idle time) into a worker that answers
// which words it does not know.
import affUrl from '../../node_modules/dictionary-en/index.aff?url';
import dicUrl from '../../node_modules/dictionary-en/index.dic?url';
import { fetchAsset } from '../native/bridge';
import { whenIdleAndQuiet } from '../kit/quiet';
import type { LookupAnswer, LookupRequest } from './wordLists';

export interface Dictionary {
  /** The words of the list the dictionary does not know (the known words count as known), with suggestions when asked. */
  lookup: (words: readonly string[], known: ReadonlySet<string>, suggestions: boolean) => Promise<Record<string, string[]>>;
}

type Send = (request: LookupRequest) => Promise<LookupAnswer>;

/** A dictionary over a lookup channel; the known words travel only when they changed. */
export function dictionaryOver(send: Send): Dictionary {
  let sentKey: string | null = null;
  let next = 1;
  return {
    lookup: async (words, known, suggestions) => {
      const list = [...known].sort();
      const key = list.join('\0');
      const changed = key !== sentKey;
      sentKey = key;
      const answer = await send({ id: next++, words: [...new Set(words)], known: changed ? list : null, suggestions });
      return answer.unknown;
    },
  };
}

function workerDictionary(aff: string, dic: string): Promise<Dictionary> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./dictionaryWorker.ts', import.meta.url), { type: 'module' });
    const waiting = new Map<number, (answer: LookupAnswer) => void>();
    worker.onerror = (event) => reject(event.message || 'The dictionary worker failed');
    worker.onmessage = (event: MessageEvent) => {
      const message = event.data as { type: 'ready' } | ({ type: 'answer' } & LookupAnswer);
      if (message.type === 'ready') {
        resolve(
          dictionaryOver(
            (request) =>
              new Promise((answer) => {
                waiting.set(request.id, answer);
                worker.postMessage({ type: 'lookup', ...request });
              }),
          ),
        );
      } else {
        waiting.get(message.id)?.(message);
        waiting.delete(message.id);
      }
    };
    worker.postMessage({ type: 'init', aff, dic });
  });
}

/** A dictionary built on this thread (where no worker can be started); the word lists' code is fetched only then. */
export async function localDictionary(aff: string, dic: string): Promise<Dictionary> {
  const { answerLookup, createWordLists } = await import('./wordLists');
  const lists = createWordLists(aff, dic);
  return dictionaryOver(async (request) => answerLookup(lists, request));
}

let shared: Promise<Dictionary> | null = null;

/** The idle time the dictionary's loading starts in (it reads its word lists and starts a worker). */
const LOADING_ROOM_MS = 10;
/** How long the first call waits at most for the page to be idle before the dictionary loads. */
const LOADING_WAIT_MS = 5000;

/**
 * The window's dictionary, created on the first call: loaded once the page is idle and awaits no
 * quick native answer, so that a view's loading and first draw are not held by it.
 */
export function windowDictionary(): Promise<Dictionary> {
  shared ??= (async () => {
    await new Promise<void>((idle) => whenIdleAndQuiet(idle, { room: LOADING_ROOM_MS, timeout: LOADING_WAIT_MS }));
    const [aff, dic] = (await Promise.all([fetchAsset(affUrl), fetchAsset(dicUrl)])) as [string, string];
    try {
      return await workerDictionary(aff, dic);
    } catch {
      return localDictionary(aff, dic);
    }
  })();
  // A dictionary that cannot be loaded stays away for the window: no word counts as unknown.
  return shared;
}

/**
 * Starts loading the dictionary, which waits for the page to be idle and await no quick native
 * answer (its word lists arrive in parts and are handed to the worker in one long task of the page).
 */
export function preloadDictionary() {
  void windowDictionary().catch(() => {});
}

/** Puts a dictionary in place of the window's (tests). */
export function setDictionaryForTests(dictionary: Dictionary | null) {
  shared = dictionary ? Promise.resolve(dictionary) : null;
}
