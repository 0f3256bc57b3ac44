// The application preferences in a window: completing what the native side answered, applying
// them to the document and turning edited field text into stored values.
import { applyColorTheme, defaultColorThemeId, resolveAppearance, resolveColorThemeId } from '../theme/themes';
import { type AppPreferences, defaultSpellingSettings } from '../../native/preferences';

export function fillPreferenceDefaults(preferences: AppPreferences): AppPreferences {
  return {
    ...preferences,
    colorThemeId: preferences.colorThemeId ?? defaultColorThemeId,
    spelling: preferences.spelling ?? defaultSpellingSettings(),
    commentShortcuts: preferences.commentShortcuts !== false,
    lastCelebratedAppVersion: preferences.lastCelebratedAppVersion ?? null,
  };
}

/** A family name as one CSS string in single quotes, with the generic serif family behind it. */
export function editorFontFamilyValue(family: string): string {
  return `'${family.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}', serif`;
}

export const APP_FONT_SIZE_DEFAULT = 13;
export const EDITOR_FONT_SIZE_DEFAULT = 14;

// A size that is not a positive finite number (an unset or damaged value) shows the default.
const sizeOrDefault = (size: unknown, fallback: number) =>
  typeof size === 'number' && Number.isFinite(size) && size > 0 ? size : fallback;

/**
 * The whole points a size field sends for its text: 8 for an empty field, zero or no number;
 * the native side clamps the rest to 8..72.
 */
export function sizeFromFieldText(text: string): number {
  const value = Math.round(Number(text));
  return value === 0 || !Number.isFinite(value) ? 8 : value;
}

export function applyAppPreferences(
  preferences: AppPreferences,
  projectColorThemeId?: string | null,
  root: HTMLElement = document.documentElement,
): void {
  const mode = resolveAppearance(preferences.appearance);
  const theme = resolveColorThemeId(projectColorThemeId, preferences.colorThemeId);
  root.setAttribute('data-appearance', preferences.appearance ?? 'system');
  root.setAttribute('data-theme', mode);
  applyColorTheme(theme, mode, root);
  root.style.setProperty('--app-font-size', `${sizeOrDefault(preferences.applicationFontSizePt, APP_FONT_SIZE_DEFAULT)}pt`);
  root.style.setProperty('--editor-font-family', editorFontFamilyValue(preferences.editorFontFamily || 'Times New Roman'));
  root.style.setProperty('--editor-font-size', `${sizeOrDefault(preferences.editorFontSizePt, EDITOR_FONT_SIZE_DEFAULT)}pt`);
  root.style.setProperty('--editor-line-height', preferences.editorLineSpacing ?? '1.5');
}
