// The shell's commands and its menus' layout as one table, listed as the menus show them.
// A command's row holds its label, its place (the menu or submenu, and the group within it
// that separators set apart), when it is shown, enabled or checked, its icon, the shortcut
// whose keys the item shows and what a press of those keys does, the palette's place for it
// and what it does. Submenu rows open a submenu at their place; list rows put the window's
// own lists there (recent projects, boards, windows). Every row reads and runs against the
// window's action context (its stores and the native layer); the menus, the palette and the
// shortcuts read these rows and run a command through `runAction` (a press through
// `pressKey`), so a command is added by adding its row.
import { aiChatRuns } from '../ai/chatRuns';
import { toggleReferences } from '../editor/commentsHub';
import { toggleGrammarHighlighting } from '../grammar/grammarStore';
import type { ChromeKey } from '../kit/distractionFree';
import { messageOf } from '../native/errors';
import { projectOf, type WorkspaceState } from '../native/types';
import { type AppPreferences, defaultSpellingSettings } from '../native/preferences';
import { fillPreferenceDefaults } from './settings/preferences';
import type { ShortcutId } from '../kit/shortcuts';
import { acceleratorIn } from '../kit/ShortcutBindings';
import {
  type ActionContext,
  aiPanelAvailable,
  boardOpen,
  boardsWithRole,
  canAddComment,
  canCreateFromSelection,
  canSplitCard,
  canStep,
  cardNavigation,
  cardOpen,
  cardWindow,
  continuousDocumentOpen,
  continuousDocumentShown,
  distractionFreeOn,
  editorActive,
  formatEnabled,
  grammarHighlightingOn,
  kanbanBoardOpen,
  listView,
  projectOpen,
  projectWindowList,
  referencesOpen,
  runInWindow,
  screenplayEffective,
  showError,
  shownBoardId,
  shownCardId,
  tabsShown,
} from './actionContext';
import { focusedEditor } from './editorStore';
import { focusPaletteField } from './palette';
import { type WindowDialogs, panelOpen, setDialog, setPanel, setWindow, toggleChromeAllowed, togglePanel } from './windowStore';
import { openWordCount } from './wordFindDialogs';
import { closeProject, openNewProject, openProjectFolder, openRecent, openTutorial } from './useProjectOpening';
import { startConversation } from './useShellAi';
import { nonePoppedOut } from './workspaceWindows';
import { closeShownEditorTab, cycleShownTab, showInSequence, switchableBoard, toggleListView, toggleShownContinuousDocument } from './windowSessions';
import type { Action, AppMenuEntry, PaletteCommand, RecentEntry, ShellEditorSession } from './menuTypes';
import { newCard } from './newCard';
import { dismissTop } from './dismissal';

type When = (c: ActionContext) => boolean;

/**
 * A press of a row's shortcut, asked at the moment of the press: it acts, or it declines by
 * answering false and the press goes on to the page. `run` runs the row through the dispatcher.
 */
export type Press = (c: ActionContext, run: () => void) => boolean | void;

interface Placed {
  id: string;
  /** The menu, and the submenu within it, that shows the entry: "view" or "tools/references". */
  menu: string;
  /** The entry's group in that menu; a separator stands between neighbouring groups. */
  group: string;
  /** Whether the menu shows the entry at all; always when absent. */
  shown?: When;
}

export interface ActionRow extends Placed {
  label: string;
  enabled: When;
  /** What the command does. */
  run: (c: ActionContext) => void;
  /** Whether the window offers the command at all; always when absent. An item of a command not offered does nothing. */
  available?: When;
  checked?: When;
  icon?: string;
  shortcut?: ShortcutId;
  /** What a press of the shortcut does: "when-enabled" runs the row while it is enabled. Without it the keys are only shown. */
  press?: Press | 'when-enabled';
  /** The command's place in the palette (by `at`) and when the palette offers it; rows without it are not there. */
  palette?: { at: number; when: When };
}

/** A shortcut no menu item shows. */
export interface KeyRow {
  id: string;
  shortcut: ShortcutId;
  press: Press;
}

/** A submenu (or a labelled group of items) whose entries are the rows placed under `${menu}/${id}`. */
export interface SubmenuRow extends Placed {
  label: string;
  kind: 'submenu' | 'group';
  disabled?: When;
  icon?: string;
}

/** Entries the menu draws from the window's own lists. Its group counts as drawn even when the list is empty. */
export interface ListRow extends Placed {
  list: (c: ActionContext) => AppMenuEntry[];
}

/** A row with a place in the menus. */
export type MenuRow = ActionRow | SubmenuRow | ListRow;
export type TableRow = MenuRow | KeyRow;

/** The focused editor, read at the moment a row is drawn or run. */
const session = (c: ActionContext): ShellEditorSession | null => focusedEditor(c.editor);

// The maker's web site, the one address the native side opens in the browser.
const SITE_ADDRESS = 'https://norvi.app';

