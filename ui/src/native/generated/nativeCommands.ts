// The native commands as the web UI sees them, written by the native build (ipc/tools/command_types.cpp)
// from the command table and the record declarations: each command's kind, the argument keys it
// reads in order, their types and its answer's type; each event's payload; and the lists of the
// native side the page offers. Not edited by hand.

export interface NativeCommands {
  begin_project_history_group: {
    kind: 'sync';
    keys: ['label'];
    args: { label: string };
    answer: null;
  };
  end_project_history_group: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  close_project: {
    kind: 'async';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  undo_project: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  redo_project: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  update_project_settings: {
    kind: 'sync';
    keys: ['name', 'defaultBoardId', 'alwaysOpenCardsAsTabs', 'industryScreenplayTypography', 'lineBreaks', 'paragraphIndent', 'pageWidth', 'colorThemeId', 'commentShortcuts'];
    args: { name: string; defaultBoardId?: string | null; alwaysOpenCardsAsTabs: boolean; industryScreenplayTypography: boolean; lineBreaks: string; paragraphIndent: boolean; pageWidth: string; colorThemeId?: string | null; commentShortcuts?: boolean | null };
    answer: WorkspaceState;
  };
  set_project_cover: {
    kind: 'sync';
    keys: ['fileName', 'bytes'];
    args: { fileName: string; bytes: number[] };
    answer: WorkspaceState;
  };
  clear_project_cover: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  set_screenplay_mode: {
    kind: 'sync';
    keys: ['enabled'];
    args: { enabled: boolean };
    answer: WorkspaceState;
  };
  list_templates: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: TemplateSummary[];
  };
  save_as_template: {
    kind: 'sync';
    keys: ['name'];
    args: { name: string };
    answer: null;
  };
  existing_tutorial_project: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string | null;
  };
  search_index_status: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: 'building' | 'ready';
  };
  list_unread_files: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: UnreadProjectFile[];
  };
  get_board_sessions: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: unknown;
  };
  set_board_sessions: {
    kind: 'sync';
    keys: ['sessions'];
    args: { sessions: unknown };
    answer: null;
  };
  update_board_sessions: {
    kind: 'sync';
    keys: ['changes', 'within'];
    args: { changes: Record<string, unknown>; within?: string | null };
    answer: unknown;
  };
  add_column: {
    kind: 'sync';
    keys: ['board', 'name', 'section'];
    args: { board: string; name: string; section?: string | null };
    answer: WorkspaceState;
  };
  add_section: {
    kind: 'sync';
    keys: ['board'];
    args: { board: string };
    answer: WorkspaceState;
  };
  apply_kanban_layout: {
    kind: 'sync';
    keys: ['board', 'sections'];
    args: { board: string; sections: KanbanLayoutSectionInput[] };
    answer: WorkspaceState;
  };
  create_board: {
    kind: 'sync';
    keys: ['name', 'role'];
    args: { name: string; role?: 'story' | 'notes' | 'tasks' | null };
    answer: WorkspaceState;
  };
  create_filter: {
    kind: 'sync';
    keys: ['name', 'criteria'];
    args: { name: string; criteria: FilterCriterion[] };
    answer: WorkspaceState;
  };
  delete_board: {
    kind: 'sync';
    keys: ['board', 'deleteCards'];
    args: { board: string; deleteCards: boolean };
    answer: WorkspaceState;
  };
  delete_column: {
    kind: 'sync';
    keys: ['board', 'column'];
    args: { board: string; column: string };
    answer: WorkspaceState;
  };
  delete_filter: {
    kind: 'sync';
    keys: ['filter'];
    args: { filter: string };
    answer: WorkspaceState;
  };
  delete_section: {
    kind: 'sync';
    keys: ['board', 'section'];
    args: { board: string; section: string };
    answer: WorkspaceState;
  };
  insert_child_section: {
    kind: 'sync';
    keys: ['board', 'parentSection'];
    args: { board: string; parentSection: string };
    answer: WorkspaceState;
  };
  insert_section: {
    kind: 'sync';
    keys: ['board', 'targetSection', 'above'];
    args: { board: string; targetSection: string; above: boolean };
    answer: WorkspaceState;
  };
  rename_board: {
    kind: 'sync';
    keys: ['board', 'name'];
    args: { board: string; name: string };
    answer: WorkspaceState;
  };
  rename_column: {
    kind: 'sync';
    keys: ['board', 'column', 'name'];
    args: { board: string; column: string; name: string };
    answer: WorkspaceState;
  };
  rename_filter: {
    kind: 'sync';
    keys: ['filter', 'name'];
    args: { filter: string; name: string };
    answer: WorkspaceState;
  };
  rename_section: {
    kind: 'sync';
    keys: ['board', 'section', 'name'];
    args: { board: string; section: string; name: string };
    answer: WorkspaceState;
  };
  reorder_boards: {
    kind: 'sync';
    keys: ['orderedIds'];
    args: { orderedIds: string[] };
    answer: WorkspaceState;
  };
  reorder_column: {
    kind: 'sync';
    keys: ['board', 'column', 'index'];
    args: { board: string; column: string; index: number };
    answer: WorkspaceState;
  };
  reset_board_order: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  update_board_role: {
    kind: 'sync';
    keys: ['board', 'role'];
    args: { board: string; role: 'story' | 'notes' | 'tasks' };
    answer: WorkspaceState;
  };
  update_board_settings: {
    kind: 'sync';
    keys: ['board', 'settings'];
    args: { board: string; settings: BoardSettingsInput };
    answer: WorkspaceState;
  };
  update_filter: {
    kind: 'sync';
    keys: ['filter', 'name', 'criteria'];
    args: { filter: string; name: string; criteria: FilterCriterion[] };
    answer: WorkspaceState;
  };
  add_timeline_label: {
    kind: 'sync';
    keys: ['board', 'text', 'beforeItemId'];
    args: { board: string; text: string; beforeItemId?: string | null };
    answer: WorkspaceState;
  };
  create_card_on_timeline: {
    kind: 'sync';
    keys: ['board', 'title'];
    args: { board: string; title: string };
    answer: WorkspaceState;
  };
  create_timeline: {
    kind: 'sync';
    keys: ['name'];
    args: { name: string };
    answer: WorkspaceState;
  };
  move_timeline_card: {
    kind: 'sync';
    keys: ['board', 'card', 'beforeItemId'];
    args: { board: string; card: string; beforeItemId?: string | null };
    answer: WorkspaceState;
  };
  move_timeline_period: {
    kind: 'sync';
    keys: ['board', 'labelId', 'beforeItemId'];
    args: { board: string; labelId: string; beforeItemId?: string | null };
    answer: WorkspaceState;
  };
  place_card_on_timeline: {
    kind: 'sync';
    keys: ['board', 'card', 'beforeItemId'];
    args: { board: string; card: string; beforeItemId?: string | null };
    answer: WorkspaceState;
  };
  rename_timeline_label: {
    kind: 'sync';
    keys: ['board', 'labelId', 'text'];
    args: { board: string; labelId: string; text: string };
    answer: WorkspaceState;
  };
  update_timeline_view: {
    kind: 'sync';
    keys: ['board', 'orientation', 'zoom', 'fieldFilter'];
    args: { board: string; orientation: 'vertical' | 'horizontal'; zoom: number; fieldFilter?: TimelineFieldFilter | null };
    answer: WorkspaceState;
  };
  clear_card_image: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: WorkspaceState;
  };
  create_card: {
    kind: 'sync';
    keys: ['board', 'column', 'title'];
    args: { board: string; column: string; title: string };
    answer: WorkspaceState;
  };
  create_project_field: {
    kind: 'sync';
    keys: ['label', 'kind'];
    args: { label: string; kind: FieldKind };
    answer: WorkspaceState;
  };
  load_card_bodies: {
    kind: 'sync';
    keys: ['cards'];
    args: { cards: string[] };
    answer: [string, string][];
  };
  load_card_body: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: string;
  };
  card_file_path: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: string;
  };
  move_card_to_board: {
    kind: 'sync';
    keys: ['fromBoard', 'card', 'toBoard', 'column', 'index'];
    args: { fromBoard: string; card: string; toBoard: string; column: string; index: number };
    answer: WorkspaceState;
  };
  open_attachment_externally: {
    kind: 'sync';
    keys: ['relativePath'];
    args: { relativePath: string };
    answer: null;
  };
  place_card: {
    kind: 'sync';
    keys: ['board', 'column', 'card'];
    args: { board: string; column: string; card: string };
    answer: WorkspaceState;
  };
  read_file_bytes: {
    kind: 'sync';
    keys: ['path'];
    args: { path: string };
    answer: number[];
  };
  rename_project_field: {
    kind: 'sync';
    keys: ['key', 'label'];
    args: { key: string; label: string };
    answer: WorkspaceState;
  };
  set_card_image: {
    kind: 'sync';
    keys: ['card', 'fileName', 'bytes'];
    args: { card: string; fileName: string; bytes: number[] };
    answer: WorkspaceState;
  };
  split_card: {
    kind: 'sync';
    keys: ['source', 'prefixBody', 'suffixBody', 'placementBoard'];
    args: { source: string; prefixBody: string; suffixBody: string; placementBoard?: string | null };
    answer: SplitCardResult;
  };
  store_card_attachment: {
    kind: 'sync';
    keys: ['fileName', 'bytes'];
    args: { fileName: string; bytes: number[] };
    answer: string;
  };
  trash_card: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: WorkspaceState;
  };
  undo_split_card: {
    kind: 'sync';
    keys: ['source', 'newCard', 'restoredBody'];
    args: { source: string; newCard: string; restoredBody: string };
    answer: WorkspaceState;
  };
  unplace_card: {
    kind: 'sync';
    keys: ['board', 'card'];
    args: { board: string; card: string };
    answer: WorkspaceState;
  };
  update_card_face_style: {
    kind: 'sync';
    keys: ['card', 'faceColorId', 'faceGradientId'];
    args: { card: string; faceColorId?: string | null; faceGradientId?: string | null };
    answer: WorkspaceState;
  };
  update_card_field: {
    kind: 'sync';
    keys: ['card', 'field', 'value'];
    args: { card: string; field: string; value: FieldValue };
    answer: WorkspaceState;
  };
  update_card_formatting: {
    kind: 'sync';
    keys: ['card', 'formatting'];
    args: { card: string; formatting: 'default' | 'screenplay' | 'normal' };
    answer: WorkspaceState;
  };
  board_window_is_open: {
    kind: 'sync';
    keys: ['board'];
    args: { board: string };
    answer: boolean;
  };
  card_window_is_open: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: boolean;
  };
  close_all_auxiliary_windows: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  close_all_card_windows: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  close_card_window: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: null;
  };
  close_project_window: {
    kind: 'sync';
    keys: ['label'];
    args: { label: string };
    answer: null;
  };
  continuous_window_is_open: {
    kind: 'sync';
    keys: ['board'];
    args: { board: string };
    answer: boolean;
  };
  filter_window_is_open: {
    kind: 'sync';
    keys: ['filter'];
    args: { filter: string };
    answer: boolean;
  };
  focus_project_window: {
    kind: 'sync';
    keys: ['label'];
    args: { label: string };
    answer: null;
  };
  list_project_windows: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: ProjectWindowInfo[];
  };
  minimize_all_windows: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  rebind_card_window: {
    kind: 'sync';
    keys: ['card'];
    args: { card: string };
    answer: null;
  };
  reset_windows: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  compare_history: {
    kind: 'sync';
    keys: ['entry', 'other'];
    args: { entry: string; other?: string | null };
    answer: HistoryComparison;
  };
  create_snapshot_tag: {
    kind: 'sync';
    keys: ['name'];
    args: { name: string };
    answer: HistoryEntry;
  };
  diff_history_file: {
    kind: 'sync';
    keys: ['leftEntry', 'leftCard', 'rightEntry', 'rightCard'];
    args: { leftEntry?: string | null; leftCard: string; rightEntry?: string | null; rightCard: string };
    answer: HistoryDiffOp[];
  };
  duplicate_project_from_history: {
    kind: 'sync';
    keys: ['entry', 'parent', 'name'];
    args: { entry: string; parent: string; name: string };
    answer: string;
  };
  restore_card_from_history: {
    kind: 'sync';
    keys: ['entry', 'card'];
    args: { entry: string; card: string };
    answer: WorkspaceState;
  };
  appears_in: {
    kind: 'sync';
    keys: ['trackable'];
    args: { trackable: string };
    answer: MentionPosting[];
  };
  dismiss_mention: {
    kind: 'sync';
    keys: ['dismissal'];
    args: { dismissal: MentionDismissal };
    answer: null;
  };
  find_in_project: {
    kind: 'async';
    keys: ['request', 'page', 'pageSize'];
    args: { request: FindRequestInput; page?: number | null; pageSize?: number | null };
    answer: FindMatchPage;
  };
  flag_import_day: {
    kind: 'sync';
    keys: ['date', 'startWords', 'endWords'];
    args: { date: string; startWords: number; endWords: number };
    answer: WordCountState;
  };
  get_project_expansions_state: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: ProjectExpansionsState;
  };
  get_spelling_state: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: SpellingProjectState;
  };
  get_word_count_snapshot: {
    kind: 'async';
    keys: ['context'];
    args: { context?: WordCountContextInput | null };
    answer: WordCountSnapshot;
  };
  get_word_count_state: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WordCountState;
  };
  ignore_spelling_word: {
    kind: 'sync';
    keys: ['word'];
    args: { word: string };
    answer: SpellingProjectState;
  };
  import_writing_history: {
    kind: 'sync';
    keys: ['days'];
    args: { days: WritingDayInput[] };
    answer: WordCountState;
  };
  learn_spelling_word: {
    kind: 'sync';
    keys: ['word'];
    args: { word: string };
    answer: SpellingProjectState;
  };
  mentions_for_source: {
    kind: 'sync';
    keys: ['source'];
    args: { source: string };
    answer: MentionPosting[];
  };
  replace_in_project: {
    kind: 'sync';
    keys: ['request'];
    args: { request: ReplaceRequestInput };
    answer: ReplaceResult;
  };
  search_cards: {
    kind: 'sync';
    keys: ['query'];
    args: { query: string };
    answer: CardSearchHit[];
  };
  set_grammar_highlighting_state: {
    kind: 'sync';
    keys: ['state', 'expected'];
    args: { state: GrammarHighlightingStateInput; expected?: GrammarHighlightingStateInput | null };
    answer: GrammarHighlightingState;
  };
  set_project_expansions_state: {
    kind: 'sync';
    keys: ['state'];
    args: { state: ProjectExpansionsStateInput };
    answer: ProjectExpansionsState;
  };
  set_spelling_state: {
    kind: 'sync';
    keys: ['state', 'expected'];
    args: { state: SpellingProjectStateInput; expected?: SpellingProjectStateInput | null };
    answer: SpellingProjectState;
  };
  set_word_count_settings: {
    kind: 'sync';
    keys: ['settings'];
    args: { settings: WordCountSettingsPatchInput };
    answer: WordCountState;
  };
  set_writing_goals: {
    kind: 'sync';
    keys: ['goals'];
    args: { goals: WritingGoalsInput };
    answer: WordCountState;
  };
  undismiss_mention: {
    kind: 'sync';
    keys: ['dismissal'];
    args: { dismissal: MentionDismissal };
    answer: null;
  };
  create_inline_comment: {
    kind: 'sync';
    keys: ['input'];
    args: { input: CreateInlineCommentInput };
    answer: InlineComment;
  };
  get_inline_comments_meta: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: CommentsMeta;
  };
  list_inline_comments: {
    kind: 'sync';
    keys: ['cardId'];
    args: { cardId?: string | null };
    answer: InlineComment[];
  };
  update_inline_comment: {
    kind: 'sync';
    keys: ['id', 'patch'];
    args: { id: string; patch: UpdateInlineCommentPatchInput };
    answer: InlineComment | null;
  };
  cancel_ai_tool_mutation: {
    kind: 'sync';
    keys: ['proposalId'];
    args: { proposalId: string };
    answer: boolean;
  };
  confirm_ai_tool_mutation: {
    kind: 'sync';
    keys: ['proposalId', 'approveAll', 'runId'];
    args: { proposalId: string; approveAll?: boolean | null; runId?: string | null };
    answer: WorkspaceState;
  };
  get_project_memory_summary: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string;
  };
  run_project_memory_pass: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: unknown;
  };
  save_ai_provider: {
    kind: 'sync';
    keys: ['config', 'key'];
    args: { config: AiProviderConfigInput; key?: string | null };
    answer: null;
  };
  start_ai_chat: {
    kind: 'sync';
    keys: ['conversationId', 'providerId', 'message', 'context'];
    args: { conversationId: string; providerId: string; message: string; context: unknown };
    answer: string;
  };
  start_ai_oauth: {
    kind: 'sync';
    keys: ['kind', 'providerId', 'cloudUrl'];
    args: { kind: 'openAi' | 'anthropic' | 'gemini' | 'azure' | 'ollama' | 'openAiCompatible'; providerId?: string | null; cloudUrl: string };
    answer: null;
  };
  append_conversation_message: {
    kind: 'sync';
    keys: ['conversationId', 'message'];
    args: { conversationId: string; message: AppendMessageInput };
    answer: StoredConversation;
  };
  append_conversation_tool_call: {
    kind: 'sync';
    keys: ['conversationId', 'input'];
    args: { conversationId: string; input: AppendToolCallInput };
    answer: StoredConversation;
  };
  create_conversation: {
    kind: 'sync';
    keys: ['input'];
    args: { input?: CreateConversationInputInput | null };
    answer: StoredConversation;
  };
  delete_conversation: {
    kind: 'sync';
    keys: ['id'];
    args: { id: string };
    answer: null;
  };
  ensure_timeline_conversation: {
    kind: 'sync';
    keys: ['boardId', 'issues'];
    args: { boardId: string; issues: TimelineIssueInput[] };
    answer: StoredConversation;
  };
  get_conversation: {
    kind: 'sync';
    keys: ['id'];
    args: { id: string };
    answer: StoredConversation | null;
  };
  list_conversations: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: ConversationSummary[];
  };
  rename_conversation: {
    kind: 'sync';
    keys: ['id', 'title'];
    args: { id: string; title: string };
    answer: StoredConversation;
  };
  update_conversation_tool_call: {
    kind: 'sync';
    keys: ['conversationId', 'input'];
    args: { conversationId: string; input: UpdateToolCallInputInput };
    answer: StoredConversation;
  };
  preview_publish_html: {
    kind: 'sync';
    keys: ['board', 'options', 'historyEntry'];
    args: { board: string; options: PublishOptionsInput; historyEntry?: string | null };
    answer: string;
  };
  open_published_file: {
    kind: 'sync';
    keys: ['path', 'folder'];
    args: { path: string; folder: boolean };
    answer: null;
  };
  publish_board: {
    kind: 'sync';
    keys: ['board', 'options', 'format', 'path', 'historyEntry'];
    args: { board: string; options: PublishOptionsInput; format: string; path: string; historyEntry?: string | null };
    answer: string[];
  };
  begin_tab_reopening: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string | null;
  };
  choose_open_file: {
    kind: 'sync';
    keys: null;
    args: Record<string, unknown>;
    answer: unknown;
  };
  finish_tab_reopening: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  get_app_preferences: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: AppPreferences;
  };
  get_last_project_path: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string | null;
  };
  linux_updater_platform_key: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string;
  };
  list_recent_projects: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: RecentProjectListing[];
  };
  record_app_event: {
    kind: 'sync';
    keys: ['name', 'props'];
    args: { name: string; props: Record<string, unknown> };
    answer: null;
  };
  record_new_project_parent: {
    kind: 'sync';
    keys: ['path'];
    args: { path: string };
    answer: null;
  };
  record_project_opened: {
    kind: 'sync';
    keys: ['path', 'displayName'];
    args: { path: string; displayName?: string | null };
    answer: null;
  };
  set_app_preferences: {
    kind: 'sync';
    keys: ['preferences'];
    args: { preferences: AppPreferencesInput };
    answer: AppPreferences;
  };
  update_app_preferences: {
    kind: 'sync';
    keys: ['changes'];
    args: { changes: Record<string, unknown> };
    answer: AppPreferences;
  };
  ai_providers: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: AiProviderConfig[];
  };
  app_info: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: unknown;
  };
  append_diagnostic_log: {
    kind: 'sync';
    keys: ['line'];
    args: { line: string };
    answer: null;
  };
  cancel_ai_chat: {
    kind: 'sync';
    keys: ['runId'];
    args: { runId: string };
    answer: null;
  };
  cancel_analyze_story: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  cancel_generate_outline: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  cancel_generate_timeline: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: null;
  };
  disconnect_ai_provider: {
    kind: 'sync';
    keys: ['providerId'];
    args: { providerId: string };
    answer: null;
  };
  log_update_install_failure: {
    kind: 'sync';
    keys: ['message'];
    args: { message: string };
    answer: null;
  };
  suggest_tutorial_project_name: {
    kind: 'sync';
    keys: ['parent'];
    args: { parent: string };
    answer: string;
  };
  workspace_state: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: WorkspaceState;
  };
  documentation_window_is_open: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: boolean;
  };
  get_shortcut_overrides: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: unknown;
  };
  list_system_fonts: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string[];
  };
  open_external_url: {
    kind: 'sync';
    keys: ['url'];
    args: { url: string };
    answer: null;
  };
  get_grammar_highlighting_state: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: GrammarHighlightingState;
  };
  suggested_new_project_parent: {
    kind: 'sync';
    keys: [];
    args: {};
    answer: string | null;
  };
  confirm_generate_timeline_apply: {
    kind: 'sync';
    keys: ['sourceBoardId', 'draft'];
    args: { sourceBoardId: string; draft: TimelineDraftInput };
    answer: TimelineApplyResult;
  };
  update_conversation_model_context: {
    kind: 'sync';
    keys: ['conversationId', 'input'];
    args: { conversationId: string; input: UpdateConversationModelContextInput };
    answer: StoredConversation;
  };
  migrate_inline_comments_on_split: {
    kind: 'sync';
    keys: ['input'];
    args: { input: MigrateInlineCommentsInput };
    answer: InlineComment[];
  };
  create_project: {
    kind: 'async';
    keys: ['parent', 'name', 'template'];
    args: { parent: string; name: string; template?: string | null };
    answer: WorkspaceState;
  };
  create_tutorial_project: {
    kind: 'async';
    keys: ['parent', 'name'];
    args: { parent: string; name: string };
    answer: WorkspaceState;
  };
  exit_app: {
    kind: 'async';
    keys: [];
    args: {};
    answer: null;
  };
  flush_telemetry: {
    kind: 'async';
    keys: [];
    args: {};
    answer: null;
  };
  open_or_focus_board_window: {
    kind: 'async';
    keys: ['board'];
    args: { board: string };
    answer: string;
  };
  open_or_focus_card_window: {
    kind: 'async';
    keys: ['card', 'geometry', 'originBoard', 'originFilter'];
    args: { card: string; geometry?: CardWindowGeometryArg | null; originBoard?: string | null; originFilter?: string | null };
    answer: string;
  };
  open_or_focus_continuous_window: {
    kind: 'async';
    keys: ['board'];
    args: { board: string };
    answer: string;
  };
  open_or_focus_documentation_window: {
    kind: 'async';
    keys: [];
    args: {};
    answer: string;
  };
  open_or_focus_filter_window: {
    kind: 'async';
    keys: ['filter'];
    args: { filter: string };
    answer: string;
  };
  open_or_focus_project_history_window: {
    kind: 'async';
    keys: [];
    args: {};
    answer: string;
  };
  open_project: {
    kind: 'async';
    keys: ['root'];
    args: { root: string };
    answer: WorkspaceState;
  };
  submit_issue_report: {
    kind: 'async';
    keys: ['report'];
    args: { report: IssueReportInputInput };
    answer: null;
  };
  move_card: {
    kind: 'async';
    keys: ['board', 'card', 'column', 'index'];
    args: { board: string; card: string; column: string; index: number };
    answer: WorkspaceState;
  };
  persist_card_draft: {
    kind: 'async';
    keys: ['card', 'title', 'body', 'fields', 'base'];
    args: { card: string; title: string; body: string; fields: Record<string, FieldValue>; base?: CardText | null };
    answer: CardDraftSaved;
  };
  update_card: {
    kind: 'async';
    keys: ['card', 'title', 'body', 'fields', 'base'];
    args: { card: string; title: string; body: string; fields: Record<string, FieldValue>; base?: CardText | null };
    answer: WorkspaceState;
  };
  list_history_timeline: {
    kind: 'async';
    keys: [];
    args: {};
    answer: HistoryEntry[];
  };
  search_history: {
    kind: 'async';
    keys: ['phrase'];
    args: { phrase: string };
    answer: HistorySearchHit[];
  };
  tag_grammar_text: {
    kind: 'async';
    keys: ['text', 'screenplayDialogue'];
    args: { text: string; screenplayDialogue?: boolean | null };
    answer: GrammarSpan[];
  };
  apply_import_file: {
    kind: 'async';
    keys: ['plan', 'board', 'column'];
    args: { plan: ImportPlanInput; board?: string | null; column?: string | null };
    answer: ImportResult;
  };
  apply_import_new_project: {
    kind: 'async';
    keys: ['parent', 'name', 'plan'];
    args: { parent: string; name: string; plan: ImportPlanInput };
    answer: ImportResult;
  };
  preview_import_file: {
    kind: 'async';
    keys: ['path', 'source', 'docxSplit'];
    args: { path: string; source: 'docx' | 'epub' | 'html' | 'scrivener' | 'obsidian' | 'ulysses' | 'ywriter' | 'finalDraft' | 'fountain'; docxSplit?: 'heading1' | 'heading2' | 'pageBreak' | 'singleCard' | null };
    answer: unknown;
  };
  preview_import_new_project: {
    kind: 'async';
    keys: ['path', 'source', 'docxSplit'];
    args: { path: string; source: 'docx' | 'epub' | 'html' | 'scrivener' | 'obsidian' | 'ulysses' | 'ywriter' | 'finalDraft' | 'fountain'; docxSplit?: 'heading1' | 'heading2' | 'pageBreak' | 'singleCard' | null };
    answer: unknown;
  };
  complete_ai_oauth: {
    kind: 'async';
    keys: ['code', 'state', 'cloudUrl'];
    args: { code: string; state: string; cloudUrl: string };
    answer: AiProviderConfig;
  };
  recommended_models: {
    kind: 'async';
    keys: ['cloudUrl'];
    args: { cloudUrl: string };
    answer: unknown;
  };
  ai_chat: {
    kind: 'async';
    keys: ['providerId', 'message', 'context'];
    args: { providerId: string; message: string; context: unknown };
    answer: string;
  };
  ai_complete: {
    kind: 'async';
    keys: ['providerId', 'system', 'message'];
    args: { providerId: string; system: string; message: string };
    answer: string;
  };
  apply_generated_board: {
    kind: 'async';
    keys: ['board', 'cards', 'gapsMarkdown'];
    args: { board: string; cards: GeneratedBoardApplyCardInput[]; gapsMarkdown?: string | null };
    answer: GeneratedBoardResult;
  };
  start_analyze_story: {
    kind: 'async';
    keys: ['sourceBoardId', 'jobId'];
    args: { sourceBoardId: string; jobId?: string | null };
    answer: string;
  };
  start_generate_outline: {
    kind: 'async';
    keys: ['sourceBoardId', 'style', 'jobId'];
    args: { sourceBoardId: string; style: string; jobId?: string | null };
    answer: string;
  };
  start_generate_timeline: {
    kind: 'async';
    keys: ['sourceBoardId', 'jobId'];
    args: { sourceBoardId: string; jobId?: string | null };
    answer: string;
  };
}

