// The window's named keyboard shortcuts: their default combinations per platform, the
// parsing of accelerator texts (defaults and the user's overrides), the key name of a key
// press, the display text shown by the menus and the matching of a press to a shortcut.

export const SHORTCUTS = [
  ['global.search.focus', 'Ctrl+K', 'Meta+K'],
  ['global.escape.dismiss', 'Escape', 'Escape'],
  ['file.save', 'Ctrl+S', 'Meta+S'],
  ['file.application-settings', 'Ctrl+Comma', 'Meta+Comma'],
  ['edit.undo', 'Ctrl+Z', 'Meta+Z'],
  ['edit.redo', 'Ctrl+Y', 'Shift+Meta+Z'],
  ['edit.cut', 'Ctrl+X', 'Meta+X'],
  ['edit.copy', 'Ctrl+C', 'Meta+C'],
  ['edit.paste', 'Ctrl+V', 'Meta+V'],
  ['edit.select-all', 'Ctrl+A', 'Meta+A'],
  ['edit.find', 'Ctrl+F', 'Meta+F'],
  ['edit.find-replace', 'Ctrl+H', 'Alt+Meta+F'],
  ['view.distraction-free', 'F11', 'F11'],
  ['view.ai-panel', 'Ctrl+Shift+A', 'Meta+Shift+A'],
  ['format.bold', 'Ctrl+B', 'Meta+B'],
  ['format.italic', 'Ctrl+I', 'Meta+I'],
  ['format.underline', 'Ctrl+U', 'Meta+U'],
  ['format.bulleted-list', 'Ctrl+Shift+8', 'Meta+Shift+8'],
  ['format.numbered-list', 'Ctrl+Shift+7', 'Meta+Shift+7'],
  ['format.insert-link', 'Ctrl+L', 'Meta+L'],
  ['format.insert-image', 'Ctrl+Shift+I', 'Meta+Shift+I'],
  ['editor.toggle-markdown', 'Ctrl+E', 'Meta+E'],
  ['project.new-card', 'Ctrl+N', 'Meta+N'],
  ['project.new-card-stay', 'Ctrl+Shift+N', 'Meta+Shift+N'],
  ['edit.split-card', 'Ctrl+.', 'Meta+.'],
  ['edit.split-card-stay', 'Ctrl+Shift+.', 'Meta+Shift+.'],
  ['tabs.next', 'Ctrl+Tab', 'Ctrl+Tab'],
  ['tabs.previous', 'Ctrl+Shift+Tab', 'Ctrl+Shift+Tab'],
  ['tabs.close-editor', 'Ctrl+W', 'Meta+W'],
  ['editor.previous-card', 'Alt+ArrowUp', 'Alt+ArrowUp'],
  ['editor.next-card', 'Alt+ArrowDown', 'Alt+ArrowDown'],
] as const;

export type ShortcutId = (typeof SHORTCUTS)[number][0];
export const SHORTCUT_IDS: readonly ShortcutId[] = SHORTCUTS.map(([id]) => id);

/** Presses of these ids are kept from the page even when no handler takes them. */
export const ALWAYS_SWALLOWED: ReadonlySet<ShortcutId> = new Set<ShortcutId>(['format.insert-image']);

export interface ShortcutBinding {
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
  key: string;
}

export type ShortcutBindings = Record<ShortcutId, ShortcutBinding>;

const NAMED_KEYS = new Set(['tab', 'escape', 'comma', 'f11', 'enter', 'arrowup', 'arrowdown']);
const MODIFIERS = ['ctrl', 'shift', 'alt', 'meta'] as const;
type Modifier = (typeof MODIFIERS)[number];

export function isMacPlatform(nav: { platform?: string; userAgent?: string } | null | undefined = globalThis.navigator): boolean {
  if (!nav) return false;
  return /Mac|iPhone|iPad|iPod/.test(nav.platform || nav.userAgent || '');
}