const always: When = () => true;
// Project windows offer every command; a card window only those whose rows allow any window.
const projectWindow: When = (c) => c.window.get().kind === 'project';
const reportFailure = (c: ActionContext, call: () => Promise<unknown>) => void call().catch((failure: unknown) => showError(c)(messageOf(failure)));
const quietly = (call: () => Promise<unknown>) => void call().catch(() => {});
const inWorkspace = (c: ActionContext, call: () => Promise<WorkspaceState>) => void runInWindow(c, call);
// A project window's dialog, opened (at what it shows) in the window's store.
const openDialog = <K extends keyof WindowDialogs>(key: K, value: WindowDialogs[K]) => ({
  run: (c: ActionContext) => setDialog(c.window, key, value),
  available: projectWindow,
});
// Undo and redo. A card window steps its editor's history. A project window prefers the focused
// editor's own history while the author is typing, else takes the project's step once the
// editor's draft is written out.
async function stepHistory(c: ActionContext, redo: boolean): Promise<void> {
  const focused = session(c);
  const ownHistory = !projectWindow(c) || (!!focused && focused.preferLocalUndo() && (redo ? focused.canRedo() : focused.canUndo()));
  if (ownHistory) {
    if (redo) focused?.redo();
    else focused?.undo();
    return;
  }
  const flushDraft = c.editor.get().flushDraft;
  if (flushDraft)
    try {
      await flushDraft();
    } catch {
      // The failed draft is already shown; the project's step still runs.
    }
  focused?.preferProjectUndo();
  await runInWindow(c, () => (redo ? c.native.redoProject() : c.native.undoProject()));
}

// Tools → Spelling and Grammar: the while-typing switches of the application preferences (on when
// unset), switched once the window has read the preferences; the stored answer becomes the window's.
type WhileTyping = 'checkSpellingWhileTyping' | 'checkMechanicsWhileTyping';
const checksWhileTyping = (c: ActionContext, key: WhileTyping) =>
  (c.window.get().preferences?.spelling as Partial<Record<WhileTyping, boolean>> | undefined)?.[key] ?? true;
const whileTyping = (key: WhileTyping) =>
  projectWindows((c) => {
    const held = c.window.get().preferences;
    if (!held) return;
    const spelling = (held.spelling ?? defaultSpellingSettings()) as Record<string, unknown>;
    c.native.updateAppPreferences({ spelling: { ...spelling, [key]: spelling[key] === false } }).then(
      (stored: AppPreferences) => setWindow(c.window, 'preferences', fillPreferenceDefaults(stored)),
      (failure: unknown) => showError(c)(messageOf(failure)),
    );
  });
const whileTypingRow = (id: string, label: string, chrome: ChromeKey, key: WhileTyping): ActionRow => ({
  id,
  label,
  menu: 'tools/spelling-and-grammar',
  group: 'spelling',
  enabled: project,
  ...settingOrAllowance(chrome, whileTyping(key)),
  checked: allowanceOrSetting(chrome, (c) => checksWhileTyping(c, key)),
});

// The windows the boards and filters went to are closed or reset: the main window shows them again.
const leaveWindows = (call: (c: ActionContext) => Promise<unknown>, then?: (c: ActionContext) => void) =>
  projectWindows((c) => {
    setWindow(c.window, 'poppedOut', nonePoppedOut());
    quietly(() => call(c));
    then?.(c);
  });
// A command of the project windows only.
const projectWindows = (run: (c: ActionContext) => void) => ({ run, available: projectWindow });
// The history panel of the card or the board the window shows.
const historyOf = (kind: 'card' | 'board') =>
  projectWindows((c) => {
    const id = kind === 'card' ? shownCardId(c) : shownBoardId(c);
    if (id) setPanel(c.window, 'history', { kind, id });
  });
const project: When = projectOpen;
const noProject: When = (c) => !projectOpen(c);
const board: When = (c) => boardOpen(c);
const boardWithoutCard: When = (c) => boardOpen(c) && !cardOpen(c);
const kanbanWithoutCard: When = (c) => kanbanBoardOpen(c) && !cardOpen(c);
const editor: When = editorActive;
const distractionFreeEditor: When = (c) => editorActive(c) && distractionFreeOn(c);
const chromeView: When = (c) => !cardWindow(c);
const allowed = (c: ActionContext, key: ChromeKey) => c.window.get().chromeAllowed.has(key);
const allowance = (key: ChromeKey) => (c: ActionContext) => toggleChromeAllowed(c.window, key);
// In distraction-free mode a setting's item lets that piece of chrome back in instead.
type Command = { run: (c: ActionContext) => void; available?: When };
const settingOrAllowance = (key: ChromeKey, setting: Command) => ({
  run: (c: ActionContext) => (distractionFreeOn(c) ? allowance(key)(c) : setting.run(c)),
  available: (c: ActionContext) => distractionFreeOn(c) || (setting.available?.(c) ?? true),
});
const allowanceOrSetting = (key: ChromeKey, setting: When) => (c: ActionContext) => (distractionFreeOn(c) ? allowed(c, key) : setting(c));
// Outside distraction-free mode every piece of chrome shows.
const shownPiece = (key: ChromeKey) => (c: ActionContext) => (distractionFreeOn(c) ? allowed(c, key) : true);
const inProjectWindow: When = (c) => project(c) && projectWindow(c);
const palette = (at: number, when: When) => ({ at, when });

// Format items act on the editor that is focused when the menu is drawn. Rich formatting is
// left out of screenplay formatting; table edits need the caret in a table.
const format: When = formatEnabled;
const rich: When = (c) => formatEnabled(c) && !screenplayEffective(c);
const inTable: When = (c) => rich(c) && (session(c)?.canEditTable?.() ?? false);
const screenplay: When = screenplayEffective;
const notScreenplay: When = (c) => !screenplayEffective(c);
// A format command's item, greyed out when the editor says the command cannot apply at the caret.
const formatRow = (id: string, label: string, menu: string, group: string, rule: When, extra: Partial<ActionRow> = {}): ActionRow => ({
  id,
  label,
  menu,
  group,
  enabled: (c) => rule(c) && (session(c)?.canRunFormat?.(id) ?? true),
  run: (c) => void session(c)?.runFormat?.(id),
  ...extra,
});

