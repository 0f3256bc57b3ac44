// The shell's commands, one row each: the label, the menu the item sits in, when it is enabled
// or checked, the shortcut whose keys the item shows (and whether its press runs the row),
// whether the command palette offers it, and what it does. The menus, the palette and those
// shortcuts read these rows and run a command through `runAction`, so a command is added by
// adding its row (and naming its place in its menu).
import type { ChromeKey } from '../kit/distractionFree';
import type { ShortcutId } from '../kit/shortcuts';
import type { Action, AppMenuEntry, MenuActions, MenuState, PaletteCommand } from './menuTypes';

type When = (s: MenuState, a: MenuActions) => boolean;

export interface ActionRow {
  id: string;
  label: string;
  /** The menu, and the submenu within it, that shows the item: "view" or "tools/references". */
  menu: string;
  enabled: When;
  /** What the command does in this state; none when the window does not offer it. */
  run: (s: MenuState, a: MenuActions) => Action | undefined;
  checked?: (s: MenuState) => boolean;
  shortcut?: ShortcutId;
  /** The shortcut's press runs the row while it is enabled and goes on to the page otherwise. */
  shortcutRuns?: true;
  /** When the palette offers the command; rows without it are not in the palette. */
  palette?: When;
}

const always: When = () => true;
const project: When = (s) => s.projectOpen;
const board: When = (s) => s.boardOpen;
const boardWithoutCard: When = (s) => s.boardOpen && !s.cardOpen;
const editor: When = (s) => s.editorActive;
const chromeView = (s: MenuState) => !s.disableBoardChromeView;
const allowed = (s: MenuState, key: ChromeKey) => s.allowances?.allowed.has(key) ?? false;
const allowance = (key: ChromeKey) => (s: MenuState) => () => s.allowances?.toggle(key);
// In distraction-free mode a setting's item lets that piece of chrome back in instead.
const settingOrAllowance = (key: ChromeKey, setting: (a: MenuActions) => Action | undefined) => (s: MenuState, a: MenuActions) =>
  s.distractionFree ? allowance(key)(s) : setting(a);
const allowanceOrSetting = (key: ChromeKey, setting: (s: MenuState) => boolean) => (s: MenuState) =>
  s.distractionFree ? allowed(s, key) : setting(s);
// Outside distraction-free mode every piece of chrome shows.
const shownPiece = (key: ChromeKey) => (s: MenuState) => (s.distractionFree ? allowed(s, key) : true);
const offered = (action: (a: MenuActions) => Action | undefined) => (s: MenuState, a: MenuActions) => project(s, a) && !!action(a);

