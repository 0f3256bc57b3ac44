// Shows a value that changes in quick steps at a steady pace: the first value at once, then at
// most one value per interval, always the latest, and the last one is never lost.
export interface Paced<T> {
  update(value: T): void;
  /** Drops a value still waiting to be shown. */
  cancel(): void;
}

export function paced<T>(show: (value: T) => void, intervalMs: number, clock: () => number = () => performance.now()): Paced<T> {
  let shownAt = -Infinity;
  let waiting: { value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    timer = undefined;
    if (!waiting) return;
    const { value } = waiting;
    waiting = null;
    shownAt = clock();
    show(value);
  };
  return {
    update(value) {
      waiting = { value };
      const wait = shownAt + intervalMs - clock();
      if (wait <= 0) {
        clearTimeout(timer);
        flush();
      } else if (timer === undefined) timer = setTimeout(flush, wait);
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      waiting = null;
    },
  };
}
