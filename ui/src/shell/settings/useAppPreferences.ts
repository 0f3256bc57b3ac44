// The application's preferences as a window shows them: read when the window starts and again
// whenever another window changes them, and applied to the page with the project's colour
// theme (following the system's appearance while the preferences say "system"). A window whose
// actions read the preferences holds them in its window store.
import { type Dispatch, type SetStateAction, useCallback, useEffect, useInsertionEffect, useState } from 'react';
import type { Backend } from '../../native/backend';
import { watchSystemAppearance } from '../theme/themes';
import { type AppPreferences, takePreferencesReadAtStart, subscribeAppPreferencesChanged } from '../../native/preferences';
import { sameJson } from '../../kit/store';
import { applyAppPreferences, fillPreferenceDefaults } from './preferences';
import { type WindowKind, type WindowState, type WindowStore, createWindowStore, setWindow, useWindowValue } from '../windowStore';

/**
 * A window's store holding the preferences the page read as it started, so that the window's first
 * draw shows them; the first store made so takes them, a later one reads them at mount.
 */
export function createWindowStoreWithPreferences(kind: WindowKind = 'project', seed: Partial<WindowState> = {}): WindowStore {
  const first = takePreferencesReadAtStart();
  return createWindowStore(kind, first ? { ...seed, preferences: fillPreferenceDefaults(first) } : seed);
}

export function useAppPreferences(
  backend: Backend,
  projectThemeId: string | null | undefined,
  windowStore?: WindowStore,
): [AppPreferences | null, Dispatch<SetStateAction<AppPreferences | null>>] {
  // A window that gives its store seeded it as it made it; the read below confirms what it holds.
  const [own] = useState(() => windowStore ?? createWindowStoreWithPreferences());
  const store = windowStore ?? own;
  const preferences = useWindowValue(store, (w) => w.preferences);
  const setPreferences = useCallback((next: SetStateAction<AppPreferences | null>) => setWindow(store, 'preferences', next), [store]);
  useEffect(() => {
    let live = true;
    const load = () =>
      backend.getAppPreferences().then(
        (answer: AppPreferences) => {
          if (!live) return;
          const next = fillPreferenceDefaults(answer);
          setPreferences((held) => (held && sameJson(held, next) ? held : next));
        },
        () => {},
      );
    void load();
    const stop = subscribeAppPreferencesChanged(() => void load());
    return () => {
      live = false;
      stop();
    };
  }, [backend]);
  // Applied before the page's elements are put in place: a first page styled in the default
  // colours (a field focused as it mounts has its style worked out at once) and then in the
  // author's would flash, and its controls would fade from the one to the other.
  useInsertionEffect(() => {
    if (!preferences) return;
    applyAppPreferences(preferences, projectThemeId);
    if (preferences.appearance !== 'system' && preferences.appearance !== undefined) return;
    return watchSystemAppearance(() => applyAppPreferences(preferences, projectThemeId));
  }, [preferences, projectThemeId]);
  return [preferences, setPreferences];
}
