// Work the page can put off: run in its idle moments, and not while it awaits a quick native
// answer. A view's loading is a chain of quick calls, each sent when the one before is
// answered; work run between them holds the next answer by as long as it runs. Commands that
// have all taken long already (such as opening a project) leave the page idle meanwhile.
import { commandsInFlight, newestCommandWait } from '../native/bridge';

/** How long work that waits for a quick answer waits before looking again. */
export const ANSWER_WAIT_MS = 50;
/** How long the command sent last must have waited for its answer to count as a long one. */
export const LONG_ANSWER_MS = 100;

/** Whether the page awaits a native answer that should come soon. */
export function awaitsQuickAnswer(): boolean {
  return commandsInFlight() > 0 && newestCommandWait() < LONG_ANSWER_MS;
}

/** Runs `work` at once, or once no quick answer is awaited any more; answers a cancel function. */
export function whenQuiet(work: () => void): () => void {
  let timer = 0;
  let cancelled = false;
  const attempt = () => {
    timer = 0;
    if (cancelled) return;
    if (awaitsQuickAnswer()) timer = window.setTimeout(attempt, ANSWER_WAIT_MS);
    else work();
  };
  attempt();
  return () => {
    cancelled = true;
    if (timer) window.clearTimeout(timer);
  };
}

/**
 * Runs `work` in the first idle moment with at least `room` ms left in which no quick answer is
 * awaited. A page without idle callbacks runs it at the next turn of its event loop.
 */
export function whenIdleAndQuiet(work: () => void, { room = 0, timeout }: { room?: number; timeout?: number } = {}): void {
  if (typeof window.requestIdleCallback !== 'function') {
    window.setTimeout(work, 0);
    return;
  }
  const next = () =>
    window.requestIdleCallback(
      (deadline) => {
        if (awaitsQuickAnswer()) window.setTimeout(next, ANSWER_WAIT_MS);
        else if (deadline.timeRemaining() < room && !deadline.didTimeout) next();
        else work();
      },
      timeout === undefined ? undefined : { timeout },
    );
  next();
}
