/*
 * Binds command names to a kind, a handler and optional flags in one compile-time array, and hands
 * that array out as a read-only span. No command logic runs here: the handler constants come from
 * the included headers, where for example create_inline_comment_command is the command template
 * instantiated for the body create_inline_comment. A row therefore leads to a handler, and the
 * handler to a typed body. A new command needs a handler constant in one of those headers, a row
 * in the array and a higher number in the assertion below it. The array is constant, so callers
 * share it without any setup call.
 */
#include "ipc/commands.hpp"

#include <array>

#include "ipc/ai_chat_commands.hpp"
#include "ipc/ai_commands.hpp"
#include "ipc/app_commands.hpp"
#include "ipc/board_commands.hpp"
#include "ipc/card_commands.hpp"
#include "ipc/comment_commands.hpp"
#include "ipc/ai_tool_commands.hpp"
#include "ipc/conversation_commands.hpp"
#include "ipc/file_commands.hpp"
#include "ipc/history_commands.hpp"
#include "ipc/import_commands.hpp"
#include "ipc/index_commands.hpp"
#include "ipc/log_commands.hpp"
#include "ipc/project_commands.hpp"
#include "ipc/project_opening.hpp"
#include "ipc/publish_commands.hpp"
#include "ipc/story_job_commands.hpp"
#include "ipc/timeline_commands.hpp"
#include "ipc/window_commands.hpp"
#include "ipc/writing_aid_commands.hpp"

