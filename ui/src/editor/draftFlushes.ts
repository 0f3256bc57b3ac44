// Drafts saved before a window closes or the program ends: the host asks each page
// ("norvi-flush-drafts"), every open card editor sends what it holds, and the page answers
// ("norvi-drafts-flushed") so that the host need not wait out its bound.
import { listen, shellOp, type Unlisten } from '../native/bridge';

const flushes = new Set<() => Promise<void>>();

/** Registers a card editor's draft flush; answers the function that removes it. */
export function registerDraftFlush(flush: () => Promise<void>): () => void {
  flushes.add(flush);
  return () => {
    flushes.delete(flush);
  };
}

/** Runs every registered flush; a failing one does not stop the others. */
export async function flushAllDrafts(): Promise<void> {
  await Promise.allSettled([...flushes].map((flush) => flush()));
}

/** Answers the host's flush requests for this page. */
export function answerDraftFlushRequests(): Promise<Unlisten> {
  return listen('norvi-flush-drafts', () => {
    void flushAllDrafts().then(() =>
      shellOp('plugin:event|emit', { event: 'norvi-drafts-flushed', payload: null }).catch(() => {}),
    );
  });
}
