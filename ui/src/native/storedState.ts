// A state of the project's that every window holds a copy of (the spelling lists, the grammar
// switches): a change is stored over the copy it was made from, and the native side refuses it
// when another window has stored a change since. The refused change is made again over the state
// read afresh, a few times at most.

const ATTEMPTS = 3;

export interface StoredState<S> {
  /** Stores `next`, made from `expected`; refused when the stored state is no longer `expected`. */
  store: (next: S, expected: S) => Promise<S>;
  read: () => Promise<S>;
  /** Whether the window still holds the project the change was made in. */
  current: () => boolean;
}

/**
 * Stores what `change` makes of `held`; answers the state stored, or the state read afresh when
 * every attempt was refused, or null when nothing could be stored or read.
 */
export async function changeStoredState<S>(held: S, change: (current: S) => S, io: StoredState<S>): Promise<{ stored: boolean; state: S } | null> {
  let current = held;
  for (let attempt = 1; ; attempt++) {
    try {
      return { stored: true, state: await io.store(change(current), current) };
    } catch {
      if (!io.current()) return null;
      try {
        current = await io.read();
      } catch {
        return null;
      }
      if (attempt === ATTEMPTS) return { stored: false, state: current };
    }
  }
}
