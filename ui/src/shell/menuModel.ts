// The title bar's eight menus as data, built anew on every render from the window's state
// and the actions it passes: every label, enabled state, check mark and accelerator is
// current whenever a menu is shown. The command palette takes its commands from the same
// state and actions.
import type { ChromeKey } from '../kit/distractionFree';
import type { ShortcutId } from '../kit/shortcuts';

export type AppMenuEntry =
  | {
      type: 'item';
      id: string;
      label: string;
      onSelect?: () => void;
      disabled?: boolean;
      accelerator?: string;
      checked?: boolean;
      icon?: string;
    }
  | { type: 'separator'; id: string }
  | { type: 'group'; id: string; label: string; items: AppMenuEntry[] }
  | { type: 'submenu'; id: string; label: string; disabled?: boolean; icon?: string; items: AppMenuEntry[] }
  | { type: 'table-grid'; id: string; disabled?: boolean; onInsert: (rows: number, columns: number) => void };

export interface AppMenu {
  id: string;
  label: string;
  disabled?: boolean;
  items: AppMenuEntry[];
}

/** The chrome that distraction-free mode hides unless the author lets a piece back in. */

/** What a focused card editor offers the menus; operations a given editor lacks are left out. */
export interface MenuEditorSession {
  canUndo?: () => boolean;
  canRedo?: () => boolean;
  cut?: () => void;
  copy?: () => void;
  paste?: () => void;
  selectAll?: () => void;
  runFormat?: (id: string) => boolean | void;
  canRunFormat?: (id: string) => boolean;
  openFind?: (mode: 'find' | 'replace') => void;
  openInsertLink?: () => void;
  openNote?: (kind: 'footnote' | 'reference') => void;
  openCaption?: () => void;
  insertFile?: () => void;
  insertImage?: () => void;
  associateImage?: () => void;
  insertTable?: (rows: number, columns: number) => void;
  canEditTable?: () => boolean;
  toggleDistractionFree?: () => void;
  addComment?: () => void;
  createFromSelection?: (boardId: string) => void;
  toggleFields?: () => void;
  openBoardsMenu?: () => void;
  toggleAppearsIn?: () => void;
  fieldsOpen?: () => boolean;
  appearsInOpen?: () => boolean;
  appearsInAvailable?: () => boolean;
}

export interface RecentEntry {
  path: string;
  displayName?: string | null;
  missing?: boolean;
}

type Action = () => void;

export interface MenuState {
  projectOpen: boolean;
  boardOpen: boolean;
  kanbanBoardOpen: boolean;
  cardOpen: boolean;
  editorActive: boolean;
  formatEnabled: boolean;
  screenplayEffective: boolean;
  screenplayMode: boolean;
  distractionFree: boolean;
  allowances?: { allowed: ReadonlySet<ChromeKey>; toggle: (key: ChromeKey) => void };
  canUndo: boolean;
  canRedo: boolean;
  showEditorToolbar: boolean;
  listView: boolean;
  continuousDocumentOpen: boolean;
  aiOpen: boolean;
  aiPanelAvailable: boolean;
  fieldsOpen?: boolean;
  appearsInOpen?: boolean;
  appearsInAvailable?: boolean;
  referencesOpen: boolean;
  referencesAllowed: boolean;
  checkSpellingWhileTyping: boolean;
  checkMechanicsWhileTyping: boolean;
  grammarHighlightingEnabled: boolean;
  canSplitCard: boolean;
  canCreateFromSelection: boolean;
  canAddComment: boolean;
  omitFile: boolean;
  disableBoardChromeView: boolean;
  recents: RecentEntry[];
  createNoteBoards: { id: string; name: string }[];
  createTaskBoards: { id: string; name: string }[];
  cardNavigation: { previousId?: string | null; nextId?: string | null } | null;
  projectWindows: { label: string; title: string }[];
  editorSession: MenuEditorSession | null;
  accelerator: (id: ShortcutId) => string;
}

