// Distraction-free mode of a window: while it is on, the pieces of editor chrome stay hidden
// unless the author lets them back in one by one from the View menu. The set of pieces let in
// is emptied each time the mode turns on; outside the mode every piece follows its own setting.
import { createContext, type ReactNode, useCallback, useContext, useMemo, useState } from 'react';

/** A piece of editor chrome that distraction-free mode hides. */
export type ChromeKey = 'toolbar' | 'grammar' | 'spelling' | 'mechanics' | 'mentions' | 'links' | 'comments';

export interface DistractionFreeState {
  distractionFree: boolean;
  allowed: ReadonlySet<ChromeKey>;
  toggle: (key: ChromeKey) => void;
}

const NOTHING: ReadonlySet<ChromeKey> = new Set();

/** Whether a piece of chrome shows: in the mode only when let in, else as its setting says. */
export function chromeShown(state: Pick<DistractionFreeState, 'distractionFree' | 'allowed'>, key: ChromeKey, ordinary: boolean): boolean {
  return state.distractionFree ? state.allowed.has(key) : ordinary;
}

/** The allowances of one window shell, emptied whenever `distractionFree` turns on. */
export function useDistractionFreeState(distractionFree: boolean): DistractionFreeState {
  const [entry, setEntry] = useState({ on: distractionFree, allowed: NOTHING });
  let allowed = entry.allowed;
  if (entry.on !== distractionFree) {
    // Entering the mode lets nothing in yet; adjusted while drawing, so that nothing flashes.
    allowed = distractionFree ? NOTHING : entry.allowed;
    setEntry({ on: distractionFree, allowed });
  }
  const toggle = useCallback((key: ChromeKey) => {
    setEntry((current) => {
      const next = new Set(current.allowed);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return { ...current, allowed: next };
    });
  }, []);
  return useMemo(() => ({ distractionFree, allowed, toggle }), [distractionFree, allowed, toggle]);
}

const Allowances = createContext<DistractionFreeState>({ distractionFree: false, allowed: NOTHING, toggle: () => {} });

export function DistractionFreeAllowances({ value, children }: { value: DistractionFreeState; children: ReactNode }) {
  return <Allowances.Provider value={value}>{children}</Allowances.Provider>;
}

export const useDistractionFree = () => useContext(Allowances);
