// The window's shortcut registry: the bindings (defaults, then the user's overrides once
// they have arrived), one capture-phase keydown listener and the handlers that components
// register per shortcut, asked in the order they registered.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../native/backend';
import { type Store, createStore, useStore } from './store';
import {
  ALWAYS_SWALLOWED,
  type ShortcutBindings,
  type ShortcutId,
  applyShortcutOverrides,
  defaultShortcutBindings,
  formatShortcut,
  isMacPlatform,
  matchShortcut,
} from './shortcuts';

/** A handler declines a press by answering false; anything else means it took it. */
export type ShortcutHandler = () => boolean | void;

/** The window's bindings and the platform their texts are written for. */
export interface ShortcutKeys {
  bindings: ShortcutBindings;
  mac: boolean;
}

/** The text a menu shows for a shortcut, as the window's bindings have it. */
export const acceleratorIn = (keys: ShortcutKeys, id: ShortcutId): string => formatShortcut(keys.bindings[id], keys.mac);

/** The window's bindings with the user's overrides over the defaults (the defaults alone until the overrides arrive). */
export const shortcutKeysFor = (mac: boolean, overrides: unknown = {}): ShortcutKeys => ({ bindings: applyShortcutOverrides(defaultShortcutBindings(mac), overrides), mac });

export interface ShortcutBindingsValue {
  bindings: ShortcutBindings;
  mac: boolean;
  /** The same bindings as a store, for what reads them outside React (the menus' rows). */
  keys: Pick<Store<ShortcutKeys>, 'get' | 'subscribe'>;
  register: (id: ShortcutId, handler: ShortcutHandler) => () => void;
}

const ShortcutContext = createContext<ShortcutBindingsValue | null>(null);

export function ShortcutBindingsProvider({ backend, children }: { backend: Pick<Backend, 'getShortcutOverrides'>; children: ReactNode }) {
  const mac = useMemo(() => isMacPlatform(), []);
  const [keys] = useState(() => createStore<ShortcutKeys>(shortcutKeysFor(mac)));
  const { bindings } = useStore(keys);
  const handlers = useRef(new Map<ShortcutId, ShortcutHandler[]>());

  useEffect(() => {
    let current = true;
    Promise.resolve()
      .then(() => backend.getShortcutOverrides())
      .then(
        (overrides: unknown) => current && keys.set(shortcutKeysFor(mac, overrides)),
        () => {},
      );
    return () => {
      current = false;
    };
  }, [backend, mac, keys]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const id = matchShortcut(bindings, event);
      if (!id) return;
      const list = [...(handlers.current.get(id) ?? [])];
      const handled = list.some((handler) => handler() !== false);
      if (handled || ALWAYS_SWALLOWED.has(id)) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [bindings]);

  const register = useCallback((id: ShortcutId, handler: ShortcutHandler) => {
    const list = handlers.current.get(id) ?? [];
    handlers.current.set(id, [...list, handler]);
    return () => {
      handlers.current.set(
        id,
        (handlers.current.get(id) ?? []).filter((h) => h !== handler),
      );
    };
  }, []);

  const value = useMemo<ShortcutBindingsValue>(
    () => ({ bindings, mac, keys, register }),
    [bindings, mac, keys, register],
  );
  return <ShortcutContext.Provider value={value}>{children}</ShortcutContext.Provider>;
}

export function useShortcutBindings(): ShortcutBindingsValue {
  const value = useContext(ShortcutContext);
  if (!value) throw new Error('useShortcutBindings requires ShortcutBindingsProvider');
  return value;
}

/** The same, for components that also live in windows without a registry. */
export function useOptionalShortcutBindings(): ShortcutBindingsValue | null {
  return useContext(ShortcutContext);
}

/** Registers a handler for the component's lifetime; it always calls the latest callback. */
export function useShortcut(id: ShortcutId, callback: ShortcutHandler) {
  const { register } = useShortcutBindings();
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(() => register(id, () => latest.current()), [id, register]);
}
