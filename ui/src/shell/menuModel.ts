// The title bar's eight menus as data, built from the window's action context (its stores and
// what it shows): every label, enabled state, check mark and accelerator is current whenever a
// menu is shown. The menus are laid out from the rows of the action table:
// each menu or submenu lists the rows placed in it, in the table's order, with a separator
// between neighbouring groups.
import { commentsHubState } from '../editor/commentsHub';
import { grammarState } from '../grammar/grammarStore';
import type { AppMenu, AppMenuEntry } from './menuTypes';
import { type ActionContext, omitFile, projectOpen } from './actionContext';
import { TABLE, type MenuRow, actionItem, isMenuRow } from './actions';

export type { AppMenu, AppMenuEntry, MenuEditorSession, PaletteCommand, RecentEntry } from './menuTypes';
export { recentLabel } from './actions';

const MENUS: readonly { id: string; label: string; disabled?: (c: ActionContext) => boolean }[] = [
  { id: 'file', label: 'File' },
  { id: 'edit', label: 'Edit' },
  { id: 'view', label: 'View' },
  { id: 'project', label: 'Project', disabled: (c) => !projectOpen(c) },
  { id: 'format', label: 'Format' },
  { id: 'tools', label: 'Tools' },
  { id: 'window', label: 'Window' },
  { id: 'help', label: 'Help' },
];

const rowsIn = new Map<string, MenuRow[]>();
for (const row of TABLE.filter(isMenuRow)) rowsIn.set(row.menu, [...(rowsIn.get(row.menu) ?? []), row]);

// The entries a row draws; null when the menu does not show it.
function drawRow(row: MenuRow, c: ActionContext): AppMenuEntry[] | null {
  if (row.shown && !row.shown(c)) return null;
  if ('list' in row) return row.list(c);
  if ('run' in row) return [actionItem(row.id, c)];
  const items = entriesOf(`${row.menu}/${row.id}`, c);
  if (row.kind === 'group') return [{ type: 'group', id: row.id, label: row.label, items }];
  const extra: { disabled?: boolean; icon?: string } = {};
  if (row.disabled) extra.disabled = row.disabled(c);
  if (row.icon) extra.icon = row.icon;
  return [{ type: 'submenu', id: row.id, label: row.label, ...extra, items }];
}

function entriesOf(path: string, c: ActionContext): AppMenuEntry[] {
  const out: AppMenuEntry[] = [];
  let group: string | undefined;
  for (const row of rowsIn.get(path) ?? []) {
    const drawn = drawRow(row, c);
    if (!drawn) continue;
    if (group !== undefined && row.group !== group) out.push({ type: 'separator', id: `sep-${path.replace(/\//g, '-')}-${row.group}` });
    group = row.group;
    out.push(...drawn);
  }
  return out;
}

/**
 * The menus; the entries of each are laid out the first time they are read (as the menu opens),
 * so that a window's first page lays out none of the menus it does not open.
 */
export function buildAppMenus(c: ActionContext): AppMenu[] {
  const menus = MENUS.map(({ id, label, disabled }): AppMenu => {
    let items: AppMenuEntry[] | null = null;
    return {
      id,
      label,
      ...(disabled ? { disabled: disabled(c) } : {}),
      get items() {
        return (items ??= entriesOf(id, c));
      },
    };
  });
  return omitFile(c) ? menus.slice(1) : menus;
}

/** Every entry of the model, submenus and groups opened up, in order. */
export function flattenMenus(menus: AppMenu[]): AppMenuEntry[] {
  const out: AppMenuEntry[] = [];
  const walk = (entries: AppMenuEntry[]) => {
    for (const entry of entries) {
      out.push(entry);
      if (entry.type === 'submenu' || entry.type === 'group') walk(entry.items);
    }
  };
  menus.forEach((menu) => walk(menu.items));
  return out;
}

/** Equal as a build of the menus reads them: the same value, or arrays and plain objects of equal members. */
function sameInput(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((x, i) => sameInput(x, b[i]));
  const plain = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype;
  if (!plain(a) || !plain(b)) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => key in b && sameInput(a[key], b[key]));
}

/**
 * What a build of the menus reads from the context: the states its stores hold, the page's references
 * and grammar highlighting switches, and what the window shows beside them (read now).
 */
export function menuInputs(c: ActionContext): Record<string, unknown> {
  const page = { referencesOpen: commentsHubState().referencesOpen, grammarHighlighting: grammarState().enabled };
  return { workspace: c.workspace.current(), window: c.window.get(), editor: c.editor.get(), page, native: c.native, shortcuts: c.shortcuts.get() };
}

export const sameMenuInputs = (a: Record<string, unknown>, b: Record<string, unknown>): boolean => sameInput(a, b);
