import { describe, expect, it } from 'vitest';
import { ACTION_ROWS, SHORTCUT_ACTIONS, paletteCommands, pressAction, runAction } from './actions';
import { type AppMenu, type AppMenuEntry, type MenuActions, type MenuEditorSession, type MenuState, buildAppMenus } from './menuModel';
import { shellShortcutTable, type MainShellShortcutProps } from './MainShellShortcuts';
import { FORMAT_COMMANDS } from '../editor/formatCommands';
import { defaultShortcutBindings } from '../kit/shortcuts';
import { menuStateFor, recording } from './menuTestState';

type Item = Extract<AppMenuEntry, { type: 'item' }>;

// Every item of the model with the menu path it sits under ("tools/references").
const placedItems = (menus: AppMenu[]) => {
  const out: { path: string; item: Item }[] = [];
  const walk = (path: string, entries: AppMenuEntry[]) => {
    for (const e of entries) {
      if (e.type === 'item') out.push({ path, item: e });
      else if (e.type === 'submenu') walk(`${path}/${e.id}`, e.items);
      else if (e.type === 'group') walk(path, e.items);
    }
  };
  menus.forEach((menu) => walk(menu.id, menu.items));
  return out;
};

// Items the menu model builds itself: format commands, the editor's own choosers, and the
// lists drawn from the window (recent projects, boards to create on, project windows).
const builtByTheModel = (id: string) =>
  id in FORMAT_COMMANDS ||
  ['insert-link', 'footnote', 'reference', 'caption', 'insert-file', 'insert-image', 'associate-image'].includes(id) ||
  /^(recent-|create-(note|task)-|window-)/.test(id);

const everything: Partial<MenuState> = {
  projectOpen: true,
  boardOpen: true,
  kanbanBoardOpen: true,
  cardOpen: true,
  editorActive: true,
  formatEnabled: true,
  canUndo: true,
  canRedo: true,
  canSplitCard: true,
  canAddComment: true,
  aiPanelAvailable: true,
  cardNavigation: { previousId: 'c1', nextId: 'c3' },
  recents: [{ path: '/w/Novel' }],
  createNoteBoards: [{ id: 'n1', name: 'Notes' }],
  canCreateFromSelection: true,
};

// A window with everything open, whose actions and editor record what they were asked to do.
const recordingWindow = (over: Partial<MenuState> = {}) => {
  const calls: string[] = [];
  const s = menuStateFor({
    ...everything,
    allowances: { allowed: new Set(), toggle: (key) => void calls.push(`allow ${key}`) },
    editorSession: recording(calls, 'editor.') as MenuEditorSession,
    ...over,
  });
  const a = recording(calls, '') as MenuActions;
  const callsOf = (act: () => unknown) => {
    calls.length = 0;
    act();
    return [...calls];
  };
  return { s, a, callsOf };
};

describe('the action table', () => {
  it('has every id once and every shortcut on one row at most, each a known binding', () => {
    const ids = ACTION_ROWS.map((row) => row.id);
    expect(new Set(ids).size).toBe(ids.length);
    const shortcuts = ACTION_ROWS.flatMap((row) => (row.shortcut ? [row.shortcut] : []));
    expect(new Set(shortcuts).size).toBe(shortcuts.length);
    const bindings = defaultShortcutBindings(false);
    expect(shortcuts.filter((id) => !(id in bindings))).toEqual([]);
  });

  it.each([
    ['outside distraction-free', {}],
    ['in distraction-free', { distractionFree: true }],
  ] as [string, Partial<MenuState>][])('places each row once under its menu, and its item runs what the dispatcher runs (%s)', (_, over) => {
    const { s, a, callsOf } = recordingWindow(over);
    const placed = placedItems(buildAppMenus(s, a));
    for (const row of ACTION_ROWS) {
      const found = placed.filter((p) => p.item.id === row.id);
      expect(found.map((p) => p.path), row.id).toEqual([row.menu]);
      const { item } = found[0];
      expect(item.label).toBe(row.label);
      expect(item.accelerator).toBe(row.shortcut ? s.accelerator(row.shortcut) : undefined);
      const ran = callsOf(() => item.onSelect?.());
      expect(ran.length, row.id).toBeGreaterThan(0);
      expect(ran).toEqual(callsOf(() => runAction(row.id, s, a)));
    }
    // Every other item is one the model builds from the editor's commands or the window's lists.
    const rows = new Set(ACTION_ROWS.map((row) => row.id));
    expect(placed.map((p) => p.item.id).filter((id) => !rows.has(id) && !builtByTheModel(id))).toEqual([]);
  });

  it('gives each palette command the label and the run of its row', () => {
    const { s, a, callsOf } = recordingWindow();
    const commands = paletteCommands(s, a);
    expect(commands.map((c) => c.id)).toEqual(ACTION_ROWS.filter((row) => row.palette).map((row) => row.id));
    for (const command of commands) {
      const row = ACTION_ROWS.find((r) => r.id === command.id)!;
      expect(command.label).toBe(row.label);
      expect(callsOf(command.run)).toEqual(callsOf(() => runAction(row.id, s, a)));
    }
  });

  it('binds each shortcut of the main window once, the table rows among them', () => {
    const props = { menuState: menuStateFor(), menuActions: {} } as MainShellShortcutProps;
    const bound = shellShortcutTable(props).map(([id]) => id);
    expect(new Set(bound).size).toBe(bound.length);
    for (const [shortcut] of SHORTCUT_ACTIONS) expect(bound).toContain(shortcut);
  });

  it.each([
    ['Save', 'file.save', {}, ['onSave']],
    ['Save without a project', 'file.save', { projectOpen: false }, false],
    ['Application Settings at home', 'file.application-settings', { projectOpen: false }, ['onOpenAppSettings']],
    ['New Card on a board', 'project.new-card', {}, ['onNewCard']],
    ['New Card without a board', 'project.new-card', { boardOpen: false }, false],
    ['AI Panel', 'view.ai-panel', {}, ['onToggleAi']],
    ['AI Panel when it is not offered', 'view.ai-panel', { aiPanelAvailable: false }, false],
  ] as [string, string, Partial<MenuState>, string[] | false][])('a press of %s runs its row or goes on to the page', (_, shortcut, over, expected) => {
    const { s, a, callsOf } = recordingWindow(over);
    const handler = shellShortcutTable({ menuState: s, menuActions: a } as MainShellShortcutProps).find(([id]) => id === shortcut)![1];
    let answer: unknown;
    const ran = callsOf(() => (answer = handler()));
    expect(answer === false ? false : ran).toEqual(expected);
    const action = SHORTCUT_ACTIONS.find(([id]) => id === shortcut)![1];
    expect(callsOf(() => pressAction(action, s, a))).toEqual(expected === false ? [] : expected);
  });
});
