// The one table of the adapter's plain methods: method name -> native command, the argument
// keys its parameters are sent under (in parameter order) and the value sent for a parameter
// left out. Every method here is generated (backend.ts), typed by the native side's declaration
// of its command (generated/nativeCommands.ts); the methods that reshape their arguments or
// answers, or use the desktop host's own operations, are written by hand there.
import type { NativeCommands } from './generated/nativeCommands';

export type CommandName = keyof NativeCommands;
export type CommandArgs<C extends CommandName> = NativeCommands[C]['args'];
export type CommandAnswer<C extends CommandName> = NativeCommands[C]['answer'];

export interface CommandEntry {
  readonly command: CommandName;
  readonly keys?: readonly string[];
  readonly defaults?: Readonly<Record<string, unknown>>;
}

export const commandEntry = <const C extends CommandName, const K extends readonly string[] = [], const D extends object = Record<never, never>>(
  command: C,
  keys?: K,
  defaults?: D,
) => ({ command, keys: (keys ?? []) as K, defaults: defaults as D | undefined });
const c = commandEntry;

export const commandTable = {
  // Project, history steps and templates.
  appInfo: c('app_info'),
  workspaceState: c('workspace_state'),
  undoProject: c('undo_project'),
  redoProject: c('redo_project'),
  beginProjectHistoryGroup: c('begin_project_history_group', ['label']),
  endProjectHistoryGroup: c('end_project_history_group'),
  openProject: c('open_project', ['root']),
  createProject: c('create_project', ['parent', 'name', 'template'], { template: null }),
  createTutorialProject: c('create_tutorial_project', ['parent', 'name']),
  suggestTutorialProjectName: c('suggest_tutorial_project_name', ['parent']),
  existingTutorialProject: c('existing_tutorial_project'),
  closeProject: c('close_project'),
  listRecentProjects: c('list_recent_projects'),
  getLastProjectPath: c('get_last_project_path'),
  beginTabReopening: c('begin_tab_reopening'),
  finishTabReopening: c('finish_tab_reopening'),
  recordProjectOpened: c('record_project_opened', ['path', 'displayName'], { displayName: null }),
  suggestedNewProjectParent: c('suggested_new_project_parent'),
  recordNewProjectParent: c('record_new_project_parent', ['path']),
  updateProjectSettings: c('update_project_settings', [
    'name',
    'defaultBoardId',
    'alwaysOpenCardsAsTabs',
    'industryScreenplayTypography',
    'lineBreaks',
    'paragraphIndent',
    'pageWidth',
    'colorThemeId',
    'commentShortcuts',
  ]),
  setProjectCover: c('set_project_cover', ['fileName', 'bytes']),
  clearProjectCover: c('clear_project_cover'),
  setScreenplayMode: c('set_screenplay_mode', ['enabled']),
  listTemplates: c('list_templates'),
  saveAsTemplate: c('save_as_template', ['name']),
  exitApp: c('exit_app'),

  // Import.
  previewImport: c('preview_import_new_project', ['path', 'source', 'docxSplit'], { docxSplit: null }),
  applyImportNewProject: c('apply_import_new_project', ['parent', 'name', 'plan']),

  // Files.
  storeCardAttachment: c('store_card_attachment', ['fileName', 'bytes']),
  openAttachmentExternally: c('open_attachment_externally', ['relativePath']),
  chooseOpenFile: c('choose_open_file', ['filters']),
  readFileBytes: c('read_file_bytes', ['path']),

  // Cards and fields.
  createCard: c('create_card', ['board', 'column', 'title']),
  updateCard: c('update_card', ['card', 'title', 'body', 'fields', 'base'], { base: null }),
  persistCardDraft: c('persist_card_draft', ['card', 'title', 'body', 'fields', 'base'], { base: null }),
  updateCardField: c('update_card_field', ['card', 'field', 'value']),
  moveCard: c('move_card', ['board', 'card', 'column', 'index']),
  moveCardToBoard: c('move_card_to_board', ['fromBoard', 'card', 'toBoard', 'column', 'index']),
  placeCard: c('place_card', ['board', 'column', 'card']),
  unplaceCard: c('unplace_card', ['board', 'card']),
  trashCard: c('trash_card', ['card']),
  splitCard: c('split_card', ['source', 'prefixBody', 'suffixBody', 'placementBoard'], { placementBoard: null }),
  undoSplitCard: c('undo_split_card', ['source', 'newCard', 'restoredBody']),
  setCardImage: c('set_card_image', ['card', 'fileName', 'bytes']),
  clearCardImage: c('clear_card_image', ['card']),
  updateCardFormatting: c('update_card_formatting', ['card', 'formatting']),
  updateCardFaceStyle: c('update_card_face_style', ['card', 'faceColorId', 'faceGradientId'], {
    faceColorId: null,
    faceGradientId: null,
  }),
  loadCardBody: c('load_card_body', ['card']),
  cardFilePath: c('card_file_path', ['card']),
  createProjectField: c('create_project_field', ['label', 'kind']),
  renameProjectField: c('rename_project_field', ['key', 'label']),
  applyGeneratedBoardCards: c('apply_generated_board', ['board', 'cards', 'gapsMarkdown'], { gapsMarkdown: null }),

  // Boards, sections, columns and filters.
  createBoard: c('create_board', ['name', 'role'], { role: null }),
  createTimeline: c('create_timeline', ['name']),
  reorderBoards: c('reorder_boards', ['orderedIds']),
  resetBoardOrder: c('reset_board_order'),
  renameBoard: c('rename_board', ['board', 'name']),
  deleteBoard: c('delete_board', ['board', 'deleteCards']),
  updateBoardSettings: c('update_board_settings', ['board', 'settings']),
  updateBoardRole: c('update_board_role', ['board', 'role']),
  applyKanbanLayout: c('apply_kanban_layout', ['board', 'sections']),
  addColumn: c('add_column', ['board', 'name', 'section'], { section: null }),
  renameColumn: c('rename_column', ['board', 'column', 'name']),
  deleteColumn: c('delete_column', ['board', 'column']),
  reorderColumn: c('reorder_column', ['board', 'column', 'index']),
  insertSection: c('insert_section', ['board', 'targetSection', 'above']),
  addSection: c('add_section', ['board']),
  insertChildSection: c('insert_child_section', ['board', 'parentSection']),
  renameSection: c('rename_section', ['board', 'section', 'name']),
  deleteSection: c('delete_section', ['board', 'section']),
  createFilter: c('create_filter', ['name', 'criteria']),
  updateFilter: c('update_filter', ['filter', 'name', 'criteria']),
  renameFilter: c('rename_filter', ['filter', 'name']),
  deleteFilter: c('delete_filter', ['filter']),

  // Timelines.
  placeCardOnTimeline: c('place_card_on_timeline', ['board', 'card', 'beforeItemId'], { beforeItemId: null }),
  addTimelineLabel: c('add_timeline_label', ['board', 'text', 'beforeItemId'], { beforeItemId: null }),
  renameTimelineLabel: c('rename_timeline_label', ['board', 'labelId', 'text']),
  moveTimelineCard: c('move_timeline_card', ['board', 'card', 'beforeItemId'], { beforeItemId: null }),
  moveTimelinePeriod: c('move_timeline_period', ['board', 'labelId', 'beforeItemId'], { beforeItemId: null }),
  createCardOnTimeline: c('create_card_on_timeline', ['board', 'title']),
  updateTimelineView: c('update_timeline_view', ['board', 'orientation', 'zoom', 'fieldFilter']),

  // Search, mentions, find and replace.
  searchCards: c('search_cards', ['query']),
  searchIndexStatus: c('search_index_status'),
  listUnreadFiles: c('list_unread_files'),
  mentionsForSource: c('mentions_for_source', ['source']),
  appearsIn: c('appears_in', ['trackable']),
  dismissMention: c('dismiss_mention', ['dismissal']),
  undismissMention: c('undismiss_mention', ['dismissal']),
  findInProject: c('find_in_project', ['request', 'page', 'pageSize']),
  replaceInProject: c('replace_in_project', ['request']),

  // Inline comments.
  listInlineComments: c('list_inline_comments', ['cardId'], { cardId: null }),
  getInlineCommentsMeta: c('get_inline_comments_meta'),
  createInlineComment: c('create_inline_comment', ['input']),
  updateInlineComment: c('update_inline_comment', ['id', 'patch']),
  migrateInlineCommentsOnSplit: c('migrate_inline_comments_on_split', ['input']),

  // Publishing.
  publishBoard: c('publish_board', ['board', 'options', 'format', 'path', 'historyEntry'], { historyEntry: null }),
  previewPublishHtml: c('preview_publish_html', ['board', 'options', 'historyEntry'], { historyEntry: null }),
  openPublishedFile: c('open_published_file', ['path', 'folder']),

  // Project history.
  listHistoryTimeline: c('list_history_timeline'),
  searchHistory: c('search_history', ['phrase']),
  createSnapshotTag: c('create_snapshot_tag', ['name']),
  restoreCardFromHistory: c('restore_card_from_history', ['entry', 'card']),
  compareHistory: c('compare_history', ['entry', 'other'], { other: null }),
  duplicateProjectFromHistory: c('duplicate_project_from_history', ['entry', 'parent', 'name']),
  openOrFocusProjectHistoryWindow: c('open_or_focus_project_history_window'),

  // AI providers.
  aiProviders: c('ai_providers'),
  saveAiProvider: c('save_ai_provider', ['config', 'key']),
  startAiOAuth: c('start_ai_oauth', ['kind', 'providerId', 'cloudUrl']),
  completeAiOAuth: c('complete_ai_oauth', ['code', 'state', 'cloudUrl']),
  disconnectAiProvider: c('disconnect_ai_provider', ['providerId']),
  aiChat: c('ai_chat', ['providerId', 'message', 'context']),
  aiComplete: c('ai_complete', ['providerId', 'system', 'message']),
  recommendedModels: c('recommended_models', ['cloudUrl']),

  // AI story jobs.
  startAnalyzeStory: c('start_analyze_story', ['sourceBoardId', 'jobId'], { jobId: null }),
  cancelAnalyzeStory: c('cancel_analyze_story'),
  startGenerateOutline: c('start_generate_outline', ['sourceBoardId', 'style', 'jobId'], { jobId: null }),
  cancelGenerateOutline: c('cancel_generate_outline'),
  startGenerateTimeline: c('start_generate_timeline', ['sourceBoardId', 'jobId'], { jobId: null }),
  cancelGenerateTimeline: c('cancel_generate_timeline'),
  confirmGenerateTimelineApply: c('confirm_generate_timeline_apply', ['sourceBoardId', 'draft']),

  // Conversations, chat and memory.
  listConversations: c('list_conversations'),
  createConversation: c('create_conversation', ['input']),
  ensureTimelineConversation: c('ensure_timeline_conversation', ['boardId', 'issues']),
  appendMessage: c('append_conversation_message', ['conversationId', 'message']),
  updateConversationModelContext: c('update_conversation_model_context', ['conversationId', 'input']),
  appendToolCall: c('append_conversation_tool_call', ['conversationId', 'input']),
  updateToolCall: c('update_conversation_tool_call', ['conversationId', 'input']),
  renameConversation: c('rename_conversation', ['id', 'title']),
  deleteConversation: c('delete_conversation', ['id']),
  startAiChat: c('start_ai_chat', ['conversationId', 'providerId', 'message', 'context']),
  cancelAiToolMutation: c('cancel_ai_tool_mutation', ['proposalId']),
  cancelAiChat: c('cancel_ai_chat', ['runId']),
  getProjectMemorySummary: c('get_project_memory_summary'),
  runProjectMemoryPass: c('run_project_memory_pass'),

  // Writing aids.
  getWordCountState: c('get_word_count_state'),
  setWordCountSettings: c('set_word_count_settings', ['settings']),
  setWritingGoals: c('set_writing_goals', ['goals']),
  getWordCountSnapshot: c('get_word_count_snapshot', ['context']),
  importWritingHistory: c('import_writing_history', ['days']),
  flagImportDay: c('flag_import_day', ['date', 'startWords', 'endWords']),
  getSpellingState: c('get_spelling_state'),
  setSpellingState: c('set_spelling_state', ['state', 'expected']),
  learnSpellingWord: c('learn_spelling_word', ['word']),
  ignoreSpellingWord: c('ignore_spelling_word', ['word']),
  getGrammarHighlightingState: c('get_grammar_highlighting_state'),
  setGrammarHighlightingState: c('set_grammar_highlighting_state', ['state', 'expected']),
  getProjectExpansionsState: c('get_project_expansions_state'),
  setProjectExpansionsState: c('set_project_expansions_state', ['state']),

  // Application.
  getAppPreferences: c('get_app_preferences'),
  updateAppPreferences: c('update_app_preferences', ['changes']),
  recordAppEvent: c('record_app_event', ['name', 'props'], { props: {} }),
  flushTelemetry: c('flush_telemetry'),
  submitIssueReport: c('submit_issue_report', ['report']),
  openExternalUrl: c('open_external_url', ['url']),
  getShortcutOverrides: c('get_shortcut_overrides'),
  listSystemFonts: c('list_system_fonts'),

  // Windows.
  openOrFocusDocumentationWindow: c('open_or_focus_documentation_window'),
  documentationWindowIsOpen: c('documentation_window_is_open'),
  openOrFocusBoardWindow: c('open_or_focus_board_window', ['board']),
  boardWindowIsOpen: c('board_window_is_open', ['board']),
  openOrFocusFilterWindow: c('open_or_focus_filter_window', ['filter']),
  filterWindowIsOpen: c('filter_window_is_open', ['filter']),
  cardWindowIsOpen: c('card_window_is_open', ['card']),
  rebindCardWindow: c('rebind_card_window', ['card', 'previousCard'], { previousCard: null }),
  closeCardWindow: c('close_card_window', ['card']),
  closeAllCardWindows: c('close_all_card_windows'),
  closeAllAuxiliaryWindows: c('close_all_auxiliary_windows'),
  listProjectWindows: c('list_project_windows'),
  minimizeAllWindows: c('minimize_all_windows'),
  focusProjectWindow: c('focus_project_window', ['label']),
  closeProjectWindow: c('close_project_window', ['label']),
  openOrFocusContinuousWindow: c('open_or_focus_continuous_window', ['board']),
  continuousWindowIsOpen: c('continuous_window_is_open', ['board']),
  resetWindows: c('reset_windows'),
} as const;

