// The application preferences as the native side stores them, and the event that tells every
// window they changed.
import { subscribe } from './backend';

export type AppearanceMode = 'light' | 'dark' | 'system';

export type LineSpacing = '1' | '1.5' | '2' | '2.5' | '3';

export interface AppPreferences {
  appearance?: AppearanceMode;
  colorThemeId?: string;
  applicationFontSizePt?: number;
  editorFontSizePt?: number;
  editorFontFamily?: string;
  editorLineSpacing?: LineSpacing;
  reopenLastProjectOnLaunch?: boolean;
  commentShortcuts?: boolean;
  defaultProjectsFolder?: string | null;
  spelling?: unknown;
  firstRunTutorialPromptCompleted?: boolean;
  firstRunTelemetryPromptCompleted?: boolean;
  telemetryEnabled?: boolean;
  lastCelebratedAppVersion?: string | null;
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
