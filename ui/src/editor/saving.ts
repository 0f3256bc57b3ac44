// How edits become saves: the body synchronisation turns the editor's HTML into body text a
// moment after typing pauses, and the draft saver sends drafts at most once a second while
// something is unsaved. Both serialise their work on a promise chain.

export type TimerHandle = unknown;
export type ScheduleTimer = (run: () => void, ms: number) => TimerHandle;
export type CancelTimer = (handle: TimerHandle) => void;

const defaultSchedule: ScheduleTimer = (run, ms) => setTimeout(run, ms);
const defaultCancel: CancelTimer = (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>);

export type BodyMode = 'markdown' | 'fountain';

/** Waits for an idle moment of the page before a conversion. */
export function yieldToBrowser(): Promise<void> {
  const scope = globalThis as unknown as {
    scheduler?: { postTask?: (task: () => void, options: { priority: string }) => Promise<void> };
    requestIdleCallback?: (run: () => void, options: { timeout: number }) => void;
  };
  if (scope.scheduler?.postTask) return scope.scheduler.postTask(() => {}, { priority: 'background' });
  if (scope.requestIdleCallback) return new Promise((resolve) => scope.requestIdleCallback!(() => resolve(), { timeout: 2000 }));
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export interface BodySyncOptions {
  convert: (html: string, mode: BodyMode) => string;
  mode: () => BodyMode;
  onMarkdown: (text: string) => void;
  onPendingChange: (pending: boolean) => void;
  debounceMs?: number;
  scheduleTimer?: ScheduleTimer;
  cancelTimer?: CancelTimer;
  yieldBeforeConvert?: () => Promise<void>;
}

export interface BodySync {
  noteEdit: (readHtml: () => string) => void;
  flush: (readHtml: () => string, options?: { notify?: boolean }) => Promise<string>;
  isPending: () => boolean;
  /**
   * The editor goes: an edit not converted yet is converted now from `readHtml` (while the
   * editor still holds it) and handed on, and nothing is converted after.
   */
  dispose: (readHtml?: () => string) => void;
}

export function createBodySync(options: BodySyncOptions): BodySync {
  const debounceMs = options.debounceMs ?? 280;
  const schedule = options.scheduleTimer ?? defaultSchedule;
  const cancel = options.cancelTimer ?? defaultCancel;
  const yieldFirst = options.yieldBeforeConvert ?? yieldToBrowser;
  let timer: TimerHandle | null = null;
  let generation = 0;
  let pending = false;
  let disposed = false;
  // The body as converted when the editor went, for a flush asked for before and run after.
  let settled: string | null = null;
  let chain: Promise<unknown> = Promise.resolve();

  const setPending = (next: boolean) => {
    if (pending === next) return;
    pending = next;
    options.onPendingChange(next);
  };
  const stopTimer = () => {
    if (timer !== null) cancel(timer);
    timer = null;
  };
  const append = <T>(step: () => Promise<T> | T): Promise<T> => {
    const next = chain.then(step, step);
    chain = next.catch(() => {});
    return next;
  };
  const convertNow = (readHtml: () => string) => (disposed && settled !== null ? settled : options.convert(readHtml(), options.mode()));

  return {
    noteEdit(readHtml) {
      if (disposed) return;
      const mine = ++generation;
      setPending(true);
      stopTimer();
      timer = schedule(() => {
        timer = null;
        void append(async () => {
          await yieldFirst();
          if (disposed || mine !== generation) return;
          const text = convertNow(readHtml);
          if (disposed || mine !== generation) return;
          options.onMarkdown(text);
          if (mine === generation) setPending(false);
        }).catch(() => {
          if (mine === generation) setPending(false);
        });
      }, debounceMs);
    },
    flush(readHtml, flushOptions) {
      if (disposed) return Promise.resolve().then(() => convertNow(readHtml));
      if (flushOptions?.notify === false) return append(() => convertNow(readHtml));
      stopTimer();
      const mine = ++generation;
      setPending(true);
      return append(() => {
        try {
          const text = convertNow(readHtml);
          if (mine === generation) {
            options.onMarkdown(text);
            setPending(false);
          }
          return text;
        } catch (failure) {
          setPending(false);
          throw failure;
        }
      });
    },
    isPending: () => pending,
    dispose(readHtml) {
      if (disposed) return;
      stopTimer();
      if (pending && readHtml) {
        try {
          settled = options.convert(readHtml(), options.mode());
          ++generation;
          options.onMarkdown(settled);
          setPending(false);
        } catch {
          // What cannot be read is left as last converted.
        }
      }
      disposed = true;
    },
  };
}

export interface DraftSaverOptions {
  isDirty: () => boolean;
  /**
   * Sends a draft; answers false when it had nothing to send yet. `flushing` is true when the
   * draft is asked for now (a flush) rather than due by the interval.
   */
  persist: (flushing: boolean) => Promise<boolean>;
  intervalMs?: number;
  now?: () => number;
  scheduleTimer?: ScheduleTimer;
  cancelTimer?: CancelTimer;
}

export interface DraftSaver {
  schedule: () => void;
  flush: () => Promise<void>;
  dispose: () => void;
}

export function createDraftSaver(options: DraftSaverOptions): DraftSaver {
  const intervalMs = options.intervalMs ?? 1000;
  const now = options.now ?? (() => Date.now());
  const scheduleTimer = options.scheduleTimer ?? defaultSchedule;
  const cancelTimer = options.cancelTimer ?? defaultCancel;
  let lastSave = -Infinity;
  let timer: TimerHandle | null = null;
  let disposed = false;
  let chain: Promise<void> = Promise.resolve();

  const append = (step: () => Promise<void>): Promise<void> => {
    const next = chain.then(step, step);
    chain = next.catch(() => {});
    return next;
  };
  const saveOnce = async (flushing: boolean): Promise<boolean> => {
    if (disposed || !options.isDirty()) return false;
    const sent = await options.persist(flushing);
    lastSave = now();
    return sent;
  };

  const saver: DraftSaver = {
    schedule() {
      if (disposed || !options.isDirty() || timer !== null) return;
      const wait = Math.max(0, intervalMs - (now() - lastSave));
      timer = scheduleTimer(() => {
        timer = null;
        void append(async () => {
          await saveOnce(false);
          if (!disposed && options.isDirty()) saver.schedule();
        }).catch(() => {
          // A failed draft waits for the next change before it is tried again.
        });
      }, wait);
    },
    flush() {
      if (disposed) return chain;
      if (timer !== null) cancelTimer(timer);
      timer = null;
      return append(async () => {
        while (!disposed && options.isDirty()) {
          // A persist that sent nothing (a conversion still on its way) leaves the rest to the timer.
          if (!(await saveOnce(true))) break;
        }
      });
    },
    dispose() {
      disposed = true;
      if (timer !== null) cancelTimer(timer);
      timer = null;
    },
  };
  return saver;
}
