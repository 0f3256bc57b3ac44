// Distraction-free mode of a window: while it is on, the pieces of editor chrome stay hidden
// unless the author lets them back in one by one from the View menu. The set of pieces let in
// is emptied each time the mode turns on; outside the mode every piece follows its own setting.
import { createContext, type ReactNode, useContext } from 'react';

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

/** The pieces let in once the mode is switched: none as it turns on, those held as it turns off. */
export const allowedAfterSwitch = (on: boolean, held: ReadonlySet<ChromeKey>): ReadonlySet<ChromeKey> => (on ? NOTHING : held);

/** The pieces let in once one is let in, or hidden again. */
export function toggledAllowance(held: ReadonlySet<ChromeKey>, key: ChromeKey): ReadonlySet<ChromeKey> {
  const next = new Set(held);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

const Allowances = createContext<DistractionFreeState>({ distractionFree: false, allowed: NOTHING, toggle: () => {} });

export function DistractionFreeAllowances({ value, children }: { value: DistractionFreeState; children: ReactNode }) {
  return <Allowances.Provider value={value}>{children}</Allowances.Provider>;
}

export const useDistractionFree = () => useContext(Allowances);
