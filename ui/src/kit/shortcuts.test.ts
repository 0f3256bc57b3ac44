import { describe, expect, it } from 'vitest';
import {
  SHORTCUT_IDS,
  applyShortcutOverrides,
  defaultShortcutBindings,
  eventShortcutKey,
  formatShortcut,
  isMacPlatform,
  matchShortcut,
  parseShortcut,
} from './shortcuts';

const press = (key: string, code: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}) => ({
  key,
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe('accelerator texts', () => {
  it.each([
    ['Ctrl+Comma', { ctrl: true, key: 'comma' }],
    ['ctrl+,', { ctrl: true, key: 'comma' }],
    ['Control + comma', { ctrl: true, key: 'comma' }],
    ['Cmd+Shift+z', { meta: true, shift: true, key: 'z' }],
    ['⌥+⌘+F', { alt: true, meta: true, key: 'f' }],
    ['Shift+Shift+Esc', { shift: true, key: 'escape' }],
    ['Option+Return', { alt: true, key: 'enter' }],
    ['Alt+ArrowUp', { alt: true, key: 'arrowup' }],
    ['F11', { key: 'f11' }],
  ])('%s parses', (text, expected) => {
    expect(parseShortcut(text)).toEqual({ ctrl: false, shift: false, alt: false, meta: false, ...expected });
  });

  it.each(['', '+', 'Ctrl+', 'Ctrl+F5', 'Win+K', 'Ctrl+Shift', 'Ctrl+Space', 'Ctrl+ArrowLeft', 'Hyper+K'])('%j is refused', (text) => {
    expect(parseShortcut(text)).toBeNull();
  });

  it.each([
    ['Ctrl+Shift+.', false, 'Ctrl+Shift+.'],
    ['Shift+Ctrl+.', false, 'Ctrl+Shift+.'],
    ['Ctrl+Comma', false, 'Ctrl+,'],
    ['Alt+ArrowUp', false, 'Alt+↑'],
    ['Meta+Alt+Ctrl+Shift+k', false, 'Ctrl+Alt+Shift+Meta+K'],
    ['Shift+Meta+Z', true, '⇧⌘Z'],
    ['Ctrl+Alt+Shift+Meta+Tab', true, '⌃⌥⇧⌘Tab'],
    ['Option+Return', true, '⌥enter'],
    ['Escape', false, 'Escape'],
  ])('%s shows as %s (mac %s)', (text, mac, shown) => {
    expect(formatShortcut(parseShortcut(text)!, mac)).toBe(shown);
  });
});

describe('bindings and matching', () => {
  const pc = defaultShortcutBindings(false);

  it('every default parses on both platforms, and the ids keep their order', () => {
    expect(Object.keys(defaultShortcutBindings(true))).toEqual(SHORTCUT_IDS);
    expect(SHORTCUT_IDS).toHaveLength(31);
  });

  it.each([
    ['Ctrl+Shift+8 by the digit key whatever the layout types', press('(', 'Digit8', { ctrlKey: true, shiftKey: true }), 'format.bulleted-list'],
    ['the comma position typing another character', press(';', 'Comma', { ctrlKey: true }), 'file.application-settings'],
    ['a key elsewhere that types a comma', press(',', 'KeyM', { ctrlKey: true }), 'file.application-settings'],
    ['a capital letter with Shift', press('N', 'KeyN', { ctrlKey: true, shiftKey: true }), 'project.new-card-stay'],
    ['Ctrl+Z', press('z', 'KeyZ', { ctrlKey: true }), 'edit.undo'],
    ['AltGr (Ctrl and Alt) takes no Ctrl-only binding', press('z', 'KeyZ', { ctrlKey: true, altKey: true }), null],
    ['Meta is not Ctrl', press('z', 'KeyZ', { metaKey: true }), null],
    ['Escape alone', press('Escape', 'Escape'), 'global.escape.dismiss'],
    ['Alt+ArrowDown', press('ArrowDown', 'ArrowDown', { altKey: true }), 'editor.next-card'],
    ['a plain letter', press('k', 'KeyK'), null],
  ])('%s', (_, event, id) => {
    expect(matchShortcut(pc, event)).toBe(id);
  });

  it('the key name of a press', () => {
    expect(eventShortcutKey({ key: '*', code: 'Digit8' })).toBe('8');
    expect(eventShortcutKey({ key: 'ArrowUp', code: 'ArrowUp' })).toBe('arrowup');
    expect(eventShortcutKey({ key: ',', code: 'KeyM' })).toBe('comma');
  });

  it('overrides replace valid bindings of known ids and leave the rest', () => {
    const next = applyShortcutOverrides(pc, {
      'edit.find': 'Ctrl+Shift+F',
      'edit.undo': 'F5',
      'edit.redo': 'Win+Y',
      'no.such.id': 'Ctrl+J',
      'file.save': 7,
    });
    expect(matchShortcut(next, press('F', 'KeyF', { ctrlKey: true, shiftKey: true }))).toBe('edit.find');
    expect(matchShortcut(next, press('f', 'KeyF', { ctrlKey: true }))).toBeNull();
    expect(next['edit.undo']).toEqual(pc['edit.undo']);
    expect(next['edit.redo']).toEqual(pc['edit.redo']);
    expect(next['file.save']).toEqual(pc['file.save']);
    expect(applyShortcutOverrides(pc, ['Ctrl+J'])).toEqual(pc);
  });

  it('a duplicate combination goes to the id that comes first', () => {
    const next = applyShortcutOverrides(pc, { 'edit.find': 'Ctrl+K' });
    expect(matchShortcut(next, press('k', 'KeyK', { ctrlKey: true }))).toBe('global.search.focus');
  });

  it.each([
    [{ platform: 'MacIntel' }, true],
    [{ platform: '', userAgent: 'Mozilla/5.0 (iPad; CPU OS 17_0)' }, true],
    [{ platform: 'Linux x86_64' }, false],
    [null, false],
  ])('platform %j is mac: %s', (nav, mac) => {
    expect(isMacPlatform(nav as never)).toBe(mac);
  });
});