export interface NativeEvents {
  'workspace-refresh': null;
  'app-preferences-changed': null;
  'project-files-unread': null;
  'ai-oauth-complete': AiProviderConfig;
  'ai-oauth-error': string;
  'card-left-board': CardLeftBoardPayload;
  'search-index-status': 'building' | 'ready';
  'copy-progress': { done: number; total: number; label: string };
  'find-in-project-first-matches': FindMatch[];
  'ai-chat': unknown;
  'analyze-story': unknown;
  'generate-outline': unknown;
  'generate-timeline': unknown;
}

export type WorkspaceState =
  | { kind: 'no-project-open' }
  | { kind: 'project-open'; root: string; project: Project; history: HistoryAvailability };

export type Project = {
  id: string;
  name: string;
  defaultBoardId: string | null;
  screenplayMode: boolean;
  industryScreenplayTypography: boolean;
  alwaysOpenCardsAsTabs: boolean;
  lineBreaks: string;
  paragraphIndent: boolean;
  pageWidth: string;
  commentShortcuts?: boolean;
  colorThemeId?: string;
  coverImage?: string;
  boardOrder?: string[];
  boards: Board[];
  cards: Card[];
  filters: SavedFilter[];
  fields: FieldSchema[];
};

export type Board = {
  id: string;
  name: string;
  columns: Column[];
  settings: BoardSettings;
  role?: 'story' | 'notes' | 'tasks';
  kind?: 'kanban' | 'timeline';
  timeline?: TimelineState;
  sections?: SectionNode;
};

