// Handlers of constant identity for memoised children: the function handed out stays the same
// from one draw to the next and calls the one given in the latest draw, so a child that is
// handed it and nothing else new can skip the draws of its parent.
import { useCallback, useRef } from 'react';

/** A function of constant identity that calls the latest `fn`. */
export function useLatestCallback<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R;
/** The same for an optional handler: undefined while none is given. */
export function useLatestCallback<A extends unknown[], R>(fn: ((...args: A) => R) | undefined): ((...args: A) => R) | undefined;
export function useLatestCallback<A extends unknown[], R>(fn: ((...args: A) => R) | undefined): ((...args: A) => R) | undefined {
  const latest = useRef(fn);
  latest.current = fn;
  const stable = useCallback((...args: A) => latest.current!(...args), []);
  return fn ? stable : undefined;
}

/** The value of an earlier draw while `equal` finds the latest one the same: memoised children
 * handed it skip the draws in which only its object is new. */
export function useKeptWhileEqual<T>(value: T, equal: (a: T, b: T) => boolean): T {
  const kept = useRef(value);
  if (kept.current !== value && !equal(kept.current, value)) kept.current = value;
  return kept.current;
}

/** Whether two lists hold the same items in the same order (`sameItem` telling, else identity). */
export function sameItems<T>(a: readonly T[], b: readonly T[], sameItem: (x: T, y: T) => boolean = Object.is): boolean {
  return a.length === b.length && a.every((item, i) => sameItem(item, b[i]));
}

/** Whether two lists of records hold the same ids in the same places. */
export function sameIdsInPlace<T extends { id: string }>(a: readonly T[], b: readonly T[]): boolean {
  return sameItems(a, b, (x, y) => x === y || x.id === y.id);
}