export type TableMethod = keyof typeof commandTable;

// Keys a method sends that its command, by its own definition, does not read.
export const keysSentButUnread = {
  rebind_card_window: ['previousCard'],
} as const satisfies Partial<Record<CommandName, readonly string[]>>;

// Arguments the interface still sends in its own, looser form of the native record: their
// parameters are typed unknown (the native reader checks them) until the interface's form is the
// native one.
export const looselyTypedArguments = {
  update_board_settings: ['settings'],
  update_board_role: ['role'],
  set_grammar_highlighting_state: ['state'],
  ensure_timeline_conversation: ['issues'],
  persist_card_draft: ['fields', 'base'],
  update_card: ['fields', 'base'],
} as const satisfies Partial<Record<CommandName, readonly string[]>>;

export type LooseKey<C> = C extends keyof typeof looselyTypedArguments ? (typeof looselyTypedArguments)[C][number] : never;

type SentKey<E extends CommandEntry> = NonNullable<E['keys']>[number];
type UnreadKey<C> = C extends keyof typeof keysSentButUnread ? (typeof keysSentButUnread)[C][number] : never;

// Where a method and the native declaration of its command disagree, one message each.
type EntryDisagreement<M extends string, E extends CommandEntry, C extends CommandName = E['command']> =
  string extends keyof CommandArgs<C>
    ? never // a command that does not declare its arguments
    :
        | `${M} sends "${Exclude<SentKey<E>, keyof CommandArgs<C> | UnreadKey<C>>}", which ${C} does not read`
        | `${M} does not send "${Exclude<keyof CommandArgs<C> & string, SentKey<E>>}", which ${C} reads`
        | `${M} gives a default for "${Exclude<keyof NonNullable<E['defaults']> & string, SentKey<E>>}", which it does not send`;

/** Every disagreement of a table with the native commands; none when the table agrees. */
export type TableDisagreementOf<T extends Record<string, CommandEntry>> = {
  [M in keyof T & string]: EntryDisagreement<M, T[M]>;
}[keyof T & string];

/** `true` for a table that agrees with the native commands, else its disagreements. */
export type TableAgreement<T extends Record<string, CommandEntry>> = [TableDisagreementOf<T>] extends [never]
  ? true
  : { [M in keyof T & string]: EntryDisagreement<M, T[M]> }[keyof T & string];