export type Column = {
  id: string;
  name: string;
  placements: Placement[];
};

export type Placement = {
  card: string;
};

export type BoardSettings = {
  cardFaceFields: string[];
  emphasizedFields: string[];
  publish: PublishDefaults;
  background?: BoardBackground;
  alwaysOpenCardsAsTabs?: boolean;
  bodyScaffoldMarkdown?: string;
  showAssociatedImages: boolean;
  mentionHighlightColor?: string;
};

export type PublishDefaults = {
  columns: string[];
  includeFields: string[];
  emptyBodyPlaceholder: string | null;
  notePlacement?: string;
  paragraphIndent?: boolean;
  customCss?: string;
  themeId?: string;
  themeFontFamily?: string;
  themeFontSizePt?: number;
  themeLineSpacing?: number;
  themeMargin?: string;
  structureRoleByColumn?: StructureRoleEntry[];
  includeFigureToc?: boolean;
  includeTableToc?: boolean;
  includeImageToc?: boolean;
  includeAssociatedImages?: boolean;
  includeAssociatedImagesInToc?: boolean;
};

export type StructureRoleEntry = {
  columnId: string;
  role: string;
};

export type BoardBackground =
  | { type: 'themeDefault' }
  | { type: 'color'; value: string }
  | { type: 'gradient'; presetId: string }
  | { type: 'pattern'; presetId: string }
  | { type: 'image'; path: string };

