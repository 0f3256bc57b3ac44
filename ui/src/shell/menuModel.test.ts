import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type ActionContext, omitFile } from './actionContext';
import { type AppMenu, type AppMenuEntry, type MenuEditorSession, buildAppMenus, flattenMenus, recentLabel } from './menuModel';
import { paletteCommands } from './actions';
import { FORMAT_COMMANDS } from '../editor/formatCommands';
import { type TestWindow, contextFor, shortcutsFor, ranBy, recordStoreChanges, recording, recordingNative, recordingSave, type Shown } from './menuTestState';
import { type WindowKind, setDialog } from './windowStore';

type Item = Extract<AppMenuEntry, { type: 'item' }>;
const entry = (menus: AppMenu[], id: string) => flattenMenus(menus).find((e) => e.id === id) as Item & { disabled?: boolean };
const enabled = (menus: AppMenu[], id: string) => !entry(menus, id).disabled;
// The window of a test: what it shows, and what else it holds.
const base = (state: Shown = {}, w: TestWindow = {}) => contextFor({ ...w, state });
const editing = { projectOpen: true, boardOpen: true, kanbanBoardOpen: true, cardOpen: true, editorActive: true, formatEnabled: true };

describe('the menu model', () => {
  it('has the eight menus in order, every id once, and no File menu when asked', () => {
    const menus = buildAppMenus(base(editing));
    expect(menus.map((m) => m.id)).toEqual(['file', 'edit', 'view', 'project', 'format', 'tools', 'window', 'help']);
    const ids = flattenMenus(menus).map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(buildAppMenus(base({}, { kind: 'card' })).map((m) => m.id)[0]).toBe('edit');
  });

  it('without a project: Project is disabled, project items and submenus too, the window list stays', () => {
    const menus = buildAppMenus(base());
    expect(menus.find((m) => m.id === 'project')!.disabled).toBe(true);
    for (const id of ['close-project', 'save', 'save-as-template', 'minimize-all']) expect(enabled(menus, id)).toBe(false);
    for (const id of ['grammar', 'spelling-and-grammar', 'references', 'ai-tools']) expect((entry(menus, id) as { disabled?: boolean }).disabled).toBe(true);
    for (const id of ['new-project', 'open-project-folder', 'application-settings', 'exit', 'window-main', 'about']) expect(enabled(menus, id)).toBe(true);
  });

  it.each([
    ['undo needs the history', { projectOpen: true }, 'undo', false],
    ['undo with history', { projectOpen: true, canUndo: true }, 'undo', true],
    ['new column on a board without a card', { projectOpen: true, boardOpen: true }, 'new-column', true],
    ['new column while a card is open', { projectOpen: true, boardOpen: true, cardOpen: true }, 'new-column', false],
    ['section only on kanban', { projectOpen: true, boardOpen: true }, 'new-board-section', false],
    ['list view on kanban', { projectOpen: true, boardOpen: true, kanbanBoardOpen: true }, 'list-view', true],
    ['list view in a card window', { projectOpen: true, boardOpen: true, kanbanBoardOpen: true }, 'list-view', false, { kind: 'card' }],
    ['split needs the editor to agree', { ...editing, canSplitCard: false }, 'split-card', false],
    ['split when it can', { ...editing, canSplitCard: true }, 'split-card', true],
    ['mention underlines outside distraction-free', editing, 'mention-underlines', false],
    ['mention underlines inside distraction-free', { ...editing, distractionFree: true }, 'mention-underlines', true],
    ['screenplay: superscript is off', { ...editing, screenplayEffective: true }, 'superscript', false],
    ['screenplay: bold stays', { ...editing, screenplayEffective: true }, 'bold', true],
    ['Markdown source: bold is off', { ...editing, formatEnabled: false }, 'bold', false],
    ['table rows need the caret in a table', editing, 'table-add-row', false],
  ] as [string, Shown, string, boolean, TestWindow?][])('%s', (_, state, id, expected, w) => {
    expect(enabled(buildAppMenus(base(state, w)), id)).toBe(expected);
  });

  // Distraction-free mode is the window's; a project window shows it only while an editor is focused.
  it.each([
    ['a project window with its editor', { editorActive: true }, 'project', true],
    ['a project window whose editor went', { editorActive: false }, 'project', false],
    ['a card window whose editor went', { editorActive: false }, 'card', true],
  ] as [string, Shown, WindowKind, boolean][])('distraction-free in %s', (_, state, kind, on) => {
    const menus = buildAppMenus(base({ ...editing, ...state, distractionFree: true }, { kind }));
    expect(entry(menus, 'distraction-free').checked).toBe(on);
    expect(enabled(menus, 'distraction-free')).toBe(state.editorActive);
  });

  it('commands the window does not offer disable their items', () => {
    const state = { projectOpen: true, boardOpen: true, cardOpen: true };
    const without = buildAppMenus(base(state, { kind: 'card' }));
    const withAll = buildAppMenus(base(state));
    for (const id of ['project-history', 'take-snapshot', 'reset-windows']) {
      expect(enabled(without, id)).toBe(false);
      expect(enabled(withAll, id)).toBe(true);
    }
  });

  it('shows accelerators per platform and follows the bindings', () => {
    const pc = buildAppMenus(base());
    expect(entry(pc, 'application-settings').accelerator).toBe('Ctrl+,');
    expect(entry(pc, 'split-card').accelerator).toBe('Ctrl+Shift+.');
    const mac = buildAppMenus(base({}, { shortcuts: shortcutsFor(true) }));
    expect(entry(mac, 'redo').accelerator).toBe('⇧⌘Z');
    const overridden = buildAppMenus(base({}, { shortcuts: shortcutsFor(false, { 'edit.find': 'Ctrl+Shift+F' }) }));
    expect(entry(overridden, 'find').accelerator).toBe('Ctrl+Shift+F');
  });

  it('distraction-free mode shows the allowances instead of the settings', () => {
    const c = base({ ...editing, distractionFree: true }, { window: { showEditorToolbar: true, chromeAllowed: new Set(['spelling']) } });
    const menus = buildAppMenus(c);
    expect(entry(menus, 'show-editor-toolbar').checked).toBe(false);
    expect(entry(menus, 'spelling-while-typing').checked).toBe(true);
    entry(menus, 'show-editor-toolbar').onSelect!();
    expect([...c.window.get().chromeAllowed]).toEqual(['spelling', 'toolbar']);
    expect(c.window.get().showEditorToolbar).toBe(true);
    const outside = buildAppMenus(base(editing));
    expect(entry(outside, 'mention-underlines').checked).toBe(true);
  });

  it('lists recent projects with the missing ones marked, or says there are none', () => {
    const calls: string[] = [];
    const menus = buildAppMenus(base({}, { window: { recents: [{ path: '/w/Novel', displayName: 'Novel' }, { path: '/w/Gone/', missing: true }] }, native: recordingNative(calls) }));
    const recents = (entry(menus, 'open-recent') as unknown as { items: Item[] }).items;
    expect(recents.map((r) => [r.id, r.label])).toEqual([
      ['recent-/w/Novel', 'Novel'],
      ['recent-/w/Gone/', 'Gone (missing)'],
    ]);
    recents[0].onSelect!();
    expect(calls).toEqual(['native.openProject /w/Novel']);
    const none = (entry(buildAppMenus(base()), 'open-recent') as unknown as { items: Item[] }).items;
    expect(none.map((r) => [r.id, r.label, r.disabled])).toEqual([['recent-empty', 'No recent projects yet', true]]);
    expect(recentLabel({ path: 'C:\\Books\\Saga', displayName: ' ' })).toBe('Saga');
  });

  it('offers Create note only with a selection and a notes board', () => {
    const boards = [
      { id: 'n1', name: 'Notes' },
      { id: 'n2', name: 'Research' },
    ];
    expect(entry(buildAppMenus(base({ ...editing, createNoteBoards: boards })), 'create-note')).toBeUndefined();
    const menus = buildAppMenus(base({ ...editing, canCreateFromSelection: true, createNoteBoards: boards }));
    expect((entry(menus, 'create-note') as unknown as { items: Item[] }).items.map((i) => i.id)).toEqual(['create-note-n1', 'create-note-n2']);
    expect(entry(menus, 'create-task')).toBeUndefined();
  });

  it('every Format item runs a format command the editor has, or opens one of its own bars or choosers', () => {
    const calls: string[] = [];
    const session = { runFormat: (id: string) => void calls.push(id), canRunFormat: () => true };
    const format = buildAppMenus(base(editing, { editor: session })).find((m) => m.id === 'format')!;
    const items = flattenMenus([format]).filter((e): e is Item => e.type === 'item');
    const opening = ['insert-link', 'footnote', 'reference', 'caption', 'insert-file', 'insert-image', 'associate-image'];
    for (const item of items) item.onSelect?.();
    const formatIds = items.map((item) => item.id).filter((id) => !opening.includes(id));
    expect(calls).toEqual(formatIds);
    expect(formatIds.filter((id) => !(id in FORMAT_COMMANDS))).toEqual([]);
  });

  it('greys out a format item the editor cannot apply at the caret', () => {
    const session = { runFormat: () => true, canRunFormat: (id: string) => id !== 'remove-link' };
    const menus = buildAppMenus(base(editing, { editor: session }));
    expect(enabled(menus, 'remove-link')).toBe(false);
    expect(enabled(menus, 'bold')).toBe(true);
  });

  it('the Styles submenu follows screenplay formatting', () => {
    const styles = (state: Shown) => (entry(buildAppMenus(base({ ...editing, ...state })), 'styles') as unknown as { items: AppMenuEntry[] }).items.map((i) => i.id);
    expect(styles({ screenplayEffective: true })).toEqual(['sp-scene-heading', 'sp-action', 'sp-character', 'sp-dialogue', 'sp-parenthetical', 'sp-transition']);
    expect(styles({})).toContain('heading-6');
  });
});

