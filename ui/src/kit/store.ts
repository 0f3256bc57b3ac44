// A value the page keeps outside React, that components read through `useStore` and that tells
// its listeners when it changes. Every window is its own page, so a module-level store is the
// window's.
import { type MutableRefObject, useSyncExternalStore } from 'react';

export interface Store<T> {
  /** The value held. */
  get: () => T;
  /** Takes a value; the listeners hear of it unless it equals the one held (then it is not taken). */
  set: (next: T) => void;
  /** Takes the value made from the one held. */
  update: (change: (current: T) => T) => void;
  /** Tells the listeners without a new value (a change inside what the store stands for). */
  notify: () => void;
  /** Adds a listener; the returned function takes it away. */
  subscribe: (listener: () => void) => () => void;
  /** Puts a value in place without telling anyone and drops every listener, as a fresh page has none. */
  reset: (value: T) => void;
}

export interface StoreOptions<T> {
  /** When a value counts as the one held; identity unless given. */
  equal?: (held: T, next: T) => boolean;
}

export function createStore<T>(initial: T, { equal = Object.is }: StoreOptions<T> = {}): Store<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  // A listener that goes while the others are told is still told this once; one added meanwhile is not.
  const notify = () => [...listeners].forEach((listener) => listener());
  const set = (next: T) => {
    if (equal(value, next)) return;
    value = next;
    notify();
  };
  return {
    get: () => value,
    set,
    update: (change) => set(change(value)),
    notify,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    reset: (next) => {
      value = next;
      listeners.clear();
    },
  };
}

/** Compares two values by their JSON text: stores of plain data keep an equal value's identity. */
export const sameJson = <T,>(held: T, next: T): boolean => held === next || JSON.stringify(held) === JSON.stringify(next);

/** The store's value (or the part `select` takes of it) in a component, drawn again when it changes. */
export function useStore<T>(store: Pick<Store<T>, 'get' | 'subscribe'>): T;
export function useStore<T, S>(store: Pick<Store<T>, 'get' | 'subscribe'>, select: (value: T) => S): S;
export function useStore<T, S>(store: Pick<Store<T>, 'get' | 'subscribe'>, select?: (value: T) => S): T | S {
  return useSyncExternalStore<T | S>(store.subscribe, select ? () => select(store.get()) : store.get);
}

/** One member of a store of objects as a ref: reading it reads the store, assigning it writes the store. */
export function storeRef<T extends object, K extends keyof T>(store: Pick<Store<T>, 'get' | 'update'>, key: K): MutableRefObject<T[K]> {
  return {
    get current() {
      return store.get()[key];
    },
    set current(value: T[K]) {
      store.update((held) => (Object.is(held[key], value) ? held : { ...held, [key]: value }));
    },
  };
}