export type TimelineState = {
  orientation: 'vertical' | 'horizontal';
  zoom: number;
  fieldFilter?: TimelineFieldFilter;
  items: TimelineItem[];
  issuesReport: TimelineIssue[];
};

export type TimelineFieldFilter = {
  fieldKey: string;
  selectedValues: string[];
};

export type TimelineItem =
  | { kind: 'label'; id: string; text: string }
  | { kind: 'card'; cardId: string };

export type TimelineIssue = {
  message: string;
  cardIds: string[];
};

export type SectionNode = {
  id: string;
  name: string;
  children: SectionChildren;
};

export type SectionChildren =
  | { type: 'sections'; items: SectionNode[] }
  | { type: 'columns'; columnIds: string[] };

export type Card = {
  id: string;
  title: string;
  fields: Record<string, FieldValue>;
  formatting: 'screenplay' | 'normal';
  faceColorId?: string;
  faceGradientId?: string;
  cardImage?: string;
  body: string;
  bodyExcerpt?: string;
  bodyWordCount: number;
};

export type FieldValue = boolean | number | string | string[];

export type SavedFilter = {
  id: string;
  name: string;
  criteria: FilterCriterion[];
};

export type FilterCriterion =
  | { type: 'fieldMatch'; field: string; kind: 'exact' | 'contains' | 'startsWith'; value: string }
  | { type: 'onBoard'; boardId: string }
  | { type: 'notOnAnyBoard' };