namespace norvi::ipc {

namespace {

// Short names for the second value of a row, which keep a row on one line. A row reads name, kind,
// handler, then flags; a row without a fourth value, such as create_card, takes the default that
// Command gives it. Flags are joined with |, as in ai_chat, which carries kAnswersNetworkFailure,
// kAsksTheModelOnce and kBesideTheProject together. Kind and flags are chosen separately:
// list_templates is synchronous and close_project asynchronous, yet both carry kBesideTheProject.
// The four rows with kRestoresHistory are all synchronous: undo_project, redo_project,
// duplicate_project_from_history and restore_card_from_history.
constexpr CommandKind sync = CommandKind::synchronous;
// Marking a row async starts nothing by itself; it is a value stored in the row for whoever reads
// the table. The kind belongs to the single command, not to its group: find_in_project is async
// while replace_in_project beside it is sync, and start_ai_chat is sync while ai_chat is async. In
// this table the rows that carry kAnswersNetworkFailure or kAsksTheModelOnce are all async. Some
// async rows stand in the earlier groups, such as close_project and get_word_count_snapshot, so
// read the second value of a row and not the heading above it.
constexpr CommandKind async = CommandKind::asynchronous;

// A registered name whose subsystem is not built yet, or whose handler is not bound yet.

constexpr std::array kCommands{
    // Project session, history steps, settings, templates, index status, interface session.
    Command{"begin_project_history_group", sync, begin_project_history_group_command},
    Command{"end_project_history_group", sync, end_project_history_group_command},
    Command{"close_project", async, close_project_command, kBesideTheProject},
    Command{"undo_project", sync, undo_project_command, kRestoresHistory},
    Command{"redo_project", sync, redo_project_command, kRestoresHistory},
    Command{"update_project_settings", sync, update_project_settings_command},
    Command{"set_project_cover", sync, set_project_cover_command},
    Command{"clear_project_cover", sync, clear_project_cover_command},
    Command{"set_screenplay_mode", sync, set_screenplay_mode_command},
    Command{"list_templates", sync, list_templates_command, kBesideTheProject},
    Command{"save_as_template", sync, save_as_template_command},
    Command{"existing_tutorial_project", sync, existing_tutorial_project_command, kBesideTheProject},
    Command{"search_index_status", sync, search_index_status_command},
    Command{"list_unread_files", sync, list_unread_files_command},
    Command{"get_board_sessions", sync, get_board_sessions_command},
    Command{"set_board_sessions", sync, set_board_sessions_command},
    Command{"update_board_sessions", sync, update_board_sessions_command},

    // Boards, sections, columns and saved filters.
    Command{"add_column", sync, add_column_command},
    Command{"add_section", sync, add_section_command},
    Command{"apply_kanban_layout", sync, apply_kanban_layout_command},
    Command{"create_board", sync, create_board_command},
    Command{"create_filter", sync, create_filter_command},
    Command{"delete_board", sync, delete_board_command},
    Command{"delete_column", sync, delete_column_command},
    Command{"delete_filter", sync, delete_filter_command},
    Command{"delete_section", sync, delete_section_command},
    Command{"insert_child_section", sync, insert_child_section_command},
    Command{"insert_section", sync, insert_section_command},
    Command{"rename_board", sync, rename_board_command},
    Command{"rename_column", sync, rename_column_command},
    Command{"rename_filter", sync, rename_filter_command},
    Command{"rename_section", sync, rename_section_command},
    Command{"reorder_boards", sync, reorder_boards_command},
    Command{"reorder_column", sync, reorder_column_command},
    Command{"reset_board_order", sync, reset_board_order_command},
    Command{"update_board_role", sync, update_board_role_command},
    Command{"update_board_settings", sync, update_board_settings_command},
    Command{"update_filter", sync, update_filter_command},

    // Timelines.
    Command{"add_timeline_label", sync, add_timeline_label_command},
    Command{"create_card_on_timeline", sync, create_card_on_timeline_command},
    Command{"create_timeline", sync, create_timeline_command},
    Command{"move_timeline_card", sync, move_timeline_card_command},
    Command{"move_timeline_period", sync, move_timeline_period_command},
    Command{"place_card_on_timeline", sync, place_card_on_timeline_command},
    Command{"rename_timeline_label", sync, rename_timeline_label_command},
    Command{"update_timeline_view", sync, update_timeline_view_command},

    // Cards and fields.
    Command{"clear_card_image", sync, clear_card_image_command},
    Command{"create_card", sync, create_card_command},
    Command{"create_project_field", sync, create_project_field_command},
    Command{"load_card_bodies", sync, load_card_bodies_command},
    Command{"load_card_body", sync, load_card_body_command},
    Command{"card_file_path", sync, card_file_path_command},
    Command{"move_card_to_board", sync, move_card_to_board_command},
    Command{"open_attachment_externally", sync, open_attachment_externally_command},
    Command{"place_card", sync, place_card_command},
    Command{"read_file_bytes", sync, read_file_bytes_command},
    Command{"rename_project_field", sync, rename_project_field_command},
    Command{"set_card_image", sync, set_card_image_command},
    Command{"split_card", sync, split_card_command},
    Command{"store_card_attachment", sync, store_card_attachment_command},
    Command{"trash_card", sync, trash_card_command},
    Command{"undo_split_card", sync, undo_split_card_command},
    Command{"unplace_card", sync, unplace_card_command},
    Command{"update_card_face_style", sync, update_card_face_style_command},
    Command{"update_card_field", sync, update_card_field_command},
    Command{"update_card_formatting", sync, update_card_formatting_command},

    // Windows.
    Command{"board_window_is_open", sync, board_window_is_open_command, kBesideTheProject},
    Command{"card_window_is_open", sync, card_window_is_open_command, kBesideTheProject},
    Command{"close_all_auxiliary_windows", sync, close_all_auxiliary_windows_command, kBesideTheProject},
    Command{"close_all_card_windows", sync, close_all_card_windows_command, kBesideTheProject},
    Command{"close_card_window", sync, close_card_window_command, kBesideTheProject},
    Command{"close_project_window", sync, close_project_window_command, kBesideTheProject},
    Command{"continuous_window_is_open", sync, continuous_window_is_open_command, kBesideTheProject},
    Command{"filter_window_is_open", sync, filter_window_is_open_command, kBesideTheProject},
    Command{"focus_project_window", sync, focus_project_window_command, kBesideTheProject},
    Command{"list_project_windows", sync, list_project_windows_command, kBesideTheProject},
    Command{"minimize_all_windows", sync, minimize_all_windows_command, kBesideTheProject},
    Command{"rebind_card_window", sync, rebind_card_window_command, kBesideTheProject},
    Command{"reset_windows", sync, reset_windows_command, kBesideTheProject},

    // Project history.
    Command{"compare_history", sync, compare_history_command},
    Command{"create_snapshot_tag", sync, create_snapshot_tag_command},
    Command{"diff_history_file", sync, diff_history_file_command},
    Command{"duplicate_project_from_history", sync, duplicate_project_from_history_command, kRestoresHistory},
    Command{"restore_card_from_history", sync, restore_card_from_history_command, kRestoresHistory},

    // Writing aids.
    Command{"appears_in", sync, appears_in_command},
    Command{"dismiss_mention", sync, dismiss_mention_command},
    Command{"find_in_project", async, find_in_project_command},
    Command{"flag_import_day", sync, flag_import_day_command},
    Command{"get_project_expansions_state", sync, get_project_expansions_state_command},
    Command{"get_spelling_state", sync, get_spelling_state_command},
    // Polled by the status bar every few hundred milliseconds; a long board takes a while.
    Command{"get_word_count_snapshot", async, get_word_count_snapshot_command},
    Command{"get_word_count_state", sync, get_word_count_state_command},
    Command{"ignore_spelling_word", sync, ignore_spelling_word_command},
    Command{"import_writing_history", sync, import_writing_history_command},
    Command{"learn_spelling_word", sync, learn_spelling_word_command},
    Command{"mentions_for_source", sync, mentions_for_source_command},
    Command{"replace_in_project", sync, replace_in_project_command},
    Command{"search_cards", sync, search_cards_command},
    Command{"set_grammar_highlighting_state", sync, set_grammar_highlighting_state_command},
    Command{"set_project_expansions_state", sync, set_project_expansions_state_command},
    Command{"set_spelling_state", sync, set_spelling_state_command},
    Command{"set_word_count_settings", sync, set_word_count_settings_command},
    Command{"set_writing_goals", sync, set_writing_goals_command},
    Command{"undismiss_mention", sync, undismiss_mention_command},

    // Inline comments.
    Command{"create_inline_comment", sync, create_inline_comment_command},
    Command{"get_inline_comments_meta", sync, get_inline_comments_meta_command},
    Command{"list_inline_comments", sync, list_inline_comments_command},
    Command{"update_inline_comment", sync, update_inline_comment_command},

    // AI providers, chat runs, tool approvals and project memory.
    Command{"cancel_ai_tool_mutation", sync, cancel_ai_tool_mutation_command, kBesideTheProject},
    Command{"confirm_ai_tool_mutation", sync, confirm_ai_tool_mutation_command},
    Command{"get_project_memory_summary", sync, get_project_memory_summary_command},
    Command{"run_project_memory_pass", sync, run_project_memory_pass_command},
    Command{"save_ai_provider", sync, save_ai_provider_command, kBesideTheProject},
    Command{"start_ai_chat", sync, start_ai_chat_command},
    Command{"start_ai_oauth", sync, start_ai_oauth_command, kBesideTheProject},

    // Conversations.
    Command{"append_conversation_message", sync, append_conversation_message_command},
    Command{"append_conversation_tool_call", sync, append_conversation_tool_call_command},
    Command{"create_conversation", sync, create_conversation_command},
    Command{"delete_conversation", sync, delete_conversation_command},
    Command{"ensure_timeline_conversation", sync, ensure_timeline_conversation_command},
    Command{"get_conversation", sync, get_conversation_command},
    Command{"list_conversations", sync, list_conversations_command},
    Command{"rename_conversation", sync, rename_conversation_command},
    Command{"update_conversation_tool_call", sync, update_conversation_tool_call_command},

    // Publishing.
    Command{"preview_publish_html", sync, preview_publish_html_command},
    Command{"open_published_file", sync, open_published_file_command, kBesideTheProject},
    Command{"publish_board", sync, publish_board_command},

    // Preferences, recent projects, usage events and system services.
    Command{"begin_tab_reopening", sync, begin_tab_reopening_command, kBesideTheProject},
    Command{"choose_open_file", sync, choose_open_file_command, kBesideTheProject},
    Command{"finish_tab_reopening", sync, finish_tab_reopening_command, kBesideTheProject},
    Command{"get_app_preferences", sync, get_app_preferences_command, kBesideTheProject},
    Command{"get_last_project_path", sync, get_last_project_path_command, kBesideTheProject},
    Command{"linux_updater_platform_key", sync, linux_updater_platform_key_command, kBesideTheProject},
    Command{"list_recent_projects", sync, list_recent_projects_command, kBesideTheProject},
    Command{"record_app_event", sync, record_app_event_command, kBesideTheProject},
    Command{"record_new_project_parent", sync, record_new_project_parent_command, kBesideTheProject},
    Command{"record_project_opened", sync, record_project_opened_command, kBesideTheProject},
    Command{"set_app_preferences", sync, set_app_preferences_command, kBesideTheProject},
    Command{"update_app_preferences", sync, update_app_preferences_command, kBesideTheProject},

    // Answered by their wrapper through the service concerned.
    Command{"ai_providers", sync, ai_providers_command, kBesideTheProject},
    Command{"app_info", sync, app_info_command, kBesideTheProject},
    Command{"append_diagnostic_log", sync, append_diagnostic_log_command, kBesideTheProject},
    Command{"cancel_ai_chat", sync, cancel_ai_chat_command, kBesideTheProject},
    Command{"cancel_analyze_story", sync, cancel_analyze_story_command, kBesideTheProject},
    Command{"cancel_generate_outline", sync, cancel_generate_outline_command, kBesideTheProject},
    Command{"cancel_generate_timeline", sync, cancel_generate_timeline_command, kBesideTheProject},
    Command{"disconnect_ai_provider", sync, disconnect_ai_provider_command, kBesideTheProject},
    Command{"log_update_install_failure", sync, log_update_install_failure_command, kBesideTheProject},
    Command{"suggest_tutorial_project_name", sync, suggest_tutorial_project_name_command, kBesideTheProject},
    Command{"workspace_state", sync, workspace_state_command, kBesideTheProject},

    // Answered by their wrapper through a system service or its own check.
    Command{"documentation_window_is_open", sync, documentation_window_is_open_command, kBesideTheProject},
    Command{"get_shortcut_overrides", sync, get_shortcut_overrides_command, kBesideTheProject},
    Command{"list_system_fonts", sync, list_system_fonts_command, kBesideTheProject},
    Command{"open_external_url", sync, open_external_url_command, kBesideTheProject},

    // Answered by the dispatcher itself.
    Command{"get_grammar_highlighting_state", sync, get_grammar_highlighting_state_command},
    Command{"suggested_new_project_parent", sync, suggested_new_project_parent_command, kBesideTheProject},
    Command{"confirm_generate_timeline_apply", sync, confirm_generate_timeline_apply_command},
    Command{"update_conversation_model_context", sync, update_conversation_model_context_command},
    Command{"migrate_inline_comments_on_split", sync, migrate_inline_comments_on_split_command},

    // Asynchronous: projects, windows, telemetry and issue reports.
    Command{"create_project", async, create_project_command, kBesideTheProject},
    Command{"create_tutorial_project", async, create_tutorial_project_command, kBesideTheProject},
    Command{"exit_app", async, exit_app_command, kBesideTheProject},
    Command{"flush_telemetry", async, flush_telemetry_command, kBesideTheProject},
    Command{"open_or_focus_board_window", async, open_or_focus_board_window_command},
    Command{"open_or_focus_card_window", async, open_or_focus_card_window_command},
    Command{"open_or_focus_continuous_window", async, open_or_focus_continuous_window_command},
    Command{"open_or_focus_documentation_window", async, open_or_focus_documentation_window_command, kBesideTheProject},
    Command{"open_or_focus_filter_window", async, open_or_focus_filter_window_command},
    Command{"open_or_focus_project_history_window", async, open_or_focus_project_history_window_command},
    Command{"open_project", async, open_project_command, kBesideTheProject},
    Command{"submit_issue_report", async, submit_issue_report_command, kBesideTheProject},

    // Asynchronous: cards.
    Command{"move_card", async, move_card_command},
    Command{"persist_card_draft", async, persist_card_draft_command},
    Command{"update_card", async, update_card_command},

    // Asynchronous: history listing and search.
    Command{"list_history_timeline", async, list_history_timeline_command},
    Command{"search_history", async, search_history_command},

    // Asynchronous: grammar.
    Command{"tag_grammar_text", async, tag_grammar_text_command, kBesideTheProject},

    // Asynchronous: imports.
    Command{"apply_import_file", async, apply_import_file_command},
    Command{"apply_import_new_project", async, apply_import_new_project_command, kBesideTheProject},
    Command{"preview_import_file", async, preview_import_file_command},
    Command{"preview_import_new_project", async, preview_import_new_project_command, kBesideTheProject},

    // Asynchronous: AI sign-in and models.
    Command{"complete_ai_oauth", async, complete_ai_oauth_command, kAnswersNetworkFailure | kBesideTheProject},
    Command{"recommended_models", async, recommended_models_command, kAnswersNetworkFailure | kBesideTheProject},

    // Asynchronous: AI chat and completion.
    Command{"ai_chat", async, ai_chat_command, kAnswersNetworkFailure | kAsksTheModelOnce | kBesideTheProject},
    Command{"ai_complete", async, ai_complete_command, kAnswersNetworkFailure | kAsksTheModelOnce | kBesideTheProject},

    // Asynchronous: AI story jobs.
    Command{"apply_generated_board", async, apply_generated_board_command},
    Command{"start_analyze_story", async, start_analyze_story_command, kAsksTheModelOnce},
    Command{"start_generate_outline", async, start_generate_outline_command, kAsksTheModelOnce},
    Command{"start_generate_timeline", async, start_generate_timeline_command, kAsksTheModelOnce},
};

// The array takes its size from the number of rows, so this line is where a change in that number
// becomes visible. Adding one row makes the size 190 and the build stops until the number here is
// raised; a row lost in a merge makes it 188 and stops the build too. Only the total is compared:
// removing one row and adding another leaves 189 and passes, and so does a row whose name repeats
// another, so the uniqueness of names has to be kept by hand when rows are edited.
static_assert(kCommands.size() == 189);

}  // namespace

// The span points into the array and copies no row. It stays valid for the whole run because the
// array has static storage, and since the array is a compile-time constant it can be read even
// while other static objects are being initialized. The size travels with the span, so callers
// need no separate count. Rows come in the order written above, which is by subject and not sorted
// by name: the first three are begin_project_history_group, end_project_history_group and
// close_project. A lookup must therefore scan the rows or build its own index; a binary search by
// name would miss entries.
std::span<const Command> command_table() { return kCommands; }


}  // namespace norvi::ipc
