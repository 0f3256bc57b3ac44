// The schedule of the continuous document's body loading: the batches are asked for ahead of
// their answers, so that the native side reads on while the page merges, and the answers are
// handed on in batch order. It tells when the cards may be drawn under the cover (once the
// bodies the first draw shows are in and more batches are still to come) and when the loading
// has ended (the last batch, or the first failure). A loading that was stopped hands on nothing.

export interface BodyLoadingSteps {
  /** Reads the bodies of one batch of cards. */
  read: (ids: string[]) => Promise<Record<string, string>>;
  /** The bodies of one batch, in batch order; `first` for the first batch answered. */
  merge: (loaded: Record<string, string>, first: boolean) => void;
  /** The same bodies once the next call has gone out, to make their pages meanwhile. */
  prepare: (loaded: Record<string, string>) => void;
  /** How many of the cards have their bodies read. */
  progress: (count: { done: number; total: number }) => void;
  /** Whether the cards may still be drawn under the cover (nothing drawn yet). */
  mayDrawEarly: () => boolean;
  /** The bodies the first draw waits for are in and more batches are to come. */
  drawEarly: () => void;
  /** The loading has ended: every batch answered, or one failed. */
  finish: () => void;
}

export interface BodyLoading {
  /** The cards whose bodies are read, in batches, the first batch first. */
  batches: readonly (readonly string[])[];
  /** The cards the first draw under the cover waits for. */
  awaited: Iterable<string>;
  /** How many cards the count on the cover counts to. */
  total: number;
  /** How many batches are asked for ahead of their answers. */
  ahead: number;
}

/** Starts a loading; answers the function that stops it. */
export function startBodyLoading(loading: BodyLoading, steps: BodyLoadingSteps): () => void {
  const { batches, ahead, total } = loading;
  const awaited = new Set(loading.awaited);
  let stopped = false;
  let drewEarly = false;
  const calls: Promise<Record<string, string>>[] = [];
  const ask = (at: number) => {
    if (at >= batches.length) return;
    calls[at] = steps.read([...batches[at]]);
    // A failure is met when its batch's turn comes (or never, once the loading has stopped).
    calls[at].catch(() => {});
  };
  (async () => {
    let done = 0;
    steps.progress({ done, total });
    for (let at = 0; at < ahead; at += 1) ask(at);
    for (const [at, batch] of batches.entries()) {
      try {
        const loaded = await calls[at];
        if (stopped) return;
        ask(at + ahead);
        // After the next call has gone out.
        setTimeout(() => !stopped && steps.prepare(loaded), 0);
        steps.merge(loaded, done === 0);
        for (const id of Object.keys(loaded)) awaited.delete(id);
        if (awaited.size === 0 && !drewEarly && at < batches.length - 1 && steps.mayDrawEarly()) {
          drewEarly = true;
          steps.drawEarly();
        }
        done += batch.length;
        steps.progress({ done, total });
      } catch {
        if (!stopped) steps.finish();
        return;
      }
    }
    if (!stopped) steps.finish();
  })();
  return () => {
    stopped = true;
  };
}