export type FieldSchema = {
  key: string;
  label: string;
  kind: FieldKind;
};

export type FieldKind =
  | { type: 'text' }
  | { type: 'longText' }
  | { type: 'number' }
  | { type: 'flag' }
  | { type: 'list' }
  | { type: 'select'; options: string[] };

export type HistoryAvailability = {
  canUndo: boolean;
  canRedo: boolean;
  newerFormat?: number;
};

export type TemplateSummary = {
  id: string;
  name: string;
  group: string;
};

export type UnreadProjectFile = {
  path: string;
  kind: string;
  reason: string;
};

export type KanbanLayoutSection = {
  name: string;
  columns: string[];
};

export type KanbanLayoutSectionInput = {
  name?: string;
  columns: string[];
};

export type BoardSettingsInput = {
  cardFaceFields: string[];
  emphasizedFields: string[];
  publish: PublishDefaultsInput;
  background?: BoardBackground | null;
  alwaysOpenCardsAsTabs?: boolean | null;
  bodyScaffoldMarkdown?: string;
  showAssociatedImages?: boolean;
  mentionHighlightColor?: string | null;
};

export type PublishDefaultsInput = {
  columns: string[];
  includeFields: string[];
  emptyBodyPlaceholder?: string | null;
  notePlacement?: string | null;
  paragraphIndent?: boolean | null;
  customCss?: string | null;
  themeId?: string | null;
  themeFontFamily?: string | null;
  themeFontSizePt?: number | null;
  themeLineSpacing?: number | null;
  themeMargin?: string | null;
  structureRoleByColumn?: StructureRoleEntry[] | null;
  includeFigureToc?: boolean | null;
  includeTableToc?: boolean | null;
  includeImageToc?: boolean | null;
  includeAssociatedImages?: boolean | null;
  includeAssociatedImagesInToc?: boolean | null;
};

export type SplitCardResult = {
  state: WorkspaceState;
  sourceCardId: string;
  newCardId: string;
  originalBody: string;
};

export type ProjectWindowInfo = {
  label: string;
  kind: string;
  title: string;
};

export type HistoryComparison = {
  structure: StructureChange[];
  cards: HistoryEntryCard[];
};

export type StructureChange = {
  kind: 'added' | 'removed' | 'changed' | 'moved';
  path: string;
  label: string;
};

export type HistoryEntryCard = {
  id: string;
  title: string;
  excerpt: string;
};

export type HistoryEntry = {
  id: string;
  label: string;
  createdAt: string;
  snapshot: boolean;
  cards: HistoryEntryCard[];
  boards: HistoryEntryBoard[];
};

export type HistoryEntryBoard = {
  id: string;
  name: string;
};

