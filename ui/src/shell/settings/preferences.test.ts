import { describe, expect, it } from 'vitest';
import { applyAppPreferences, editorFontFamilyValue, fillPreferenceDefaults, sizeFromFieldText } from './preferences';

describe('settings values', () => {
  it.each([
    ['', 8],
    ['0', 8],
    ['abc', 8],
    ['1e999', 8],
    ['12', 12],
    ['100', 100],
    ['13.6', 14],
    ['-3', -3],
  ])('the size field text %j sends %d', (text, size) => {
    expect(sizeFromFieldText(text)).toBe(size);
  });

  it.each([
    ['Times New Roman', "'Times New Roman', serif"],
    ["O'Neil Sans", "'O\\'Neil Sans', serif"],
    ['Back\\slash', "'Back\\\\slash', serif"],
  ])('the family %j becomes %s', (family, value) => {
    expect(editorFontFamilyValue(family)).toBe(value);
  });

  it('fills the missing fields and keeps the rest', () => {
    const filled = fillPreferenceDefaults({ commentShortcuts: false, editorFontSizePt: 20 });
    expect(filled).toMatchObject({ colorThemeId: 'norvi', commentShortcuts: false, editorFontSizePt: 20, lastCelebratedAppVersion: null });
    expect(filled.spelling).toMatchObject({ checkSpellingWhileTyping: true, learnedWords: [] });
    expect(fillPreferenceDefaults({}).commentShortcuts).toBe(true);
  });

  it.each([
    [{ applicationFontSizePt: 16, editorFontSizePt: 20 }, '16pt', '20pt'],
    [{ applicationFontSizePt: 0, editorFontSizePt: NaN }, '13pt', '14pt'],
  ])('applies the sizes of %j', (sizes, app, editor) => {
    const root = document.createElement('div');
    applyAppPreferences({ appearance: 'light', editorFontFamily: 'Georgia', editorLineSpacing: '2', ...sizes }, 'frost', root);
    expect(root.style.getPropertyValue('--app-font-size')).toBe(app);
    expect(root.style.getPropertyValue('--editor-font-size')).toBe(editor);
    expect(root.style.getPropertyValue('--editor-font-family')).toBe("'Georgia', serif");
    expect(root.style.getPropertyValue('--editor-line-height')).toBe('2');
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(root.getAttribute('data-color-theme')).toBe('frost');
  });
});