export const ACTION_ROWS: readonly ActionRow[] = [
  // The palette lists its commands in the order of these rows.
  { id: 'new-project', label: 'New Project', menu: 'file', enabled: always, run: (_, a) => a.onNewProject, palette: always },
  { id: 'import-new-project', label: 'Import New Project', menu: 'file', enabled: always, run: (_, a) => a.onImportNewProject, palette: always },
  { id: 'open-project-folder', label: 'Open Project Folder', menu: 'file', enabled: always, run: (_, a) => a.onOpenProjectFolder, palette: always },
  { id: 'close-project', label: 'Close Project', menu: 'file', enabled: project, run: (_, a) => a.onCloseProject, palette: project },
  {
    id: 'save',
    label: 'Save',
    menu: 'file',
    enabled: project,
    run: (_, a) => a.onSave,
    shortcut: 'file.save',
    shortcutRuns: true,
    palette: project,
  },
  { id: 'save-as-template', label: 'Save Project as Template', menu: 'file', enabled: project, run: (_, a) => a.onSaveAsTemplate, palette: project },
  {
    id: 'application-settings',
    label: 'Application Settings',
    menu: 'file',
    enabled: always,
    run: (_, a) => a.onOpenAppSettings,
    shortcut: 'file.application-settings',
    shortcutRuns: true,
    palette: always,
  },
  { id: 'project-settings', label: 'Project Settings', menu: 'project', enabled: project, run: (_, a) => a.onProjectSettings, palette: project },
  { id: 'board-settings', label: 'Board Settings', menu: 'project', enabled: boardWithoutCard, run: (_, a) => a.onBoardSettings, palette: boardWithoutCard },
  {
    id: 'new-card',
    label: 'New Card',
    menu: 'project',
    enabled: board,
    run: (_, a) => a.onNewCard,
    shortcut: 'project.new-card',
    shortcutRuns: true,
    palette: board,
  },
  { id: 'new-column', label: 'New Column', menu: 'project', enabled: boardWithoutCard, run: (_, a) => a.onNewColumn, palette: boardWithoutCard },
  {
    id: 'new-board-section',
    label: 'New Board Section',
    menu: 'project',
    enabled: (s) => s.kanbanBoardOpen && !s.cardOpen,
    run: (_, a) => a.onNewBoardSection,
    palette: (s) => s.kanbanBoardOpen && !s.cardOpen,
  },
  { id: 'new-board', label: 'New Board', menu: 'project', enabled: project, run: (_, a) => a.onNewBoard, palette: project },
  { id: 'new-timeline', label: 'New Timeline', menu: 'project', enabled: project, run: (_, a) => a.onNewTimeline, palette: project },
  { id: 'new-filter', label: 'New Filter', menu: 'project', enabled: project, run: (_, a) => a.onNewFilter, palette: project },
  { id: 'import-file', label: 'Import File', menu: 'project', enabled: project, run: (_, a) => a.onImportFile, palette: project },
  { id: 'find-in-project', label: 'Find in Project', menu: 'project', enabled: project, run: (_, a) => a.onFindInProject, palette: project },
  { id: 'replace-in-project', label: 'Replace in Project', menu: 'project', enabled: project, run: (_, a) => a.onReplaceInProject, palette: project },
  { id: 'publish', label: 'Publish', menu: 'project', enabled: board, run: (_, a) => a.onPublish, palette: board },
  { id: 'analyze-story', label: 'Analyze story', menu: 'tools/ai-tools', enabled: project, run: (_, a) => a.onAnalyzeStory, palette: project },
  {
    id: 'generate-outline',
    label: 'Generate outline from Story',
    menu: 'tools/ai-tools',
    enabled: project,
    run: (_, a) => a.onGenerateOutline,
    palette: project,
  },
  {
    id: 'ai-panel',
    label: 'AI Panel',
    menu: 'view',
    enabled: (s) => s.aiPanelAvailable && chromeView(s),
    run: (_, a) => a.onToggleAi,
    checked: (s) => s.aiOpen,
    shortcut: 'view.ai-panel',
    shortcutRuns: true,
    palette: (s) => s.aiPanelAvailable,
  },
  { id: 'word-count', label: 'Word Count', menu: 'tools', enabled: project, run: (_, a) => a.onWordCount, palette: project },
  {
    id: 'show-editor-toolbar',
    label: 'Show Editor Toolbar',
    menu: 'view',
    enabled: editor,
    run: settingOrAllowance('toolbar', (a) => a.onToggleEditorToolbar),
    checked: allowanceOrSetting('toolbar', (s) => s.showEditorToolbar),
    palette: editor,
  },
  {
    id: 'continuous-document',
    label: 'Continuous document',
    menu: 'view',
    enabled: (s) => s.boardOpen && chromeView(s),
    run: (_, a) => a.onToggleContinuousDocument,
    checked: (s) => s.continuousDocumentOpen,
    // The palette leaves out the card window's limit on board views.
    palette: (s, a) => s.boardOpen && !!a.onToggleContinuousDocument,
  },
  {
    id: 'distraction-free',
    label: 'Distraction Free',
    menu: 'view',
    enabled: editor,
    run: (s) => () => s.editorSession?.toggleDistractionFree?.(),
    checked: (s) => s.distractionFree,
    shortcut: 'view.distraction-free',
    palette: editor,
  },
  { id: 'find', label: 'Find', menu: 'edit', enabled: editor, run: (s) => () => s.editorSession?.openFind?.('find'), shortcut: 'edit.find', palette: editor },
  {
    id: 'find-and-replace',
    label: 'Find and Replace',
    menu: 'edit',
    enabled: editor,
    run: (s) => () => s.editorSession?.openFind?.('replace'),
    shortcut: 'edit.find-replace',
    palette: editor,
  },

  // The menus' other commands.
  { id: 'exit', label: 'Exit', menu: 'file', enabled: always, run: (_, a) => a.onExit },
  { id: 'undo', label: 'Undo', menu: 'edit', enabled: (s) => s.projectOpen && s.canUndo, run: (_, a) => a.onUndo, shortcut: 'edit.undo' },
  { id: 'redo', label: 'Redo', menu: 'edit', enabled: (s) => s.projectOpen && s.canRedo, run: (_, a) => a.onRedo, shortcut: 'edit.redo' },
  { id: 'cut', label: 'Cut', menu: 'edit', enabled: editor, run: (s) => () => s.editorSession?.cut?.(), shortcut: 'edit.cut' },
  { id: 'copy', label: 'Copy', menu: 'edit', enabled: editor, run: (s) => () => s.editorSession?.copy?.(), shortcut: 'edit.copy' },
  { id: 'paste', label: 'Paste', menu: 'edit', enabled: editor, run: (s) => () => s.editorSession?.paste?.(), shortcut: 'edit.paste' },
  { id: 'select-all', label: 'Select All', menu: 'edit', enabled: editor, run: (s) => () => s.editorSession?.selectAll?.(), shortcut: 'edit.select-all' },
  {
    id: 'split-card',
    label: 'Split Card',
    menu: 'edit',
    enabled: (s) => s.cardOpen && s.editorActive && s.canSplitCard,
    run: (_, a) => a.onSplitCard,
    shortcut: 'edit.split-card-stay',
  },
  {
    id: 'fields',
    label: 'Fields',
    menu: 'view',
    enabled: editor,
    run: (s, a) => a.onToggleFields ?? (() => s.editorSession?.toggleFields?.()),
    checked: (s) => s.fieldsOpen ?? s.editorSession?.fieldsOpen?.() ?? false,
  },
  { id: 'boards', label: 'Boards', menu: 'view', enabled: editor, run: (s, a) => a.onOpenBoards ?? (() => s.editorSession?.openBoardsMenu?.()) },
  {
    id: 'appears-in',
    label: 'Appears in',
    menu: 'view',
    enabled: (s) => s.editorActive && (s.appearsInAvailable ?? s.editorSession?.appearsInAvailable?.() ?? true),
    run: (s, a) => a.onToggleAppearsIn ?? (() => s.editorSession?.toggleAppearsIn?.()),
    checked: (s) => s.appearsInOpen ?? s.editorSession?.appearsInOpen?.() ?? false,
  },
  {
    id: 'previous-card',
    label: 'Previous Card',
    menu: 'view',
    enabled: (s) => !!s.cardNavigation?.previousId,
    run: (s, a) => () => a.onSequenceNavigate?.(s.cardNavigation!.previousId!),
    shortcut: 'editor.previous-card',
  },
  {
    id: 'next-card',
    label: 'Next Card',
    menu: 'view',
    enabled: (s) => !!s.cardNavigation?.nextId,
    run: (s, a) => () => a.onSequenceNavigate?.(s.cardNavigation!.nextId!),
    shortcut: 'editor.next-card',
  },
  {
    id: 'list-view',
    label: 'List view',
    menu: 'view',
    enabled: (s) => s.kanbanBoardOpen && chromeView(s),
    run: (_, a) => a.onToggleListView,
    checked: (s) => s.listView,
  },
  { id: 'project-history', label: 'Project History', menu: 'view', enabled: offered((a) => a.onProjectHistory), run: (_, a) => a.onProjectHistory },
  { id: 'card-history', label: 'Card History', menu: 'view', enabled: (s, a) => s.cardOpen && !!a.onCardHistory, run: (_, a) => a.onCardHistory },
  { id: 'board-history', label: 'Board History', menu: 'view', enabled: (s, a) => s.boardOpen && !!a.onBoardHistory, run: (_, a) => a.onBoardHistory },
  {
    id: 'mention-underlines',
    label: 'Mention underlines',
    menu: 'view',
    enabled: (s) => s.editorActive && s.distractionFree,
    run: allowance('mentions'),
    checked: shownPiece('mentions'),
  },
  {
    id: 'link-highlighting',
    label: 'Link highlighting',
    menu: 'view',
    enabled: (s) => s.editorActive && s.distractionFree,
    run: allowance('links'),
    checked: shownPiece('links'),
  },
  {
    id: 'comment-marks',
    label: 'Comment marks',
    menu: 'view',
    enabled: (s) => s.editorActive && s.distractionFree,
    run: allowance('comments'),
    checked: shownPiece('comments'),
  },
  {
    id: 'screenplay-mode',
    label: 'Screenplay Mode',
    menu: 'view',
    enabled: project,
    run: (_, a) => a.onToggleScreenplayMode,
    checked: (s) => s.screenplayMode,
  },
  {
    id: 'highlight-grammar',
    label: 'Highlight Grammar',
    menu: 'view/grammar',
    enabled: project,
    run: settingOrAllowance('grammar', (a) => a.onToggleGrammarHighlighting),
    checked: allowanceOrSetting('grammar', (s) => s.grammarHighlightingEnabled),
  },
  {
    id: 'grammar-highlighting-settings',
    label: 'Grammar highlighting settings…',
    menu: 'view/grammar',
    enabled: project,
    run: (_, a) => a.onOpenGrammarHighlightingSettings,
  },
  { id: 'take-snapshot', label: 'Take snapshot…', menu: 'project', enabled: offered((a) => a.onTakeSnapshot), run: (_, a) => a.onTakeSnapshot },
  { id: 'text-expansions', label: 'Text expansions', menu: 'project', enabled: project, run: (_, a) => a.onTextExpansions },
  {
    id: 'spelling-check',
    label: 'Check Spelling and Grammar…',
    menu: 'tools/spelling-and-grammar',
    enabled: (s) => s.cardOpen,
    run: (_, a) => a.onSpellingCheck,
  },
  {
    id: 'spelling-while-typing',
    label: 'Check Spelling While Typing',
    menu: 'tools/spelling-and-grammar',
    enabled: project,
    run: settingOrAllowance('spelling', (a) => a.onToggleCheckSpellingWhileTyping),
    checked: allowanceOrSetting('spelling', (s) => s.checkSpellingWhileTyping),
  },
  {
    id: 'mechanics-while-typing',
    label: 'Check Mechanics While Typing',
    menu: 'tools/spelling-and-grammar',
    enabled: project,
    run: settingOrAllowance('mechanics', (a) => a.onToggleCheckMechanicsWhileTyping),
    checked: allowanceOrSetting('mechanics', (s) => s.checkMechanicsWhileTyping),
  },
  {
    id: 'add-comment',
    label: 'Add Comment',
    menu: 'tools/references',
    enabled: (s) => s.cardOpen && s.editorActive && s.canAddComment,
    run: (_, a) => a.onAddComment,
  },
  {
    id: 'open-references',
    label: 'Open References',
    menu: 'tools/references',
    enabled: (s) => s.projectOpen && s.referencesAllowed,
    run: (_, a) => a.onToggleReferences,
    checked: (s) => s.referencesOpen,
  },
  { id: 'minimize-all', label: 'Minimize All', menu: 'window', enabled: offered((a) => a.onMinimizeAllWindows), run: (_, a) => a.onMinimizeAllWindows },
  { id: 'close-all-cards', label: 'Close all cards', menu: 'window', enabled: offered((a) => a.onCloseAllCardWindows), run: (_, a) => a.onCloseAllCardWindows },
  {
    id: 'close-all-windows',
    label: 'Close all windows',
    menu: 'window',
    enabled: offered((a) => a.onCloseAllAuxiliaryWindows),
    run: (_, a) => a.onCloseAllAuxiliaryWindows,
  },
  { id: 'reset-windows', label: 'Reset Windows', menu: 'window', enabled: offered((a) => a.onResetWindows), run: (_, a) => a.onResetWindows },
  { id: 'documentation', label: 'Documentation', menu: 'help', enabled: always, run: (_, a) => a.onOpenDocumentation },
  { id: 'new-tutorial-project', label: 'New Tutorial Project', menu: 'help', enabled: always, run: (_, a) => a.onOpenNewTutorialProject },
  { id: 'check-for-updates', label: 'Check for updates', menu: 'help', enabled: always, run: (_, a) => a.onCheckForUpdates },
  { id: 'report-issue', label: 'Report an Issue', menu: 'help', enabled: always, run: (_, a) => a.onReportIssue },
  { id: 'ask-for-help', label: 'Ask for Help', menu: 'help', enabled: always, run: (_, a) => a.onAskForHelp },
  { id: 'suggest-feature', label: 'Suggest a Feature', menu: 'help', enabled: always, run: (_, a) => a.onSuggestFeature },
  { id: 'about', label: 'About', menu: 'help', enabled: always, run: (_, a) => a.onOpenAbout },
];