export type HistoryDiffOp = {
  kind: 'equal' | 'insert' | 'delete';
  leftLine: number | null;
  rightLine: number | null;
  text: string;
};

export type MentionPosting = {
  sourceCard: string;
  trackableCard: string;
  term: string;
  start: number;
  end: number;
  excerpt: string;
};

export type MentionDismissal = {
  sourceCard: string;
  trackableCard: string;
  term: string;
  start: number;
  end: number;
};

export type FindRequest = {
  query: string;
  scope: FindScope;
  fields: FieldScope;
  options: FindOptions;
};

export type FindScope = {
  wholeProject: boolean;
  boards: string[];
  includeOrphans: boolean;
};

export type FieldScope = {
  all: boolean;
  fields: string[];
};

export type FindOptions = {
  caseSensitive: boolean;
  wholeWord: boolean;
};

export type FindRequestInput = {
  query: string;
  scope: FindScopeInput;
  fields: FieldScopeInput;
  options: FindOptions;
};

export type FindScopeInput = {
  wholeProject: boolean;
  boards?: string[];
  includeOrphans?: boolean;
};

export type FieldScopeInput = {
  all: boolean;
  fields?: string[];
};

export type FindMatchPage = {
  matches: FindMatch[];
  total: number;
  page: number;
  pageSize: number;
  fingerprint: string;
};

export type FindMatch = {
  card: string;
  cardTitle: string;
  field: string;
  occurrence: number;
  start: number;
  snippet: string;
};

export type WordCountState = {
  settings: WordCountSettings;
  days: WritingDay[];
  lastWriteAt: string | null;
  dayBaselineWords: number | null;
};

export type WordCountSettings = {
  wordsPerPage: number;
  countTitle: boolean;
  countBody: boolean;
  countFieldKeys: string[];
  dailyGoalWords: number | null;
  manuscriptGoalWords: number | null;
  manuscriptBoardIds: string[];
};

export type WritingDay = {
  date: string;
  startWords: number;
  endWords: number;
  netWords: number;
  importFlag: boolean;
  sessions: WritingSession[];
};

export type WritingSession = {
  startedAt: string;
  endedAt: string;
  netWords: number;
  boardId: string | null;
};

export type ProjectExpansionsState = {
  expansions: TextExpansion[];
};

export type TextExpansion = {
  trigger: string;
  replacement: string;
};

export type SpellingProjectState = {
  languageOverride: string | null;
  fieldOverrides: Record<string, FieldCheckSettingsPatch>;
  ignoredWords: string[];
  ignoredIssues: IgnoredProjectIssue[];
  learnedWords: string[];
};

export type FieldCheckSettingsPatch = {
  spelling: boolean | null;
  mechanics: boolean | null;
};

export type IgnoredProjectIssue = {
  word: string;
  kind: string;
  message: string;
};

export type WordCountContext = {
  boardId?: string;
  cardId?: string;
  selectionText?: string;
};

export type WordCountContextInput = {
  boardId?: string | null;
  cardId?: string | null;
  selectionText?: string | null;
};

export type WordCountSnapshot = {
  wordsToday: number;
  total: number;
  selectionWords: number;
  dailyGoalWords: number | null;
  showDailyGoalProgress: boolean;
};

export type WritingDayInput = {
  date: string;
  startWords: number;
  endWords: number;
  netWords: number;
  importFlag?: boolean;
  sessions?: WritingSessionInput[];
};

export type WritingSessionInput = {
  startedAt: string;
  endedAt: string;
  netWords: number;
  boardId?: string | null;
};

export type ReplaceRequest = {
  find: FindRequest;
  replacement: string;
  scopeAll: boolean;
  target?: ReplaceTarget;
};

export type ReplaceTarget = {
  card: string;
  field: string;
  occurrence: number;
};

export type ReplaceRequestInput = {
  find: FindRequestInput;
  replacement: string;
  scopeAll: boolean;
  target?: ReplaceTarget | null;
};

export type ReplaceResult = {
  workspace: WorkspaceState;
  replaced: number;
};

export type CardSearchHit = {
  card: string;
  title: string;
  preview: string;
};

export type GrammarHighlightingState = {
  enabled: boolean;
  categories: Record<string, boolean>;
};

export type GrammarHighlightingStateInput = {
  enabled?: boolean;
  categories?: Record<string, boolean>;
};

export type ProjectExpansionsStateInput = {
  expansions?: TextExpansion[];
};

export type SpellingProjectStateInput = {
  languageOverride?: string | null;
  fieldOverrides?: Record<string, FieldCheckSettingsPatchInput>;
  ignoredWords?: string[];
  ignoredIssues?: IgnoredProjectIssue[];
  learnedWords?: string[];
};

export type FieldCheckSettingsPatchInput = {
  spelling?: boolean | null;
  mechanics?: boolean | null;
};

export type WordCountSettingsPatch = {
  wordsPerPage?: number;
  countTitle?: boolean;
  countBody?: boolean;
  countFieldKeys?: string[];
  dailyGoalWords?: number;
  manuscriptGoalWords?: number;
  manuscriptBoardIds?: string[];
};

export type WordCountSettingsPatchInput = {
  wordsPerPage?: number | null;
  countTitle?: boolean | null;
  countBody?: boolean | null;
  countFieldKeys?: string[] | null;
  dailyGoalWords?: number | null;
  manuscriptGoalWords?: number | null;
  manuscriptBoardIds?: string[] | null;
};

export type WritingGoals = {
  dailyGoalWords?: number;
  manuscriptGoalWords?: number;
  manuscriptBoardIds: string[];
};

export type WritingGoalsInput = {
  dailyGoalWords?: number | null;
  manuscriptGoalWords?: number | null;
  manuscriptBoardIds?: string[];
};

export type CreateInlineCommentInput = {
  cardId: string;
  tag: 'todo' | 'idea' | 'note';
  body: string;
  anchor: CommentAnchor;
};

export type CommentAnchor = {
  excerpt: string;
  start: number;
  end: number;
};

export type InlineComment = {
  id: string;
  cardId: string;
  tag: 'todo' | 'idea' | 'note';
  body: string;
  resolved: boolean;
  createdAt: string;
  updatedAt: string;
  resolvedAt: string | null;
  anchor: CommentAnchor;
};

export type CommentsMeta = {
  lastTag: 'todo' | 'idea' | 'note' | null;
};

export type UpdateInlineCommentPatch = {
  body?: string;
  tag?: 'todo' | 'idea' | 'note';
  resolved?: boolean;
};

export type UpdateInlineCommentPatchInput = {
  body?: string | null;
  tag?: 'todo' | 'idea' | 'note' | null;
  resolved?: boolean | null;
};

export type AiProviderConfig = {
  id: string;
  kind: 'openAi' | 'anthropic' | 'gemini' | 'azure' | 'ollama' | 'openAiCompatible';
  endpoint: string;
  model: string;
  hasKey: boolean;
  authMethod: 'apiKey' | 'oauth';
  connectionStatus: 'disconnected' | 'connected' | 'needsAttention';
  alwaysAllowEditing: boolean;
  alwaysAllowDestructiveActions: boolean;
};

