// Views whose code lives in chunks of their own, so that the first page of a window needs only
// what it draws first. A deferred view suspends until its chunk has arrived and, once it has, draws the
// view directly; the main window fetches every chunk right after its first draw
// (loadDeferredViews), so that a card or a board opened later draws at once.
import { type ComponentType, Suspense, useEffect, useState } from 'react';
import { whenIdleAndQuiet } from './quiet';

interface Chunk {
  load: () => Promise<void>;
  loaded: () => boolean;
}

const chunks: Chunk[] = [];

/** A deferred view, with the fetch of its chunk (settled once it has arrived or failed). */
export type DeferredView<P> = ComponentType<P> & { load: () => Promise<void> };

export function deferred<P extends object>(fetchView: () => Promise<ComponentType<P>>, name: string): DeferredView<P> {
  let view: ComponentType<P> | null = null;
  let failed: { reason: unknown } | null = null;
  let pending: Promise<void> | null = null;
  const load = () =>
    (pending ??= fetchView().then(
      (found) => {
        view = found;
      },
      (reason: unknown) => {
        failed = { reason };
        throw reason;
      },
    ));
  chunks.push({ load, loaded: () => view !== null });
  function Loaded(props: P) {
    const View = view;
    // A chunk that could not be read is an error of the page, not a wait without end.
    if (failed) throw failed.reason;
    if (!View) throw load().catch(() => {});
    return <View {...props} />;
  }
  function Deferred(props: P) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  Deferred.displayName = `Deferred(${name})`;
  return Object.assign(Deferred, { load: () => load().catch(() => {}) });
}

/** Fetches every deferred view's chunk; settles when all have arrived. */
export function loadDeferredViews(): Promise<void> {
  return Promise.all(chunks.map((chunk) => chunk.load())).then(() => {});
}

/** Whether every deferred view's chunk is here (true at once when they already are). */
export function useDeferredViewsLoaded(wanted: boolean): boolean {
  const [loaded, setLoaded] = useState(() => chunks.every((chunk) => chunk.loaded()));
  useEffect(() => {
    if (!wanted || loaded) return;
    let live = true;
    loadDeferredViews().then(
      () => live && setLoaded(true),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [wanted, loaded]);
  return loaded;
}

// One-time setups of code that has arrived, paid one per idle moment, only while the page
// awaits no quick native answer and draws no frames (the idle moments between the frames of a
// scrolling are too short for a setup, which would drop frames).
const warmUps: (() => void)[] = [];
/** The least idle time a setup runs in: the page then draws no frames (it gets up to 50 ms). */
const SETUP_ROOM_MS = 30;

/** Queues one-time setups for the page's idle moments; a page without idle callbacks skips them. */
export function warmWhenIdle(...work: (() => void)[]) {
  if (typeof window.requestIdleCallback !== 'function') return;
  const idle = warmUps.length === 0;
  warmUps.push(...work);
  if (!idle) return;
  const next = () =>
    whenIdleAndQuiet(
      () => {
        const setup = warmUps.shift()!;
        try {
          setup();
        } finally {
          if (warmUps.length > 0) next();
        }
      },
      { room: SETUP_ROOM_MS },
    );
  next();
}