const rowsById = new Map(ACTION_ROWS.map((row) => [row.id, row]));

export function actionRow(id: string): ActionRow {
  const row = rowsById.get(id);
  if (!row) throw new Error(`No shell action "${id}"`);
  return row;
}

/** The one way a menu item, a palette command or a shortcut of the table runs its command. */
export function runAction(id: string, s: MenuState, a: MenuActions): void {
  actionRow(id).run(s, a)?.();
}

/** A shortcut's press of a row: run when enabled, declined (false) otherwise. */
export function pressAction(id: string, s: MenuState, a: MenuActions): boolean | void {
  if (!actionRow(id).enabled(s, a)) return false;
  runAction(id, s, a);
}

/** The shortcuts whose presses run a row, each with the row it runs. */
export const SHORTCUT_ACTIONS: readonly [ShortcutId, string][] = ACTION_ROWS.flatMap((row) =>
  row.shortcutRuns && row.shortcut ? [[row.shortcut, row.id] as [ShortcutId, string]] : [],
);

/** The menu item of a row as the window's state draws it. */
export function actionItem(id: string, s: MenuState, a: MenuActions): AppMenuEntry {
  const row = actionRow(id);
  const extra: { accelerator?: string; checked?: boolean } = {};
  if (row.shortcut) extra.accelerator = s.accelerator(row.shortcut);
  if (row.checked) extra.checked = row.checked(s);
  const onSelect = row.run(s, a) ? () => runAction(id, s, a) : undefined;
  return { type: 'item', id, label: row.label, disabled: !row.enabled(s, a), onSelect, ...extra };
}

/** The palette's commands, in the rows' order, with the palette's own availability. */
export function paletteCommands(s: MenuState, a: MenuActions): PaletteCommand[] {
  return ACTION_ROWS.filter((row) => row.palette).map((row) => ({
    id: row.id,
    label: row.label,
    run: () => runAction(row.id, s, a),
    disabled: !row.palette!(s, a),
  }));
}