// Presses that read the focused editor at the press and decline without one.
const pressWhile =
  (rule: When): Press =>
  (c, run) =>
    rule(c) ? run() : false;
const withEditor =
  (act: (editor: ShellEditorSession, c: ActionContext) => boolean | void): Press =>
  (c) => {
    const focused = session(c);
    return focused ? act(focused, c) : false;
  };
const formatting = (act: (editor: ShellEditorSession, c: ActionContext) => boolean | void) =>
  withEditor((focused, c) => (focused.canFormat() ? act(focused, c) : false));
const formatPress = (id: string) => formatting((focused) => focused.runFormat(id));
const listPress = (id: string) => formatting((focused, c) => (screenplayEffective(c) ? false : focused.runFormat(id)));
const inCardEditor = (node: Node | null) => !!(node instanceof Element ? node : node?.parentElement)?.closest('[data-card-editor]');
/**
 * Whether a key that works on the page's selection belongs to something other than the card's
 * editor: the focus in another editable element, or (for what reads the selection) text selected
 * elsewhere on the page, such as an assistant's reply. The engine then does its own cut, copy,
 * paste or select all there.
 */
function selectionKeyElsewhere(readsSelection: boolean): boolean {
  const focused = document.activeElement;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) return true;
  if (focused?.closest('[contenteditable]:not([contenteditable="false"])') && !inCardEditor(focused)) return true;
  const selection = document.getSelection();
  return readsSelection && !!selection && !selection.isCollapsed && !inCardEditor(selection.anchorNode);
}
// A clipboard command goes to the editor only when it offers one and the key is the editor's.
const clipboard = (name: 'cut' | 'copy' | 'paste') =>
  withEditor((focused) => {
    const operation = focused[name];
    if (!operation || selectionKeyElsewhere(name !== 'paste')) return false;
    operation();
  });

// Previous and Next Card: another card of the shown card's sequence.
const sequenceRow = (id: string, label: string, shortcut: ShortcutId, pick: (around: ReturnType<typeof cardNavigation>) => string | null | undefined): ActionRow => {
  const enabled = (c: ActionContext) => !!pick(cardNavigation(c));
  return {
    id,
    label,
    menu: 'view',
    group: 'panels',
    enabled,
    run: (c) => {
      const target = pick(cardNavigation(c));
      if (target) showInSequence(c, target);
    },
    shortcut,
    // A view with a sequence of its own (a timeline) takes the keys too, to the same card; the
    // continuous document takes them alone (its caret goes to the card beside).
    press: (c, run) => (continuousDocumentShown(c) || !enabled(c) ? false : run()),
  };
};

const item = (id: string, label: string, enabled: boolean, onSelect?: Action): AppMenuEntry => ({ type: 'item', id, label, disabled: !enabled, onSelect });

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

export function recentLabel(recent: RecentEntry): string {
  const name = recent.displayName?.trim() ? recent.displayName : lastSegment(recent.path);
  return recent.missing ? `${name} (missing)` : name;
}

// An AI tool of a project window: a conversation of the job's type, titled as the row, opened in the chat.
const aiToolRow = (id: string, label: string, type: string, request: 'analysisConversationId' | 'outlineConversationId', at: number): ActionRow => ({
  id,
  label,
  menu: 'tools/ai-tools',
  group: 'ai',
  enabled: project,
  ...projectWindows((c) => void startConversation(c, label, type, request)),
  palette: palette(at, project),
});

// The boards a selection can be made a note or a task on.
const boardsFor = (kind: 'note' | 'task') => (c: ActionContext) => boardsWithRole(c, kind === 'note' ? 'notes' : 'tasks');
const createFrom = (kind: 'note' | 'task'): TableRow[] => [
  {
    id: `create-${kind}`,
    label: `Create ${kind}`,
    kind: 'submenu',
    menu: 'edit',
    group: 'split',
    shown: (c) => canCreateFromSelection(c) && boardsFor(kind)(c).length > 0,
  },
  {
    id: `create-${kind}-boards`,
    menu: `edit/create-${kind}`,
    group: 'boards',
    list: (c) => boardsFor(kind)(c).map((b) => item(`create-${kind}-${b.id}`, b.name, true, () => session(c)?.createFromSelection?.(b.id))),
  },
];

