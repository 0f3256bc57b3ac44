// Views whose code lives in chunks of their own, so that the first page of a window needs only
// what it draws first. A deferred view suspends until its chunk has arrived and, once it has, draws the
// view directly; the main window fetches the chunks of its views once its first page is on the
// screen (loadDeferredViews), so that a card or a board opened later draws at once. A window's
// body is read by that window only (loadWindowBody), never ahead by another.
import { type ComponentType, Suspense, useEffect, useState } from 'react';
import { whenIdleAndQuiet } from './quiet';

interface Chunk {
  load: () => Promise<void>;
  loaded: () => boolean;
  /** Fetched ahead by loadDeferredViews (every view but a window's body). */
  ahead: boolean;
}

const chunks: Chunk[] = [];

/** A deferred view, with the fetch of its chunk (settled once it has arrived or failed). */
export type DeferredView<P> = ComponentType<P> & { load: () => Promise<void> };

export function deferred<P extends object>(
  fetchView: () => Promise<ComponentType<P>>,
  name: string,
  { ahead = true }: { ahead?: boolean } = {},
): DeferredView<P> {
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
  chunks.push({ load, loaded: () => view !== null, ahead });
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

const fetchedAhead = (which: 'ahead' | 'all') => chunks.filter((chunk) => which === 'all' || chunk.ahead);

/** Fetches the chunks of the views fetched ahead (or of every view); settles when all have arrived. */
export function loadDeferredViews(which: 'ahead' | 'all' = 'ahead'): Promise<void> {
  return Promise.all(fetchedAhead(which).map((chunk) => chunk.load())).then(() => {});
}

/** How long work waits for the next frame of a page that draws none (one hidden from view). */
const NO_FRAME_MS = 500;

/**
 * Runs `work` once, in a task of its own after the page has drawn the frame it is about to draw,
 * so that nothing of it holds that frame back; a page that draws no frame runs it after a
 * while. Answers a cancel function.
 */
export function afterNextPaint(work: () => void): () => void {
  let done = false;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const run = () => {
    if (done) return;
    done = true;
    timers.forEach(clearTimeout);
    work();
  };
  const frame = typeof window.requestAnimationFrame === 'function' ? window.requestAnimationFrame(() => timers.push(setTimeout(run, 0))) : null;
  timers.push(setTimeout(run, frame === null ? 0 : NO_FRAME_MS));
  return () => {
    done = true;
    if (frame !== null) window.cancelAnimationFrame(frame);
    timers.forEach(clearTimeout);
  };
}

/**
 * Whether the chunks of the views fetched ahead are here (true at once when they already are).
 * While `wanted`, they are fetched once the page has drawn its next frame: the fetch starts a
 * read and a module of each chunk and its parts, which would otherwise hold back the frame
 * that shows the window's first page.
 */
export function useDeferredViewsLoaded(wanted: boolean): boolean {
  const [loaded, setLoaded] = useState(() => fetchedAhead('ahead').every((chunk) => chunk.loaded()));
  useEffect(() => {
    if (!wanted || loaded) return;
    let live = true;
    const cancel = afterNextPaint(() =>
      loadDeferredViews().then(
        () => live && setLoaded(true),
        () => {},
      ),
    );
    return () => {
      live = false;
      cancel();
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
