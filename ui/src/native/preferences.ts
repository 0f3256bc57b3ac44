// The application preferences as the native side stores them, and the event that tells every
// window they changed.
import { subscribe } from './backend';
import type { AppPreferences as NativeAppPreferences } from './generated/nativeCommands';

export type AppearanceMode = NativeAppPreferences['appearance'];

export type LineSpacing = NativeAppPreferences['editorLineSpacing'];

/** The preferences as the windows read them: the members they use, each optional, the rest carried as they came. */
export interface AppPreferences
  extends Partial<
    Pick<
      NativeAppPreferences,
      | 'appearance'
      | 'colorThemeId'
      | 'applicationFontSizePt'
      | 'editorFontSizePt'
      | 'editorFontFamily'
      | 'editorLineSpacing'
      | 'reopenLastProjectOnLaunch'
      | 'commentShortcuts'
      | 'defaultProjectsFolder'
      | 'firstRunTutorialPromptCompleted'
      | 'firstRunTelemetryPromptCompleted'
      | 'telemetryEnabled'
      | 'lastCelebratedAppVersion'
    >
  > {
  spelling?: unknown;
  [other: string]: unknown;
}

export function defaultSpellingSettings() {
  const both = () => ({ spelling: true, mechanics: true });
  return {
    globalLanguageOverride: null,
    checkSpellingWhileTyping: true,
    checkMechanicsWhileTyping: true,
    globalFieldDefaults: { title: both(), body: both(), defaultField: both() },
    learnedWords: [],
  };
}

let readAtStart: AppPreferences | null = null;

/**
 * Reads the stored preferences as the page starts, beside the fetch of the window's code, so
 * that the window's first drawing already has them; settles once they are read (or could not be).
 */
export function readPreferencesAtStart(read: () => Promise<AppPreferences>): Promise<void> {
  return read().then(
    (answer) => {
      readAtStart = answer;
    },
    () => {},
  );
}

/** The preferences read as the page started, taken by the first to ask; null when they were not. */
export function takePreferencesReadAtStart(): AppPreferences | null {
  const taken = readAtStart;
  readAtStart = null;
  return taken;
}

/** Follows changes of the stored preferences, from any window; answers the unsubscribe function. */
export function subscribeAppPreferencesChanged(callback: () => void): () => void {
  return subscribe('app-preferences-changed', () => callback());
}