export const TABLE: readonly TableRow[] = [
  // File
  {
    id: 'new-project',
    label: 'New Project',
    menu: 'file',
    group: 'projects',
    enabled: always,
    ...projectWindows((c) => openNewProject(c.window, c.native)),
    palette: palette(10, always),
  },
  {
    id: 'import-new-project',
    label: 'Import New Project',
    menu: 'file',
    group: 'projects',
    enabled: always,
    ...openDialog('import', 'new-project'),
    palette: palette(20, always),
  },
  {
    id: 'open-project-folder',
    label: 'Open Project Folder',
    menu: 'file',
    group: 'projects',
    enabled: always,
    ...projectWindows((c) => void openProjectFolder(c)),
    palette: palette(30, always),
  },
  {
    id: 'close-project',
    label: 'Close Project',
    menu: 'file',
    group: 'projects',
    enabled: project,
    run: (c) => void closeProject(c),
    available: inProjectWindow,
    palette: palette(40, project),
  },
  { id: 'open-recent', label: 'Open Recent Project', kind: 'submenu', menu: 'file', group: 'projects' },
  {
    id: 'recent-projects',
    menu: 'file/open-recent',
    group: 'recents',
    list: (c) =>
      c.window.get().recents.length === 0
        ? [item('recent-empty', 'No recent projects yet', false)]
        : c.window.get().recents.map((r) => item(`recent-${r.path}`, recentLabel(r), true, () => void openRecent(c, r.path))),
  },
  {
    id: 'save',
    label: 'Save',
    menu: 'file',
    group: 'save',
    enabled: project,
    ...projectWindows((c) => void c.editor.get().save?.().catch((failure: unknown) => showError(c)(messageOf(failure)))),
    shortcut: 'file.save',
    press: 'when-enabled',
    palette: palette(50, project),
  },
  {
    id: 'save-as-template',
    label: 'Save Project as Template',
    menu: 'file',
    group: 'save',
    enabled: project,
    ...projectWindows((c) => {
      const name = window.prompt('Template name')?.trim();
      if (name) reportFailure(c, () => c.native.saveAsTemplate(name));
    }),
    palette: palette(60, project),
  },
  {
    id: 'application-settings',
    label: 'Application Settings',
    menu: 'file',
    group: 'save',
    enabled: always,
    ...openDialog('settings', 'general'),
    shortcut: 'file.application-settings',
    press: 'when-enabled',
    palette: palette(70, always),
  },
  {
    id: 'exit',
    label: 'Exit',
    menu: 'file',
    group: 'exit',
    enabled: always,
    ...projectWindows((c) => {
      void aiChatRuns.stopAllChatRuns();
      quietly(() => c.native.exitApp());
    }),
  },

  // Edit: Ctrl+Z and Ctrl+Y step whenever a project is open; the editor's shortcuts ask the editor focused at the press.
  {
    id: 'undo',
    label: 'Undo',
    menu: 'edit',
    group: 'history',
    enabled: (c) => projectOpen(c) && canStep(c, false),
    run: (c) => void stepHistory(c, false),
    shortcut: 'edit.undo',
    press: pressWhile(project),
  },
  {
    id: 'redo',
    label: 'Redo',
    menu: 'edit',
    group: 'history',
    enabled: (c) => projectOpen(c) && canStep(c, true),
    run: (c) => void stepHistory(c, true),
    shortcut: 'edit.redo',
    press: pressWhile(project),
  },
  { id: 'cut', label: 'Cut', menu: 'edit', group: 'clipboard', enabled: editor, run: (c) => session(c)?.cut?.(), shortcut: 'edit.cut', press: clipboard('cut') },
  { id: 'copy', label: 'Copy', menu: 'edit', group: 'clipboard', enabled: editor, run: (c) => session(c)?.copy?.(), shortcut: 'edit.copy', press: clipboard('copy') },
  {
    id: 'paste',
    label: 'Paste',
    menu: 'edit',
    group: 'clipboard',
    enabled: editor,
    run: (c) => session(c)?.paste?.(),
    shortcut: 'edit.paste',
    press: clipboard('paste'),
  },
  {
    id: 'select-all',
    label: 'Select All',
    menu: 'edit',
    group: 'select',
    enabled: editor,
    run: (c) => session(c)?.selectAll?.(),
    shortcut: 'edit.select-all',
    press: withEditor((focused) => (selectionKeyElsewhere(false) ? false : focused.selectAll())),
  },
  {
    id: 'split-card',
    label: 'Split Card',
    menu: 'edit',
    group: 'split',
    enabled: (c) => cardOpen(c) && editorActive(c) && canSplitCard(c),
    run: (c) => void session(c)?.splitCard('stay'),
    shortcut: 'edit.split-card-stay',
    press: withEditor((focused) => void focused.splitCard('stay')),
  },
  ...createFrom('note'),
  ...createFrom('task'),
  {
    id: 'find',
    label: 'Find',
    menu: 'edit',
    group: 'find',
    enabled: editor,
    run: (c) => session(c)?.openFind?.('find'),
    shortcut: 'edit.find',
    press: withEditor((focused) => (focused.openFind ? focused.openFind('find') : false)),
    palette: palette(270, editor),
  },
  {
    id: 'find-and-replace',
    label: 'Find and Replace',
    menu: 'edit',
    group: 'find',
    enabled: editor,
    run: (c) => session(c)?.openFind?.('replace'),
    shortcut: 'edit.find-replace',
    press: withEditor((focused) => (focused.openFind ? focused.openFind('replace') : false)),
    palette: palette(280, editor),
  },

  // View
  {
    id: 'show-editor-toolbar',
    label: 'Show Editor Toolbar',
    menu: 'view',
    group: 'panels',
    enabled: editor,
    ...settingOrAllowance('toolbar', { run: (c) => setWindow(c.window, 'showEditorToolbar', (shown) => !shown) }),
    checked: allowanceOrSetting('toolbar', (c) => c.window.get().showEditorToolbar),
    palette: palette(240, editor),
  },
  {
    id: 'fields',
    label: 'Fields',
    menu: 'view',
    group: 'panels',
    enabled: editor,
    run: (c) => session(c)?.toggleFields?.(),
    checked: (c) => session(c)?.fieldsOpen?.() ?? false,
  },
  { id: 'boards', label: 'Boards', menu: 'view', group: 'panels', enabled: editor, run: (c) => session(c)?.openBoardsMenu?.() },
  {
    id: 'appears-in',
    label: 'Appears in',
    menu: 'view',
    group: 'panels',
    enabled: (c) => editorActive(c) && (session(c)?.appearsInAvailable?.() ?? true),
    run: (c) => session(c)?.toggleAppearsIn?.(),
    checked: (c) => session(c)?.appearsInOpen?.() ?? false,
  },
  sequenceRow('previous-card', 'Previous Card', 'editor.previous-card', (around) => around?.previousId),
  sequenceRow('next-card', 'Next Card', 'editor.next-card', (around) => around?.nextId),
  {
    id: 'list-view',
    label: 'List view',
    menu: 'view',
    group: 'panels',
    enabled: (c) => kanbanBoardOpen(c) && chromeView(c),
    ...projectWindows(toggleListView),
    checked: listView,
  },
  {
    id: 'continuous-document',
    label: 'Continuous document',
    menu: 'view',
    group: 'panels',
    enabled: (c) => boardOpen(c) && chromeView(c),
    run: toggleShownContinuousDocument,
    available: (c) => switchableBoard(c) !== null,
    checked: continuousDocumentOpen,
    palette: palette(250, (c) => switchableBoard(c) !== null),
  },
  {
    id: 'ai-panel',
    label: 'AI Panel',
    menu: 'view',
    group: 'panels',
    enabled: (c) => aiPanelAvailable(c) && chromeView(c),
    // The panel opens only where the window can show it.
    ...projectWindows((c) => aiPanelAvailable(c) && togglePanel(c.window, 'ai')),
    checked: (c) => aiPanelAvailable(c) && panelOpen(c.window.get(), 'ai') !== undefined,
    shortcut: 'view.ai-panel',
    press: 'when-enabled',
    palette: palette(220, (c) => aiPanelAvailable(c)),
  },
  {
    id: 'project-history',
    label: 'Project History',
    menu: 'view',
    group: 'history',
    enabled: inProjectWindow,
    ...projectWindows((c) => reportFailure(c, () => c.native.openOrFocusProjectHistoryWindow())),
  },
  { id: 'card-history', label: 'Card History', menu: 'view', group: 'history', enabled: (c) => cardOpen(c) && projectWindow(c), ...historyOf('card') },
  { id: 'board-history', label: 'Board History', menu: 'view', group: 'history', enabled: (c) => boardOpen(c) && projectWindow(c), ...historyOf('board') },
  {
    id: 'distraction-free',
    label: 'Distraction Free',
    menu: 'view',
    group: 'modes',
    enabled: editor,
    run: (c) => session(c)?.toggleDistractionFree?.(),
    checked: distractionFreeOn,
    shortcut: 'view.distraction-free',
    press: withEditor((focused) => (focused.toggleDistractionFree ? focused.toggleDistractionFree() : false)),
    palette: palette(260, editor),
  },
  {
    id: 'mention-underlines',
    label: 'Mention underlines',
    menu: 'view',
    group: 'modes',
    enabled: distractionFreeEditor,
    run: allowance('mentions'),
    checked: shownPiece('mentions'),
  },
  { id: 'link-highlighting', label: 'Link highlighting', menu: 'view', group: 'modes', enabled: distractionFreeEditor, run: allowance('links'), checked: shownPiece('links') },
  { id: 'comment-marks', label: 'Comment marks', menu: 'view', group: 'modes', enabled: distractionFreeEditor, run: allowance('comments'), checked: shownPiece('comments') },
  {
    id: 'screenplay-mode',
    label: 'Screenplay Mode',
    menu: 'view',
    group: 'modes',
    enabled: project,
    run: (c) => {
      const open = projectOf(c.workspace.current());
      if (open) inWorkspace(c, () => c.native.setScreenplayMode(!(open.screenplayMode === true)));
    },
    checked: (c) => projectOf(c.workspace.current())?.screenplayMode === true,
  },
  { id: 'grammar', label: 'Grammar', kind: 'submenu', menu: 'view', group: 'modes', disabled: noProject },
  {
    id: 'highlight-grammar',
    label: 'Highlight Grammar',
    menu: 'view/grammar',
    group: 'grammar',
    enabled: project,
    ...settingOrAllowance('grammar', projectWindows(() => void toggleGrammarHighlighting())),
    checked: allowanceOrSetting('grammar', grammarHighlightingOn),
  },
  {
    id: 'grammar-highlighting-settings',
    label: 'Grammar highlighting settings…',
    menu: 'view/grammar',
    group: 'grammar',
    enabled: project,
    ...openDialog('grammarSettings', true),
  },

  // Project
  {
    id: 'new-card',
    label: 'New Card',
    menu: 'project',
    group: 'new',
    enabled: board,
    run: (c) => void newCard(c, 'switch'),
    shortcut: 'project.new-card',
    press: 'when-enabled',
    palette: palette(100, board),
  },
  { id: 'new-column', label: 'New Column', menu: 'project', group: 'new', enabled: boardWithoutCard, ...openDialog('newColumn', true), palette: palette(110, boardWithoutCard) },
  {
    id: 'new-board-section',
    label: 'New Board Section',
    menu: 'project',
    group: 'new',
    enabled: kanbanWithoutCard,
    ...projectWindows((c) => {
      const shown = projectOf(c.workspace.current())?.boards.find((b) => b.id === shownBoardId(c));
      if (shown && shown.kind !== 'timeline') inWorkspace(c, () => c.native.addSection(shown.id));
    }),
    palette: palette(120, kanbanWithoutCard),
  },
  { id: 'new-board', label: 'New Board', menu: 'project', group: 'new', enabled: project, ...openDialog('board', { kind: 'new-board' }), palette: palette(130, project) },
  { id: 'new-timeline', label: 'New Timeline', menu: 'project', group: 'new', enabled: project, ...openDialog('board', { kind: 'new-timeline' }), palette: palette(140, project) },
  { id: 'new-filter', label: 'New Filter', menu: 'project', group: 'new', enabled: project, ...openDialog('filter', { kind: 'editor', filterId: null }), palette: palette(150, project) },
  { id: 'import-file', label: 'Import File', menu: 'project', group: 'files', enabled: project, ...openDialog('import', 'file'), palette: palette(160, project) },
  { id: 'publish', label: 'Publish', menu: 'project', group: 'files', enabled: board, ...openDialog('publish', { entry: null }), palette: palette(190, board) },
  { id: 'take-snapshot', label: 'Take snapshot…', menu: 'project', group: 'files', enabled: inProjectWindow, ...openDialog('snapshot', true) },
  {
    id: 'find-in-project',
    label: 'Find in Project',
    menu: 'project',
    group: 'find',
    enabled: project,
    ...openDialog('find', 'find'),
    palette: palette(170, project),
  },
  {
    id: 'replace-in-project',
    label: 'Replace in Project',
    menu: 'project',
    group: 'find',
    enabled: project,
    ...openDialog('find', 'replace'),
    palette: palette(180, project),
  },
  {
    id: 'board-settings',
    label: 'Board Settings',
    menu: 'project',
    group: 'settings',
    enabled: boardWithoutCard,
    ...openDialog('boardSettings', true),
    palette: palette(90, boardWithoutCard),
  },
  { id: 'text-expansions', label: 'Text expansions', menu: 'project', group: 'settings', enabled: project, ...openDialog('projectSettings', 'text-expansions') },
  {
    id: 'project-settings',
    label: 'Project Settings',
    menu: 'project',
    group: 'settings',
    enabled: project,
    ...openDialog('projectSettings', 'general'),
    palette: palette(80, project),
  },

  // Format: the bold, italic, underline, list and link shortcuts ask the editor focused at the press.
  { id: 'text', label: 'Text', kind: 'submenu', menu: 'format', group: 'text' },
  formatRow('bold', 'Bold', 'format/text', 'marks', format, { icon: 'bold', shortcut: 'format.bold', press: formatPress('bold') }),
  formatRow('italic', 'Italic', 'format/text', 'marks', format, { icon: 'italic', shortcut: 'format.italic', press: formatPress('italic') }),
  formatRow('underline', 'Underline', 'format/text', 'marks', format, { icon: 'underline', shortcut: 'format.underline', press: formatPress('underline') }),
  formatRow('strikethrough', 'Strikethrough', 'format/text', 'marks', format, { icon: 'strikethrough' }),
  formatRow('highlight', 'Highlight', 'format/text', 'marks', format),
  formatRow('superscript', 'Superscript', 'format/text', 'marks', rich, { icon: 'superscript' }),
  formatRow('subscript', 'Subscript', 'format/text', 'marks', rich, { icon: 'subscript' }),
  formatRow('increase-font-size', 'Increase Font Size', 'format/text', 'size', format, { icon: 'a-large-small' }),
  formatRow('decrease-font-size', 'Decrease Font Size', 'format/text', 'size', format, { icon: 'a-large-small' }),
  { id: 'styles', label: 'Styles', kind: 'submenu', menu: 'format', group: 'text' },
  formatRow('sp-scene-heading', 'Scene Heading', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('sp-action', 'Action', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('sp-character', 'Character', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('sp-dialogue', 'Dialogue', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('sp-parenthetical', 'Parenthetical', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('sp-transition', 'Transition', 'format/styles', 'screenplay', format, { shown: screenplay }),
  formatRow('style-normal', 'Normal', 'format/styles', 'styles', format, { shown: notScreenplay }),
  formatRow('style-title', 'Title', 'format/styles', 'styles', format, { shown: notScreenplay, icon: 'heading' }),
  ...[1, 2, 3, 4, 5, 6].map((n) => formatRow(`heading-${n}`, `Heading ${n}`, 'format/styles', 'styles', format, { shown: notScreenplay, icon: 'heading' })),
  formatRow('block-quote', 'Block Quote', 'format/styles', 'blocks', format, { shown: notScreenplay, icon: 'text-quote' }),
  formatRow('code', 'Code', 'format/styles', 'blocks', format, { shown: notScreenplay, icon: 'code' }),
  { id: 'bullets', label: 'Bullets', kind: 'submenu', menu: 'format', group: 'text' },
  formatRow('bulleted-list', 'Bulleted list', 'format/bullets', 'lists', rich, { icon: 'list', shortcut: 'format.bulleted-list', press: listPress('bulleted-list') }),
  formatRow('numbered-list', 'Numbered list', 'format/bullets', 'lists', rich, { icon: 'list-ordered', shortcut: 'format.numbered-list', press: listPress('numbered-list') }),
  formatRow('task-list', 'Task list', 'format/bullets', 'lists', rich, { icon: 'list-checks' }),
  { id: 'links', label: 'Links', kind: 'group', menu: 'format', group: 'links' },
  {
    id: 'insert-link',
    label: 'Insert Link',
    menu: 'format/links',
    group: 'links',
    enabled: format,
    run: (c) => session(c)?.openInsertLink?.(),
    icon: 'link',
    shortcut: 'format.insert-link',
    press: formatting((focused) => (focused.openInsertLink ? focused.openInsertLink() : false)),
  },
  formatRow('remove-link', 'Remove Link', 'format/links', 'links', format, { icon: 'unlink' }),
  { id: 'footnote', label: 'Footnote', menu: 'format/links', group: 'notes', enabled: rich, run: (c) => session(c)?.openNote?.('footnote') },
  { id: 'reference', label: 'Reference', menu: 'format/links', group: 'notes', enabled: rich, run: (c) => session(c)?.openNote?.('reference') },
  formatRow('callout', 'Callout', 'format/links', 'notes', rich),
  formatRow('aside', 'Aside', 'format/links', 'notes', rich),
  { id: 'caption', label: 'Caption…', menu: 'format/links', group: 'notes', enabled: rich, run: (c) => session(c)?.openCaption?.() },
  { id: 'insert-file', label: 'Insert File…', menu: 'format', group: 'insert', enabled: rich, run: (c) => session(c)?.insertFile?.() },
  {
    id: 'insert-image',
    label: 'Insert Image into Document…',
    menu: 'format',
    group: 'insert',
    enabled: rich,
    run: (c) => session(c)?.insertImage?.(),
    icon: 'image',
  },
  {
    id: 'associate-image',
    label: 'Set Card Image…',
    menu: 'format',
    group: 'insert',
    enabled: editor,
    run: (c) => session(c)?.associateImage?.(),
    icon: 'image-plus',
  },
  formatRow('horizontal-rule', 'Horizontal Rule', 'format', 'insert', rich, { icon: 'minus' }),
  { id: 'tables', label: 'Tables', kind: 'submenu', menu: 'format', group: 'insert', disabled: (c) => !rich(c), icon: 'table' },
  {
    id: 'table-insert-grid',
    menu: 'format/tables',
    group: 'grid',
    list: (c) => [{ type: 'table-grid', id: 'table-insert-grid', disabled: !rich(c), onInsert: (rows, columns) => session(c)?.insertTable?.(rows, columns) }],
  },
  formatRow('table-add-row', 'Add row', 'format/tables', 'edits', inTable),
  formatRow('table-remove-row', 'Remove row', 'format/tables', 'edits', inTable),
  formatRow('table-add-column', 'Add column', 'format/tables', 'edits', inTable),
  formatRow('table-remove-column', 'Remove column', 'format/tables', 'edits', inTable),
  formatRow('table-delete', 'Delete table', 'format/tables', 'delete', inTable),
  formatRow('clear-formatting', 'Clear Formatting', 'format', 'insert', format, { icon: 'remove-formatting' }),

  // Tools
  { id: 'spelling-and-grammar', label: 'Spelling and Grammar', kind: 'submenu', menu: 'tools', group: 'tools', disabled: noProject },
  {
    id: 'spelling-check',
    label: 'Check Spelling and Grammar…',
    menu: 'tools/spelling-and-grammar',
    group: 'spelling',
    enabled: (c) => cardOpen(c),
    ...openDialog('spelling', true),
  },
  whileTypingRow('spelling-while-typing', 'Check Spelling While Typing', 'spelling', 'checkSpellingWhileTyping'),
  whileTypingRow('mechanics-while-typing', 'Check Mechanics While Typing', 'mechanics', 'checkMechanicsWhileTyping'),
  {
    id: 'word-count',
    label: 'Word Count',
    menu: 'tools',
    group: 'tools',
    enabled: project,
    ...projectWindows((c) => openWordCount(c.window, c.editor, c.native)),
    palette: palette(230, project),
  },
  { id: 'references', label: 'References', kind: 'submenu', menu: 'tools', group: 'tools', disabled: noProject },
  {
    id: 'add-comment',
    label: 'Add Comment',
    menu: 'tools/references',
    group: 'references',
    enabled: (c) => cardOpen(c) && editorActive(c) && canAddComment(c),
    run: (c) => session(c)?.addComment?.(),
  },
  {
    id: 'open-references',
    label: 'Open References',
    menu: 'tools/references',
    group: 'references',
    enabled: project,
    run: () => toggleReferences(),
    checked: referencesOpen,
  },
  { id: 'ai-tools', label: 'AI Tools', kind: 'submenu', menu: 'tools', group: 'tools', disabled: noProject },
  aiToolRow('analyze-story', 'Analyze story', 'analyze_story', 'analysisConversationId', 200),
  aiToolRow('generate-outline', 'Generate outline from Story', 'generate_outline', 'outlineConversationId', 210),

  // Window
  {
    id: 'project-windows',
    menu: 'window',
    group: 'windows',
    list: (c) => projectWindowList(c).map((w) => item(`window-${w.label}`, w.title, true, () => quietly(() => c.native.focusProjectWindow(w.label)))),
  },
  {
    id: 'minimize-all',
    label: 'Minimize All',
    menu: 'window',
    group: 'arrange',
    enabled: inProjectWindow,
    ...projectWindows((c) => quietly(() => c.native.minimizeAllWindows())),
  },
  {
    id: 'close-all-cards',
    label: 'Close all cards',
    menu: 'window',
    group: 'arrange',
    enabled: project,
    run: (c) => quietly(() => c.native.closeAllCardWindows()),
  },
  { id: 'close-all-windows', label: 'Close all windows', menu: 'window', group: 'arrange', enabled: inProjectWindow, ...leaveWindows((c) => c.native.closeAllAuxiliaryWindows()) },
  {
    id: 'reset-windows',
    label: 'Reset Windows',
    menu: 'window',
    group: 'arrange',
    enabled: inProjectWindow,
    // The card windows open again at their first place and size.
    ...leaveWindows(
      (c) => c.native.resetWindows(),
      (c) => {
        if (c.workspace.current()?.kind !== 'project-open') return;
        quietly(() => c.native.updateUiSession({ cardWindowGeometry: {} }));
      },
    ),
  },

  // Help
  {
    id: 'documentation',
    label: 'Documentation',
    menu: 'help',
    group: 'learn',
    enabled: always,
    ...projectWindows((c) => reportFailure(c, () => c.native.openOrFocusDocumentationWindow())),
  },
  { id: 'new-tutorial-project', label: 'New Tutorial Project', menu: 'help', group: 'learn', enabled: always, ...projectWindows((c) => openTutorial(c.window)) },
  { id: 'check-for-updates', label: 'Check for updates', menu: 'help', group: 'learn', enabled: always, run: (c) => setDialog(c.window, 'updates', true) },
  { id: 'report-issue', label: 'Report an Issue', menu: 'help', group: 'contact', enabled: always, ...openDialog('reportIssue', true) },
  { id: 'ask-for-help', label: 'Ask for Help', menu: 'help', group: 'contact', enabled: always, ...projectWindows((c) => quietly(() => c.native.openExternalUrl(SITE_ADDRESS))) },
  { id: 'suggest-feature', label: 'Suggest a Feature', menu: 'help', group: 'contact', enabled: always, ...projectWindows((c) => quietly(() => c.native.openExternalUrl(SITE_ADDRESS))) },
  { id: 'about', label: 'About', menu: 'help', group: 'about', enabled: always, ...openDialog('about', true) },

  // The shortcuts no menu item shows.
  { id: 'focus-search', shortcut: 'global.search.focus', press: () => focusPaletteField() },
  { id: 'dismiss', shortcut: 'global.escape.dismiss', press: (c) => dismissTop(c) },
  { id: 'toggle-markdown', shortcut: 'editor.toggle-markdown', press: withEditor((focused) => focused.toggleMarkdownView()) },
  { id: 'new-card-staying', shortcut: 'project.new-card-stay', press: (c) => (boardOpen(c) ? void newCard(c, 'stay') : false) },
  { id: 'split-card-switching', shortcut: 'edit.split-card', press: withEditor((focused) => void focused.splitCard('switch')) },
  { id: 'next-tab', shortcut: 'tabs.next', press: (c) => (tabsShown(c) ? cycleShownTab(c, 1) : false) },
  { id: 'previous-tab', shortcut: 'tabs.previous', press: (c) => (tabsShown(c) ? cycleShownTab(c, -1) : false) },
  { id: 'close-editor-tab', shortcut: 'tabs.close-editor', press: (c) => (tabsShown(c) ? closeShownEditorTab(c) : false) },
];

export const isActionRow = (row: TableRow): row is ActionRow => 'run' in row;
export const isMenuRow = (row: TableRow): row is MenuRow => 'menu' in row;

/** The rows of commands: the menus' items, the palette's commands and the shortcuts they show. */
export const ACTION_ROWS: readonly ActionRow[] = TABLE.filter(isActionRow);

const rowsById = new Map(ACTION_ROWS.map((row) => [row.id, row]));

export function actionRow(id: string): ActionRow {
  const row = rowsById.get(id);
  if (!row) throw new Error(`No shell action "${id}"`);
  return row;
}

/** Whether the window offers the row's command at all. */
export const actionAvailable = (row: ActionRow, c: ActionContext): boolean => row.available?.(c) ?? true;

/** The one way a menu item, a palette command or a shortcut of the table runs its command. */
export function runAction(id: string, c: ActionContext): void {
  const row = actionRow(id);
  if (actionAvailable(row, c)) row.run(c);
}

/** A press of a row that runs while enabled: run when enabled, declined (false) otherwise. */
export function pressAction(id: string, c: ActionContext): boolean | void {
  if (!actionRow(id).enabled(c)) return false;
  runAction(id, c);
}

type PressedRow = { id: string; shortcut: ShortcutId; press: Press | 'when-enabled' };
const pressedRows = TABLE.flatMap((row): PressedRow[] => ('press' in row && row.press && row.shortcut ? [{ id: row.id, shortcut: row.shortcut, press: row.press }] : []));
const rowsByKey = new Map(pressedRows.map((row) => [row.shortcut, row]));

/** The shortcuts whose presses the table handles, in the table's order. */
export const PRESSED_SHORTCUTS: readonly ShortcutId[] = pressedRows.map((row) => row.shortcut);

/** The one way a shortcut's press reaches the table: the row bound to the keys acts, or the press is declined (false). */
export function pressKey(shortcut: ShortcutId, c: ActionContext): boolean | void {
  const row = rowsByKey.get(shortcut);
  if (!row) return false;
  if (row.press === 'when-enabled') return pressAction(row.id, c);
  return row.press(c, () => runAction(row.id, c));
}

/** The menu item of a row as the window's context draws it. */
export function actionItem(id: string, c: ActionContext): AppMenuEntry {
  const row = actionRow(id);
  const extra: { accelerator?: string; checked?: boolean; icon?: string } = {};
  if (row.shortcut) extra.accelerator = acceleratorIn(c.shortcuts.get(), row.shortcut);
  if (row.checked) extra.checked = row.checked(c);
  if (row.icon) extra.icon = row.icon;
  const onSelect = actionAvailable(row, c) ? () => runAction(id, c) : undefined;
  return { type: 'item', id, label: row.label, disabled: !row.enabled(c), onSelect, ...extra };
}

const paletteRows = ACTION_ROWS.filter((row) => row.palette).sort((x, y) => x.palette!.at - y.palette!.at);

/** The palette's commands, in their places, with the palette's own availability. */
export function paletteCommands(c: ActionContext): PaletteCommand[] {
  return paletteRows.map((row) => ({
    id: row.id,
    label: row.label,
    run: () => runAction(row.id, c),
    disabled: !row.palette!.when(c),
  }));
}