export type AiProviderConfigInput = {
  id: string;
  kind: 'openAi' | 'anthropic' | 'gemini' | 'azure' | 'ollama' | 'openAiCompatible';
  endpoint: string;
  model: string;
  hasKey: boolean;
  authMethod?: 'apiKey' | 'oauth';
  connectionStatus?: 'disconnected' | 'connected' | 'needsAttention';
  alwaysAllowEditing?: boolean;
  alwaysAllowDestructiveActions?: boolean;
};

export type AppendMessageInput = {
  role: string;
  content: string;
};

export type StoredConversation = {
  schemaVersion: number;
  id: string;
  title: string;
  type: string;
  context?: TimelineConversationContext;
  updatedAt: string;
  items: AiConversationItem[];
  modelContextSummary?: string;
  modelContextSummaryThroughItemId?: string;
};

export type TimelineConversationContext = {
  kind: string;
  boardId: string;
};

export type AiConversationItem =
  | { kind: 'message'; id: string; role: string; content: string; createdAt: string; attachments?: TimelineIssueReportAttachment[] }
  | { kind: 'toolCall'; id: string; runId: string; toolName: string; displayName: string; status: string; arguments: unknown; resultSummary?: unknown; errorSummary?: string; startedAt: string; completedAt?: string; durationMs?: number };

export type TimelineIssueReportAttachment = {
  kind: string;
  boardId: string;
  issues: TimelineIssue[];
};

export type AppendToolCallInput = {
  id: string;
  runId: string;
  toolName: string;
  displayName: string;
  arguments: unknown;
};

export type CreateConversationInput = {
  title?: string;
  type?: string;
};

export type CreateConversationInputInput = {
  title?: string | null;
  type?: string | null;
};

export type TimelineIssueInput = {
  message: string;
  cardIds?: string[];
};

export type ConversationSummary = {
  id: string;
  title: string;
  type: string;
  context?: TimelineConversationContext;
  updatedAt: string;
};

export type UpdateToolCallInput = {
  id: string;
  status: string;
  resultSummary?: unknown;
  errorSummary?: string;
  durationMs?: number;
};

export type UpdateToolCallInputInput = {
  id: string;
  status: string;
  resultSummary?: unknown | null;
  errorSummary?: string | null;
  durationMs?: number | null;
};

export type PublishOptions = {
  columns: string[];
  includeFields: string[];
  emptyBodyPlaceholder: string | null;
  notePlacement?: string;
  paragraphIndent?: boolean;
  customCss?: string;
  themeId?: string;
  themeFontFamily?: string;
  themeFontSizePt?: number;
  themeLineSpacing?: number;
  themeMargin?: string;
  structureRoleByColumn?: StructureRoleEntry[];
  includeFigureToc?: boolean;
  includeTableToc?: boolean;
  includeImageToc?: boolean;
  includeAssociatedImages?: boolean;
  includeAssociatedImagesInToc?: boolean;
};

export type PublishOptionsInput = {
  columns: string[];
  includeFields: string[];
  emptyBodyPlaceholder?: string | null;
  notePlacement?: string | null;
  paragraphIndent?: boolean | null;
  customCss?: string | null;
  themeId?: string | null;
  themeFontFamily?: string | null;
  themeFontSizePt?: number | null;
  themeLineSpacing?: number | null;
  themeMargin?: string | null;
  structureRoleByColumn?: StructureRoleEntry[] | null;
  includeFigureToc?: boolean | null;
  includeTableToc?: boolean | null;
  includeImageToc?: boolean | null;
  includeAssociatedImages?: boolean | null;
  includeAssociatedImagesInToc?: boolean | null;
};

export type AppPreferences = {
  appearance: 'light' | 'dark' | 'system';
  colorThemeId: string;
  applicationFontSizePt: number;
  editorFontSizePt: number;
  editorFontFamily: string;
  editorLineSpacing: '1' | '1.5' | '2' | '2.5' | '3';
  reopenLastProjectOnLaunch: boolean;
  showDailyGoalInStatusBar: boolean;
  spelling: SpellingAppSettings;
  defaultProjectsFolder: string | null;
  lastNewProjectParentFolder: string | null;
  firstRunTutorialPromptCompleted: boolean;
  tutorialProjectPaths: string[];
  commentShortcuts: boolean;
  telemetryEnabled: boolean;
  firstRunTelemetryPromptCompleted: boolean;
  lastTelemetrySendUnixMs: number | null;
  lastCelebratedAppVersion: string | null;
};

export type SpellingAppSettings = {
  globalLanguageOverride: string | null;
  checkSpellingWhileTyping: boolean;
  checkMechanicsWhileTyping: boolean;
  globalFieldDefaults: GlobalFieldDefaults;
  learnedWords: string[];
};

export type GlobalFieldDefaults = {
  title: FieldCheckSettings;
  body: FieldCheckSettings;
  defaultField: FieldCheckSettings;
};

export type FieldCheckSettings = {
  spelling: boolean;
  mechanics: boolean;
};

export type RecentProjectListing = {
  path: string;
  displayName?: string;
  lastOpenedAt: number;
  missing: boolean;
};

export type AppPreferencesInput = {
  appearance: 'light' | 'dark' | 'system';
  colorThemeId?: string;
  applicationFontSizePt: number;
  editorFontSizePt: number;
  editorFontFamily: string;
  editorLineSpacing: '1' | '1.5' | '2' | '2.5' | '3';
  reopenLastProjectOnLaunch: boolean;
  showDailyGoalInStatusBar?: boolean;
  spelling?: SpellingAppSettingsInput;
  defaultProjectsFolder?: string | null;
  lastNewProjectParentFolder?: string | null;
  firstRunTutorialPromptCompleted?: boolean;
  tutorialProjectPaths?: string[];
  commentShortcuts?: boolean;
  telemetryEnabled?: boolean;
  firstRunTelemetryPromptCompleted?: boolean;
  lastTelemetrySendUnixMs?: number | null;
  lastCelebratedAppVersion?: string | null;
};

export type SpellingAppSettingsInput = {
  globalLanguageOverride?: string | null;
  checkSpellingWhileTyping?: boolean;
  checkMechanicsWhileTyping?: boolean;
  globalFieldDefaults?: GlobalFieldDefaultsInput;
  learnedWords?: string[];
};

export type GlobalFieldDefaultsInput = {
  title?: FieldCheckSettingsInput;
  body?: FieldCheckSettingsInput;
  defaultField?: FieldCheckSettingsInput;
};

export type FieldCheckSettingsInput = {
  spelling?: boolean;
  mechanics?: boolean;
};

export type TimelineDraft = {
  items: TimelineDraftItem[];
  issues: TimelineIssue[];
};

export type TimelineDraftItem =
  | { kind: 'label'; text: string }
  | { kind: 'card'; sourceCardId: string; storyDate?: string; summary?: string };

export type TimelineDraftInput = {
  items?: TimelineDraftItemInput[];
  issues?: TimelineIssueInput[];
};

export type TimelineDraftItemInput =
  | { kind: 'label'; text: string }
  | { kind: 'card'; sourceCardId: string; storyDate?: string | null; summary?: string | null };