export interface MenuActions {
  onOpenRecent?: (path: string) => void;
  onNewProject?: Action;
  onImportNewProject?: Action;
  onOpenProjectFolder?: Action;
  onCloseProject?: Action;
  onSave?: Action;
  onSaveAsTemplate?: Action;
  onOpenAppSettings?: Action;
  onExit?: Action;
  onUndo?: Action;
  onRedo?: Action;
  onSplitCard?: Action;
  onCreateFromSelection?: (boardId: string) => void;
  onToggleEditorToolbar?: Action;
  onToggleFields?: Action;
  onOpenBoards?: Action;
  onToggleAppearsIn?: Action;
  onSequenceNavigate?: (cardId: string) => void;
  onToggleListView?: Action;
  onToggleContinuousDocument?: Action;
  onToggleAi?: Action;
  onProjectHistory?: Action;
  onCardHistory?: Action;
  onBoardHistory?: Action;
  onToggleScreenplayMode?: Action;
  onToggleGrammarHighlighting?: Action;
  onOpenGrammarHighlightingSettings?: Action;
  onNewCard?: Action;
  onNewColumn?: Action;
  onNewBoardSection?: Action;
  onNewBoard?: Action;
  onNewTimeline?: Action;
  onNewFilter?: Action;
  onImportFile?: Action;
  onPublish?: Action;
  onTakeSnapshot?: Action;
  onFindInProject?: Action;
  onReplaceInProject?: Action;
  onBoardSettings?: Action;
  onTextExpansions?: Action;
  onProjectSettings?: Action;
  onSpellingCheck?: Action;
  onToggleCheckSpellingWhileTyping?: Action;
  onToggleCheckMechanicsWhileTyping?: Action;
  onWordCount?: Action;
  onAddComment?: Action;
  onToggleReferences?: Action;
  onAnalyzeStory?: Action;
  onGenerateOutline?: Action;
  onFocusProjectWindow?: (label: string) => void;
  onMinimizeAllWindows?: Action;
  onCloseAllCardWindows?: Action;
  onCloseAllAuxiliaryWindows?: Action;
  onResetWindows?: Action;
  onOpenDocumentation?: Action;
  onOpenNewTutorialProject?: Action;
  onCheckForUpdates?: Action;
  onReportIssue?: Action;
  onAskForHelp?: Action;
  onSuggestFeature?: Action;
  onOpenAbout?: Action;
}

const sep = (id: string): AppMenuEntry => ({ type: 'separator', id });

function item(id: string, label: string, enabled: boolean, onSelect?: Action, extra: { accelerator?: string; checked?: boolean; icon?: string } = {}): AppMenuEntry {
  return { type: 'item', id, label, disabled: !enabled, onSelect, ...extra };
}

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

export function recentLabel(recent: RecentEntry): string {
  const name = recent.displayName?.trim() ? recent.displayName : lastSegment(recent.path);
  return recent.missing ? `${name} (missing)` : name;
}

