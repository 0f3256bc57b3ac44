// The application's preferences as a window shows them: read when the window starts and again
// whenever another window changes them, and applied to the page with the project's colour
// theme (following the system's appearance while the preferences say "system"). A window whose
// actions read the preferences holds them in its window store.
import { type Dispatch, type SetStateAction, useCallback, useEffect, useState } from 'react';
import type { Backend } from '../../native/backend';
import { watchSystemAppearance } from '../theme/themes';
import { type AppPreferences, takePreferencesReadAtStart, subscribeAppPreferencesChanged } from '../../native/preferences';
import { sameJson } from '../../kit/store';
import { applyAppPreferences, fillPreferenceDefaults } from './preferences';
import { type WindowStore, createWindowStore, setWindow, useWindowValue } from '../windowStore';

export function useAppPreferences(
  backend: Backend,
  projectThemeId: string | null | undefined,
  windowStore?: WindowStore,
): [AppPreferences | null, Dispatch<SetStateAction<AppPreferences | null>>] {
  const [own] = useState(() => windowStore ?? createWindowStore());
  const store = windowStore ?? own;
  // The preferences the page read as it started are drawn at once; the read below confirms them.
  useState(() => {
    const first = takePreferencesReadAtStart();
    if (first && store.get().preferences === null) setWindow(store, 'preferences', fillPreferenceDefaults(first));
  });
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
  useEffect(() => {
    if (!preferences) return;
    applyAppPreferences(preferences, projectThemeId);
    if (preferences.appearance !== 'system' && preferences.appearance !== undefined) return;
    return watchSystemAppearance(() => applyAppPreferences(preferences, projectThemeId));
  }, [preferences, projectThemeId]);
  return [preferences, setPreferences];
}