export type TimelineApplyResult = {
  state: WorkspaceState;
  boardId: string;
  issues: TimelineIssue[];
};

export type UpdateConversationModelContextInput = {
  modelContextSummary: string;
  modelContextSummaryThroughItemId: string;
};

export type MigrateInlineCommentsInput = {
  sourceCardId: string;
  newCardId: string;
  sourceBodyBefore: string;
  prefixBody: string;
  suffixBody: string;
};

export type CardWindowGeometryArg = {
  x: number;
  y: number;
  width: number;
  height: number;
};

export type IssueReportInput = {
  title: string;
  description: string;
  contactEmail?: string;
  includeLog: boolean;
};

export type IssueReportInputInput = {
  title: string;
  description: string;
  contactEmail?: string | null;
  includeLog: boolean;
};

export type CardText = {
  title: string;
  body: string;
  fields: Record<string, FieldValue>;
};

export type CardDraftSaved = {
  canUndo: boolean;
  canRedo: boolean;
  newerFormat?: number;
  changedElsewhere?: CardChangedElsewhere;
};

export type CardChangedElsewhere = {
  card: CardText;
  kept: ('title' | 'body' | 'fields')[];
};

export type HistorySearchHit = {
  entryId: string;
  card: HistoryEntryCard;
};

export type GrammarSpan = {
  start: number;
  end: number;
  category: string;
};

export type ImportPlan = {
  source: 'docx' | 'epub' | 'html' | 'scrivener' | 'obsidian' | 'ulysses' | 'ywriter' | 'finalDraft' | 'fountain';
  title: string;
  boards: ImportBoard[];
  warnings: string[];
  skipped: ImportSkip[];
  suggestedDocxSplit?: 'heading1' | 'heading2' | 'pageBreak' | 'singleCard';
  fieldSchemas: ImportFieldSchema[];
  assets: ImportAsset[];
};

export type ImportBoard = {
  name: string;
  columns: ImportColumn[];
  sections?: ImportSectionNode;
};

export type ImportColumn = {
  name: string;
  cards: ImportCard[];
};

export type ImportCard = {
  title: string;
  body: string;
  fields: Record<string, FieldValue>;
  links: string[];
  formatting: 'screenplay' | 'normal';
};

export type ImportSectionNode = {
  name: string;
  children: ImportSectionChildren;
};

export type ImportSectionChildren =
  | { type: 'sections'; items: ImportSectionNode[] }
  | { type: 'columns'; columnNames: string[] };

export type ImportSkip = {
  path: string;
  reason: string;
};

export type ImportFieldSchema = {
  key: string;
  label: string;
};

export type ImportAsset = {
  fileName: string;
  contentBase64: string;
  staged?: string;
};

export type ImportPlanInput = {
  source: 'docx' | 'epub' | 'html' | 'scrivener' | 'obsidian' | 'ulysses' | 'ywriter' | 'finalDraft' | 'fountain';
  title: string;
  boards: ImportBoardInput[];
  warnings?: string[];
  skipped?: ImportSkip[];
  suggestedDocxSplit?: 'heading1' | 'heading2' | 'pageBreak' | 'singleCard' | null;
  fieldSchemas?: ImportFieldSchema[];
  assets?: ImportAssetInput[];
};

export type ImportBoardInput = {
  name: string;
  columns: ImportColumnInput[];
  sections?: ImportSectionNode | null;
};

export type ImportColumnInput = {
  name: string;
  cards: ImportCardInput[];
};

export type ImportCardInput = {
  title: string;
  body?: string;
  fields?: Record<string, FieldValue>;
  links?: string[];
  formatting?: 'default' | 'screenplay' | 'normal';
};

export type ImportAssetInput = {
  fileName: string;
  contentBase64: string;
  staged?: string | null;
};

export type ImportResult = {
  workspace: WorkspaceState;
  skipped: ImportSkip[];
  importedCards: number;
};

export type GeneratedBoardApplyCard = {
  title: string;
  column: string;
  bodyMarkdown?: string;
  fieldValues: Record<string, FieldValue>;
};

export type GeneratedBoardApplyCardInput = {
  title: string;
  column: string;
  bodyMarkdown?: string | null;
  fieldValues: Record<string, FieldValue>;
};

export type GeneratedBoardResult = {
  workspace: WorkspaceState;
  appliedCards: AppliedCard[];
};

export type AppliedCard = {
  cardId: string;
  title: string;
  column: string;
};

export type CardLeftBoardPayload = {
  board: string;
  card: string;
};

/** The kinds of field an author can create, in the order the project settings list them. */
export const CREATABLE_FIELD_KINDS = [
  { type: 'text', name: 'Text' },
  { type: 'flag', name: 'Flag' },
  { type: 'list', name: 'List' },
] as const;

/** The built-in publishing themes, the first standing in for an absent or unknown id. */
export const PUBLISH_THEMES = [
  { id: 'manuscript', name: 'Manuscript' },
  { id: 'folio', name: 'Folio' },
  { id: 'large-print', name: 'Large Print' },
  { id: 'reader', name: 'Reader' },
  { id: 'quill', name: 'Quill' },
  { id: 'rose', name: 'Rose' },
  { id: 'orbit', name: 'Orbit' },
  { id: 'parchment', name: 'Parchment' },
  { id: 'spark', name: 'Spark' },
  { id: 'noir', name: 'Noir' },
] as const;

/** The provider kinds in the order the settings list them (ai/providers/provider_kinds.hpp). */
export const aiProviderKinds = [
  { kind: 'openAi', label: 'OpenAI', chatLabel: 'OpenAI', endpoint: 'https://api.openai.com/v1', model: 'gpt-4o-mini', signIn: true, needsCredential: true },
  { kind: 'anthropic', label: 'Anthropic', chatLabel: 'Anthropic', endpoint: 'https://api.anthropic.com/v1', model: 'claude-3-5-haiku-latest', signIn: true, needsCredential: true },
  { kind: 'gemini', label: 'Gemini', chatLabel: 'Gemini', endpoint: 'https://generativelanguage.googleapis.com/v1beta', model: 'gemini-2.0-flash', signIn: true, needsCredential: true },
  { kind: 'azure', label: 'Azure', chatLabel: 'Azure OpenAI', endpoint: '', model: '', signIn: false, needsCredential: true },
  { kind: 'ollama', label: 'Ollama / local', chatLabel: 'Ollama', endpoint: 'http://localhost:11434/v1', model: '', signIn: false, needsCredential: false },
  { kind: 'openAiCompatible', label: 'OpenAI-compatible', chatLabel: 'OpenAI-compatible', endpoint: '', model: '', signIn: false, needsCredential: true },
] as const;

/** The commands that write a state the project history recorded back into a project folder. */
export const HISTORY_RESTORING_COMMANDS = [
  { name: 'undo_project', keys: [] },
  { name: 'redo_project', keys: [] },
  { name: 'duplicate_project_from_history', keys: ['entry', 'parent', 'name'] },
  { name: 'restore_card_from_history', keys: ['entry', 'card'] },
] as const;