export function buildAppMenus(s: MenuState, a: MenuActions): AppMenu[] {
  const project = s.projectOpen;
  const board = s.boardOpen;
  const kanban = s.kanbanBoardOpen;
  const card = s.cardOpen;
  const editor = s.editorActive;
  const format = s.formatEnabled;
  const rich = format && !s.screenplayEffective;
  const df = s.distractionFree;
  const ed = s.editorSession;
  const acc = (id: ShortcutId) => ({ accelerator: s.accelerator(id) });
  const allowed = (key: ChromeKey) => s.allowances?.allowed.has(key) ?? false;
  const toggleAllowance = (key: ChromeKey) => () => s.allowances?.toggle(key);
  const runFormat = (id: string) => () => void ed?.runFormat?.(id);
  // A format item is greyed out when the editor says the command cannot apply at the caret.
  const fmt = (id: string, label: string, enabled: boolean, extra: { accelerator?: string; icon?: string } = {}) =>
    item(id, label, enabled && (ed?.canRunFormat?.(id) ?? true), runFormat(id), extra);

  const file: AppMenu = {
    id: 'file',
    label: 'File',
    items: [
      item('new-project', 'New Project', true, a.onNewProject),
      item('import-new-project', 'Import New Project', true, a.onImportNewProject),
      item('open-project-folder', 'Open Project Folder', true, a.onOpenProjectFolder),
      item('close-project', 'Close Project', project, a.onCloseProject),
      {
        type: 'submenu',
        id: 'open-recent',
        label: 'Open Recent Project',
        items:
          s.recents.length === 0
            ? [item('recent-empty', 'No recent projects yet', false)]
            : s.recents.map((r) => item(`recent-${r.path}`, recentLabel(r), true, () => a.onOpenRecent?.(r.path))),
      },
      sep('sep-1'),
      item('save', 'Save', project, a.onSave, acc('file.save')),
      item('save-as-template', 'Save Project as Template', project, a.onSaveAsTemplate),
      item('application-settings', 'Application Settings', true, a.onOpenAppSettings, acc('file.application-settings')),
      sep('sep-2'),
      item('exit', 'Exit', true, a.onExit),
    ],
  };

  const createFrom = (kind: 'note' | 'task', boards: { id: string; name: string }[]): AppMenuEntry[] =>
    s.canCreateFromSelection && boards.length > 0
      ? [
          {
            type: 'submenu',
            id: `create-${kind}`,
            label: `Create ${kind}`,
            items: boards.map((b) => item(`create-${kind}-${b.id}`, b.name, true, () => a.onCreateFromSelection?.(b.id))),
          },
        ]
      : [];

  const edit: AppMenu = {
    id: 'edit',
    label: 'Edit',
    items: [
      item('undo', 'Undo', project && s.canUndo, a.onUndo, acc('edit.undo')),
      item('redo', 'Redo', project && s.canRedo, a.onRedo, acc('edit.redo')),
      sep('sep-edit-1'),
      item('cut', 'Cut', editor, () => ed?.cut?.(), acc('edit.cut')),
      item('copy', 'Copy', editor, () => ed?.copy?.(), acc('edit.copy')),
      item('paste', 'Paste', editor, () => ed?.paste?.(), acc('edit.paste')),
      sep('sep-edit-2'),
      item('select-all', 'Select All', editor, () => ed?.selectAll?.(), acc('edit.select-all')),
      sep('sep-edit-3'),
      item('split-card', 'Split Card', card && editor && s.canSplitCard, a.onSplitCard, acc('edit.split-card-stay')),
      ...createFrom('note', s.createNoteBoards),
      ...createFrom('task', s.createTaskBoards),
      sep('sep-edit-4'),
      item('find', 'Find', editor, () => ed?.openFind?.('find'), acc('edit.find')),
      item('find-and-replace', 'Find and Replace', editor, () => ed?.openFind?.('replace'), acc('edit.find-replace')),
    ],
  };

  const chromeView = !s.disableBoardChromeView;
  const dfCheck = (key: ChromeKey) => (df ? allowed(key) : true);
  const fieldsOpen = s.fieldsOpen ?? ed?.fieldsOpen?.() ?? false;
  const appearsInOpen = s.appearsInOpen ?? ed?.appearsInOpen?.() ?? false;
  const appearsInAvailable = s.appearsInAvailable ?? ed?.appearsInAvailable?.() ?? true;
  const view: AppMenu = {
    id: 'view',
    label: 'View',
    items: [
      item('show-editor-toolbar', 'Show Editor Toolbar', editor, df ? toggleAllowance('toolbar') : a.onToggleEditorToolbar, {
        checked: df ? allowed('toolbar') : s.showEditorToolbar,
      }),
      item('fields', 'Fields', editor, a.onToggleFields ?? (() => ed?.toggleFields?.()), { checked: fieldsOpen }),
      item('boards', 'Boards', editor, a.onOpenBoards ?? (() => ed?.openBoardsMenu?.())),
      item('appears-in', 'Appears in', editor && appearsInAvailable, a.onToggleAppearsIn ?? (() => ed?.toggleAppearsIn?.()), {
        checked: appearsInOpen,
      }),
      item('previous-card', 'Previous Card', !!s.cardNavigation?.previousId, () => a.onSequenceNavigate?.(s.cardNavigation!.previousId!), acc('editor.previous-card')),
      item('next-card', 'Next Card', !!s.cardNavigation?.nextId, () => a.onSequenceNavigate?.(s.cardNavigation!.nextId!), acc('editor.next-card')),
      item('list-view', 'List view', kanban && chromeView, a.onToggleListView, { checked: s.listView }),
      item('continuous-document', 'Continuous document', board && chromeView, a.onToggleContinuousDocument, { checked: s.continuousDocumentOpen }),
      item('ai-panel', 'AI Panel', s.aiPanelAvailable && chromeView, a.onToggleAi, { ...acc('view.ai-panel'), checked: s.aiOpen }),
      sep('sep-view-history'),
      item('project-history', 'Project History', project && !!a.onProjectHistory, a.onProjectHistory),
      item('card-history', 'Card History', card && !!a.onCardHistory, a.onCardHistory),
      item('board-history', 'Board History', board && !!a.onBoardHistory, a.onBoardHistory),
      sep('sep-view-history-end'),
      item('distraction-free', 'Distraction Free', editor, () => ed?.toggleDistractionFree?.(), { ...acc('view.distraction-free'), checked: df }),
      item('mention-underlines', 'Mention underlines', editor && df, toggleAllowance('mentions'), { checked: dfCheck('mentions') }),
      item('link-highlighting', 'Link highlighting', editor && df, toggleAllowance('links'), { checked: dfCheck('links') }),
      item('comment-marks', 'Comment marks', editor && df, toggleAllowance('comments'), { checked: dfCheck('comments') }),
      item('screenplay-mode', 'Screenplay Mode', project, a.onToggleScreenplayMode, { checked: s.screenplayMode }),
      {
        type: 'submenu',
        id: 'grammar',
        label: 'Grammar',
        disabled: !project,
        items: [
          item('highlight-grammar', 'Highlight Grammar', project, df ? toggleAllowance('grammar') : a.onToggleGrammarHighlighting, {
            checked: df ? allowed('grammar') : s.grammarHighlightingEnabled,
          }),
          item('grammar-highlighting-settings', 'Grammar highlighting settings…', project, a.onOpenGrammarHighlightingSettings),
        ],
      },
    ],
  };

  const projectMenu: AppMenu = {
    id: 'project',
    label: 'Project',
    disabled: !project,
    items: [
      item('new-card', 'New Card', board, a.onNewCard, acc('project.new-card')),
      item('new-column', 'New Column', board && !card, a.onNewColumn),
      item('new-board-section', 'New Board Section', kanban && !card, a.onNewBoardSection),
      item('new-board', 'New Board', project, a.onNewBoard),
      item('new-timeline', 'New Timeline', project, a.onNewTimeline),
      item('new-filter', 'New Filter', project, a.onNewFilter),
      sep('sep-project-1'),
      item('import-file', 'Import File', project, a.onImportFile),
      item('publish', 'Publish', board, a.onPublish),
      item('take-snapshot', 'Take snapshot…', project && !!a.onTakeSnapshot, a.onTakeSnapshot),
      sep('sep-project-2'),
      item('find-in-project', 'Find in Project', project, a.onFindInProject),
      item('replace-in-project', 'Replace in Project', project, a.onReplaceInProject),
      sep('sep-project-3'),
      item('board-settings', 'Board Settings', board && !card, a.onBoardSettings),
      item('text-expansions', 'Text expansions', project, a.onTextExpansions),
      item('project-settings', 'Project Settings', project, a.onProjectSettings),
    ],
  };

  const styles: AppMenuEntry[] = s.screenplayEffective
    ? (
        [
          ['sp-scene-heading', 'Scene Heading'],
          ['sp-action', 'Action'],
          ['sp-character', 'Character'],
          ['sp-dialogue', 'Dialogue'],
          ['sp-parenthetical', 'Parenthetical'],
          ['sp-transition', 'Transition'],
        ] as const
      ).map(([id, label]) => fmt(id, label, format))
    : [
        fmt('style-normal', 'Normal', format),
        fmt('style-title', 'Title', format, { icon: 'heading' }),
        ...[1, 2, 3, 4, 5, 6].map((n) => fmt(`heading-${n}`, `Heading ${n}`, format, { icon: 'heading' })),
        sep('sep-styles-1'),
        fmt('block-quote', 'Block Quote', format, { icon: 'text-quote' }),
        fmt('code', 'Code', format, { icon: 'code' }),
      ];
  const table = rich && (ed?.canEditTable?.() ?? false);
  const formatMenu: AppMenu = {
    id: 'format',
    label: 'Format',
    items: [
      {
        type: 'submenu',
        id: 'text',
        label: 'Text',
        items: [
          fmt('bold', 'Bold', format, { ...acc('format.bold'), icon: 'bold' }),
          fmt('italic', 'Italic', format, { ...acc('format.italic'), icon: 'italic' }),
          fmt('underline', 'Underline', format, { ...acc('format.underline'), icon: 'underline' }),
          fmt('strikethrough', 'Strikethrough', format, { icon: 'strikethrough' }),
          fmt('highlight', 'Highlight', format),
          fmt('superscript', 'Superscript', rich, { icon: 'superscript' }),
          fmt('subscript', 'Subscript', rich, { icon: 'subscript' }),
          sep('sep-text-1'),
          fmt('increase-font-size', 'Increase Font Size', format, { icon: 'a-large-small' }),
          fmt('decrease-font-size', 'Decrease Font Size', format, { icon: 'a-large-small' }),
        ],
      },
      { type: 'submenu', id: 'styles', label: 'Styles', items: styles },
      {
        type: 'submenu',
        id: 'bullets',
        label: 'Bullets',
        items: [
          fmt('bulleted-list', 'Bulleted list', rich, { ...acc('format.bulleted-list'), icon: 'list' }),
          fmt('numbered-list', 'Numbered list', rich, { ...acc('format.numbered-list'), icon: 'list-ordered' }),
          fmt('task-list', 'Task list', rich, { icon: 'list-checks' }),
        ],
      },
      sep('sep-format-3'),
      {
        type: 'group',
        id: 'links',
        label: 'Links',
        items: [
          item('insert-link', 'Insert Link', format, () => ed?.openInsertLink?.(), { ...acc('format.insert-link'), icon: 'link' }),
          fmt('remove-link', 'Remove Link', format, { icon: 'unlink' }),
          sep('sep-links-1'),
          item('footnote', 'Footnote', rich, () => ed?.openNote?.('footnote')),
          item('reference', 'Reference', rich, () => ed?.openNote?.('reference')),
          fmt('callout', 'Callout', rich),
          fmt('aside', 'Aside', rich),
          item('caption', 'Caption…', rich, () => ed?.openCaption?.()),
        ],
      },
      sep('sep-format-4'),
      item('insert-file', 'Insert File…', rich, () => ed?.insertFile?.()),
      item('insert-image', 'Insert Image into Document…', rich, () => ed?.insertImage?.(), { icon: 'image' }),
      item('associate-image', 'Set Card Image…', editor, () => ed?.associateImage?.(), { icon: 'image-plus' }),
      fmt('horizontal-rule', 'Horizontal Rule', rich, { icon: 'minus' }),
      {
        type: 'submenu',
        id: 'tables',
        label: 'Tables',
        disabled: !rich,
        icon: 'table',
        items: [
          { type: 'table-grid', id: 'table-insert-grid', disabled: !rich, onInsert: (rows, columns) => ed?.insertTable?.(rows, columns) },
          sep('sep-tables-1'),
          fmt('table-add-row', 'Add row', table),
          fmt('table-remove-row', 'Remove row', table),
          fmt('table-add-column', 'Add column', table),
          fmt('table-remove-column', 'Remove column', table),
          sep('sep-tables-2'),
          fmt('table-delete', 'Delete table', table),
        ],
      },
      fmt('clear-formatting', 'Clear Formatting', format, { icon: 'remove-formatting' }),
    ],
  };

  const tools: AppMenu = {
    id: 'tools',
    label: 'Tools',
    items: [
      {
        type: 'submenu',
        id: 'spelling-and-grammar',
        label: 'Spelling and Grammar',
        disabled: !project,
        items: [
          item('spelling-check', 'Check Spelling and Grammar…', card, a.onSpellingCheck),
          item('spelling-while-typing', 'Check Spelling While Typing', project, df ? toggleAllowance('spelling') : a.onToggleCheckSpellingWhileTyping, {
            checked: df ? allowed('spelling') : s.checkSpellingWhileTyping,
          }),
          item('mechanics-while-typing', 'Check Mechanics While Typing', project, df ? toggleAllowance('mechanics') : a.onToggleCheckMechanicsWhileTyping, {
            checked: df ? allowed('mechanics') : s.checkMechanicsWhileTyping,
          }),
        ],
      },
      item('word-count', 'Word Count', project, a.onWordCount),
      {
        type: 'submenu',
        id: 'references',
        label: 'References',
        disabled: !project,
        items: [
          item('add-comment', 'Add Comment', card && editor && s.canAddComment, a.onAddComment),
          item('open-references', 'Open References', project && s.referencesAllowed, a.onToggleReferences, { checked: s.referencesOpen }),
        ],
      },
      {
        type: 'submenu',
        id: 'ai-tools',
        label: 'AI Tools',
        disabled: !project,
        items: [
          item('analyze-story', 'Analyze story', project, a.onAnalyzeStory),
          item('generate-outline', 'Generate outline from Story', project, a.onGenerateOutline),
        ],
      },
    ],
  };

  const windowMenu: AppMenu = {
    id: 'window',
    label: 'Window',
    items: [
      ...s.projectWindows.map((w) => item(`window-${w.label}`, w.title, true, () => a.onFocusProjectWindow?.(w.label))),
      sep('sep-window-list'),
      item('minimize-all', 'Minimize All', project && !!a.onMinimizeAllWindows, a.onMinimizeAllWindows),
      item('close-all-cards', 'Close all cards', project && !!a.onCloseAllCardWindows, a.onCloseAllCardWindows),
      item('close-all-windows', 'Close all windows', project && !!a.onCloseAllAuxiliaryWindows, a.onCloseAllAuxiliaryWindows),
      item('reset-windows', 'Reset Windows', project && !!a.onResetWindows, a.onResetWindows),
    ],
  };

  const help: AppMenu = {
    id: 'help',
    label: 'Help',
    items: [
      item('documentation', 'Documentation', true, a.onOpenDocumentation),
      item('new-tutorial-project', 'New Tutorial Project', true, a.onOpenNewTutorialProject),
      item('check-for-updates', 'Check for updates', true, a.onCheckForUpdates),
      sep('sep-help-1'),
      item('report-issue', 'Report an Issue', true, a.onReportIssue),
      item('ask-for-help', 'Ask for Help', true, a.onAskForHelp),
      item('suggest-feature', 'Suggest a Feature', true, a.onSuggestFeature),
      sep('sep-help-2'),
      item('about', 'About', true, a.onOpenAbout),
    ],
  };

  const menus = [file, edit, view, projectMenu, formatMenu, tools, windowMenu, help];
  return s.omitFile ? menus.slice(1) : menus;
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

export interface PaletteCommand {
  id: string;
  label: string;
  run: () => void;
  disabled: boolean;
}

/** The palette's commands: the menu items of these ids, with the palette's own availability. */
export function paletteCommands(s: MenuState, a: MenuActions, menus: AppMenu[]): PaletteCommand[] {
  const entries = new Map(
    flattenMenus(menus)
      .filter((e): e is Extract<AppMenuEntry, { type: 'item' }> => e.type === 'item')
      .map((e) => [e.id, e]),
  );
  const board = s.boardOpen;
  const table: [string, boolean][] = [
    ['new-project', true],
    ['import-new-project', true],
    ['open-project-folder', true],
    ['close-project', s.projectOpen],
    ['save', s.projectOpen],
    ['save-as-template', s.projectOpen],
    ['application-settings', true],
    ['project-settings', s.projectOpen],
    ['board-settings', board && !s.cardOpen],
    ['new-card', board],
    ['new-column', board && !s.cardOpen],
    ['new-board-section', s.kanbanBoardOpen && !s.cardOpen],
    ['new-board', s.projectOpen],
    ['new-timeline', s.projectOpen],
    ['new-filter', s.projectOpen],
    ['import-file', s.projectOpen],
    ['find-in-project', s.projectOpen],
    ['replace-in-project', s.projectOpen],
    ['publish', board],
    ['analyze-story', s.projectOpen],
    ['generate-outline', s.projectOpen],
    ['ai-panel', s.aiPanelAvailable],
    ['word-count', s.projectOpen],
    ['show-editor-toolbar', s.editorActive],
    ['continuous-document', board && !!a.onToggleContinuousDocument],
    ['distraction-free', s.editorActive],
    ['find', s.editorActive],
    ['find-and-replace', s.editorActive],
  ];
  return table.map(([id, available]) => {
    const entry = entries.get(id)!;
    const run = entry.type === 'item' ? entry.onSelect : undefined;
    return { id, label: entry.type === 'item' ? entry.label : id, run: () => run?.(), disabled: !available };
  });
}