const TOKEN_ALIASES: Record<string, string> = {
  ',': 'comma',
  esc: 'escape',
  control: 'ctrl',
  cmd: 'meta',
  command: 'meta',
  '⌘': 'meta',
  option: 'alt',
  '⌥': 'alt',
  return: 'enter',
};

export function normalizeShortcutToken(token: string): string {
  const lower = token.trim().toLowerCase();
  return TOKEN_ALIASES[lower] ?? lower;
}

/** The binding an accelerator text names, or null when the text is not a valid combination. */
export function parseShortcut(text: string): ShortcutBinding | null {
  const parts = text
    .split('+')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  // "Ctrl++" cannot name the plus key: splitting leaves no key, and the text is invalid.
  if (parts.length === 0) return null;
  const binding: ShortcutBinding = { ctrl: false, shift: false, alt: false, meta: false, key: '' };
  for (const part of parts.slice(0, -1)) {
    const modifier = normalizeShortcutToken(part);
    if (!(MODIFIERS as readonly string[]).includes(modifier)) return null;
    binding[modifier as Modifier] = true;
  }
  const key = normalizeShortcutToken(parts[parts.length - 1]);
  if (key === '' || (MODIFIERS as readonly string[]).includes(key)) return null;
  if (key.length > 1 && !NAMED_KEYS.has(key)) return null;
  binding.key = key;
  return binding;
}

export function defaultShortcutBindings(mac: boolean): ShortcutBindings {
  const bindings = {} as ShortcutBindings;
  for (const [id, other, onMac] of SHORTCUTS) {
    const parsed = parseShortcut(mac ? onMac : other);
    if (!parsed) throw new Error(`invalid default shortcut for ${id}`);
    bindings[id] = parsed;
  }
  return bindings;
}

/** The bindings with every valid override of a known id in place of its default. */
export function applyShortcutOverrides(bindings: ShortcutBindings, overrides: unknown): ShortcutBindings {
  const next = { ...bindings };
  if (!overrides || typeof overrides !== 'object' || Array.isArray(overrides)) return next;
  for (const [id, value] of Object.entries(overrides as Record<string, unknown>)) {
    if (!(SHORTCUT_IDS as readonly string[]).includes(id) || typeof value !== 'string') continue;
    const parsed = parseShortcut(value);
    if (parsed) next[id as ShortcutId] = parsed;
  }
  return next;
}

/** The key name of a press: the comma and the digits by their physical key, the rest by what they type. */
export function eventShortcutKey(event: { key: string; code?: string }): string {
  if (event.code === 'Comma' || event.key === ',') return 'comma';
  if (event.code?.startsWith('Digit')) return event.code.slice(5);
  return event.key.toLowerCase();
}

const KEY_TEXT: Record<string, string> = { comma: ',', escape: 'Escape', tab: 'Tab', f11: 'F11', arrowup: '↑', arrowdown: '↓' };

export function formatShortcut(binding: ShortcutBinding, mac: boolean): string {
  const key = KEY_TEXT[binding.key] ?? (binding.key.length === 1 ? binding.key.toUpperCase() : binding.key);
  if (mac) {
    return `${binding.ctrl ? '⌃' : ''}${binding.alt ? '⌥' : ''}${binding.shift ? '⇧' : ''}${binding.meta ? '⌘' : ''}${key}`;
  }
  const parts: string[] = [];
  if (binding.ctrl) parts.push('Ctrl');
  if (binding.alt) parts.push('Alt');
  if (binding.shift) parts.push('Shift');
  if (binding.meta) parts.push('Meta');
  parts.push(key);
  return parts.join('+');
}

export interface ShortcutPress {
  key: string;
  code?: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/** The first shortcut, in the fixed order, whose combination the press makes exactly. */
export function matchShortcut(bindings: ShortcutBindings, event: ShortcutPress): ShortcutId | null {
  const key = eventShortcutKey(event);
  for (const id of SHORTCUT_IDS) {
    const b = bindings[id];
    if (b.key === key && b.ctrl === event.ctrlKey && b.shift === event.shiftKey && b.alt === event.altKey && b.meta === event.metaKey) {
      return id;
    }
  }
  return null;
}
