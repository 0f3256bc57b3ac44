// The window's dictionary, built off the page's thread (building the English lists takes seconds).
import { answerLookup, createWordLists, type LookupRequest, type WordLists } from './wordLists';

let lists: WordLists | null = null;

self.onmessage = (event: MessageEvent) => {
  const message = event.data as { type: 'init'; aff: string; dic: string } | ({ type: 'lookup' } & LookupRequest);
  if (message.type === 'init') {
    lists = createWordLists(message.aff, message.dic);
    self.postMessage({ type: 'ready' });
  } else if (lists) {
    self.postMessage({ type: 'answer', ...answerLookup(lists, message) });
  }
};
