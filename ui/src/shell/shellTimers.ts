// The shell's background activities: the project memory pass, the polling of the focused
// editor's abilities, the usage events of the window's session (typing time included) and the
// list of the project's windows, read again whenever the window gains the focus.
import { useCallback, useEffect, useRef } from 'react';
import { sameJson } from '../kit/store';
import { type WindowStore, setWindow } from './windowStore';
import { type EditorCapabilities, type EditorStore, NO_CAPABILITIES, focusedEditor } from './editorStore';

export const MEMORY_PASS_PERIOD_MS = 900_000;
/** Changes to the project within this quiet time lead to one pass, not one per change. */
export const MEMORY_PASS_DEBOUNCE_MS = 30_000;
export const CAPABILITY_POLL_MS = 250;
export const TYPING_IDLE_MS = 5_000;

/**
 * Runs the memory pass for a project: a quiet time after the project value last changed, and
 * then every 15 minutes. Only one window per project runs it (`enabled`); a refresh that
 * brings a new project value restarts the quiet time instead of starting another pass.
 */
export function useMemoryPass(run: () => Promise<unknown>, project: unknown, enabled: boolean) {
  const live = useRef(run);
  live.current = run;
  useEffect(() => {
    if (!enabled || !project) return;
    let period: ReturnType<typeof setInterval> | null = null;
    const pass = () => void live.current().catch(() => {});
    const quiet = setTimeout(() => {
      pass();
      period = setInterval(pass, MEMORY_PASS_PERIOD_MS);
    }, MEMORY_PASS_DEBOUNCE_MS);
    return () => {
      clearTimeout(quiet);
      if (period) clearInterval(period);
    };
  }, [project, enabled]);
}

/** Asks the registered editor at once and every 250 ms what it can do now, and keeps the answer in the editor store. */
export function useEditorCapabilities(store: EditorStore, active: boolean, currentCard: string | null): void {
  useEffect(() => {
    const hold = (next: EditorCapabilities) =>
      store.update((held) => (sameJson(held.capabilities, next) ? held : { ...held, capabilities: next }));
    if (!active) {
      hold(NO_CAPABILITIES);
      return;
    }
    const poll = () => {
      const editor = focusedEditor(store);
      hold({
        canSplitCard: editor?.canSplitCard?.() ?? false,
        canAddComment: editor?.canAddComment?.() ?? false,
        canCreateFromSelection: editor?.canCreateFromSelection?.() ?? false,
      });
    };
    poll();
    const timer = setInterval(poll, CAPABILITY_POLL_MS);
    return () => clearInterval(timer);
  }, [store, active, currentCard]);
}

/** The typing time of a window: from a period's first key press to 5 s after its last. */
export class TypingRecord {
  private start: number | null = null;
  private last = 0;
  total = 0;

  press(now: number) {
    if (this.start !== null && now - this.last >= TYPING_IDLE_MS) this.end(this.last + TYPING_IDLE_MS);
    if (this.start === null) this.start = now;
    this.last = now;
  }

  /** Ends a running period at `at` (its idle time, or the window's end). */
  end(at: number) {
    if (this.start === null) return;
    this.total += Math.max(0, Math.min(at, this.last + TYPING_IDLE_MS) - this.start);
    this.start = null;
  }
}

type Recorder = {
  recordAppEvent: (name: string, props?: Record<string, unknown>) => Promise<unknown>;
  flushTelemetry: () => Promise<unknown>;
};

export function useUsageEvents(backend: Recorder) {
  useEffect(() => {
    const record = (name: string, props?: Record<string, unknown>) => void backend.recordAppEvent(name, props ?? {}).catch(() => {});
    const mounted = Date.now();
    const typing = new TypingRecord();
    let idle: ReturnType<typeof setTimeout> | null = null;
    record('session_start');
    const onKey = () => {
      typing.press(Date.now());
      if (idle) clearTimeout(idle);
      idle = setTimeout(() => typing.end(Date.now()), TYPING_IDLE_MS);
    };
    const onError = () => record('unexpected_error', { id: 'webview' });
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('error', onError);
    window.addEventListener('unhandledrejection', onError);
    return () => {
      typing.end(Date.now());
      if (idle) clearTimeout(idle);
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('error', onError);
      window.removeEventListener('unhandledrejection', onError);
      record('session_end', { length_s: Math.round((Date.now() - mounted) / 1000) });
      if (typing.total > 0) record('typing_active_ms', { ms: typing.total });
      void backend.flushTelemetry().catch(() => {});
    };
  }, [backend]);
}

/** The project's windows for the Window menu, read at mount and whenever this window gains the focus. */
export function useProjectWindowList(backend: { listProjectWindows: () => Promise<{ label: string; title: string }[]> }, windowStore: WindowStore) {
  const refreshWindowList = useCallback(() => {
    backend.listProjectWindows().then(
      (list: { label: string; title: string }[]) => {
        const next = list.map(({ label, title }) => ({ label, title }));
        setWindow(windowStore, 'projectWindows', (held) => (sameJson(held, next) ? held : next));
      },
      () => {},
    );
  }, [backend, windowStore]);
  useEffect(() => {
    refreshWindowList();
    window.addEventListener('focus', refreshWindowList);
    return () => window.removeEventListener('focus', refreshWindowList);
  }, [refreshWindowList]);
}