describe('the palette commands', () => {
  const labels = (state: Shown, kind: WindowKind = 'project') => {
    return paletteCommands(base(state, { kind }))
      .filter((c) => !c.disabled)
      .map((c) => c.label);
  };

  it('without a project lists the four that need none', () => {
    expect(labels({})).toEqual(['New Project', 'Import New Project', 'Open Project Folder', 'Application Settings']);
  });

  it('runs the same action as the menu item', () => {
    const c = base();
    const command = paletteCommands(c).find((command) => command.id === 'application-settings')!;
    command.run();
    expect(c.window.get().dialogs.settings).toBe('general');
    setDialog(c.window, 'settings', null);
    entry(buildAppMenus(c), 'application-settings').onSelect!();
    expect(c.window.get().dialogs.settings).toBe('general');
  });

  it("offers the continuous document of a project window's kanban board only", () => {
    const kanban = { projectOpen: true, boardOpen: true, kanbanBoardOpen: true };
    expect(labels(kanban)).toContain('Continuous document');
    expect(labels({ projectOpen: true, boardOpen: true })).not.toContain('Continuous document');
    expect(labels(kanban, 'card')).not.toContain('Continuous document');
  });
});

describe('the menus and the palette drawn for representative windows', () => {
  // Save Project as Template asks for the template's name.
  beforeEach(() => void vi.spyOn(window, 'prompt').mockReturnValue('Drafts'));

  const editorAnswers = {
    canRunFormat: () => (id: string) => id !== 'remove-link',
    canEditTable: () => () => true,
    fieldsOpen: () => () => true,
    appearsInOpen: () => () => false,
    appearsInAvailable: () => () => true,
  };
  const answersOf = (answers: Record<string, () => unknown>) => Object.fromEntries(Object.entries(answers).map(([k, v]) => [k, v()]));

  // Each item runs in the window as it was drawn: what the run changed in the window's store is put back.
  const drawn = async (entries: AppMenuEntry[], calls: string[], c: ActionContext): Promise<unknown[]> => {
    const out: unknown[] = [];
    for (const e of entries) {
      if (e.type === 'separator') out.push('—');
      else if (e.type === 'table-grid') out.push({ grid: e.id, disabled: !!e.disabled });
      else if (e.type === 'item') {
        const ran = (await ranBy(c, calls, () => !e.disabled && e.onSelect?.())).join(', ');
        const flags = [e.disabled ? 'off' : 'on', e.checked === undefined ? '' : e.checked ? 'checked' : 'unchecked', e.accelerator ?? '', e.icon ?? ''];
        out.push(`${e.id} | ${e.label} | ${flags.filter(Boolean).join(' ')} | ${!e.onSelect ? 'no action' : e.disabled ? 'not run' : ran || 'nothing'}`);
      } else out.push({ [`${e.id} | ${e.label}${'disabled' in e && e.disabled ? ' | off' : ''}`]: await drawn(e.items, calls, c) });
    }
    return out;
  };

  const states: [string, Shown, TestWindow][] = [
    ['home in a card window', {}, { kind: 'card' }],
    ['home', {}, {}],
    ['a kanban board with a card in the editor', { ...editing, canUndo: true, canSplitCard: true, canAddComment: true }, { window: { panels: { ai: true } } }],
    ['distraction-free with the spelling let back in', { ...editing, distractionFree: true }, {}],
    ['a screenplay card in a card window', { ...editing, screenplayEffective: true }, { kind: 'card', project: { screenplayMode: true } }],
    ['a timeline board in list view, no editor', { projectOpen: true, boardOpen: true, listView: true, continuousDocumentOpen: true, referencesOpen: true, cardNavigation: { previousId: 'c1', nextId: null } }, {}],
  ];

  it.each(states)('%s', async (_, over, w) => {
    const calls: string[] = [];
    const c = contextFor({
      ...(over.projectOpen ? { project: { boards: [{ id: 'b1', name: 'Plot' }] as never } } : {}),
      ...w,
      // A project window has read the preferences, with spelling checked while typing switched off.
      window: {
        ...(w.kind === 'card' ? {} : { preferences: { spelling: { checkSpellingWhileTyping: false } } as never }),
        recents: [{ path: '/w/Novel', displayName: 'Novel' }],
        chromeAllowed: new Set(['spelling']),
        ...w.window,
      },
      native: recordingNative(calls),
      save: recordingSave(calls),
      state: {
        ...over,
        // A view's own sequence records its moves.
        ...(over.cardNavigation ? { cardNavigation: { ...over.cardNavigation, navigate: (id: string) => void calls.push(`view.navigate ${id}`) } } : {}),
        createNoteBoards: [{ id: 'n1', name: 'Notes' }],
        canCreateFromSelection: !!over.editorActive,
      },
      editor: over.editorActive ? (recording(calls, 'editor.', answersOf(editorAnswers)) as MenuEditorSession) : null,
    });
    const stop = recordStoreChanges(c, calls);
    const menus = buildAppMenus(c);
    const model: unknown[] = [];
    for (const m of menus) model.push({ [`${m.id} | ${m.label}${m.disabled ? ' | off' : ''}`]: await drawn(m.items, calls, c) });
    const palette: string[] = [];
    for (const command of omitFile(c) ? [] : paletteCommands(c)) {
      const ran = (await ranBy(c, calls, () => !command.disabled && command.run())).join(', ');
      palette.push(`${command.id} | ${command.label} | ${command.disabled ? 'off' : 'on'} | ${ran || 'nothing'}`);
    }
    stop();
    expect({ model, palette }).toMatchSnapshot();
  });
});
