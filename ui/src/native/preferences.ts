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

/** Follows changes of the stored preferences, from any window; answers the unsubscribe function. */
export function subscribeAppPreferencesChanged(callback: () => void): () => void {
  return subscribe('app-preferences-changed', () => callback());
}
