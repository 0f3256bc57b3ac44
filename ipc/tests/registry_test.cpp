// The registry: every command name the windows may call, with its kind, and the names whose
// subsystem is not part of this build yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/commands.hpp"

namespace {

using namespace norvi::ipc;

const std::vector<std::string_view> kSynchronous = {
    // project session, history steps, settings, templates, index status, interface session
    "begin_project_history_group", "end_project_history_group", "close_project", "undo_project", "redo_project",
    "update_project_settings", "set_project_cover", "clear_project_cover", "set_screenplay_mode", "list_templates",
    "save_as_template", "existing_tutorial_project", "search_index_status", "get_board_sessions",
    "set_board_sessions",
    // boards, sections, columns, saved filters
    "add_column", "add_section", "apply_kanban_layout", "create_board", "create_filter", "delete_board",
    "delete_column", "delete_filter", "delete_section", "insert_child_section", "insert_section", "rename_board",
    "rename_column", "rename_filter", "rename_section", "reorder_boards", "reorder_column", "reset_board_order",
    "update_board_role", "update_board_settings", "update_filter",
    // timelines
    "add_timeline_label", "create_card_on_timeline", "create_timeline", "move_timeline_card", "move_timeline_period",
    "place_card_on_timeline", "rename_timeline_label", "update_timeline_view",
    // cards and fields
    "clear_card_image", "create_card", "create_project_field", "load_card_bodies", "load_card_body",
    "move_card_to_board", "open_attachment_externally", "place_card", "read_file_bytes", "rename_project_field",
    "set_card_image", "split_card", "store_card_attachment", "trash_card", "undo_split_card", "unplace_card",
    "update_card_face_style", "update_card_field", "update_card_formatting",
    // windows
    "board_window_is_open", "card_window_is_open", "close_all_auxiliary_windows", "close_all_card_windows",
    "close_card_window", "close_project_window", "continuous_window_is_open", "filter_window_is_open",
    "focus_project_window", "list_project_windows", "minimize_all_windows", "rebind_card_window", "reset_windows",
    // history
    "compare_history", "create_snapshot_tag", "diff_history_file", "duplicate_project_from_history",
    "restore_card_from_history",
    // writing aids
    "appears_in", "dismiss_mention", "find_in_project", "flag_import_day", "get_project_expansions_state",
    "get_spelling_state", "get_word_count_snapshot", "get_word_count_state", "ignore_spelling_word",
    "import_writing_history", "learn_spelling_word", "mentions_for_source", "replace_in_project", "search_cards",
    "set_grammar_highlighting_state", "set_project_expansions_state", "set_spelling_state",
    "set_word_count_settings", "set_writing_goals", "undismiss_mention",
    // inline comments
    "create_inline_comment", "get_inline_comments_meta", "list_inline_comments", "update_inline_comment",
    // AI
    "confirm_ai_tool_mutation", "get_project_memory_summary", "run_project_memory_pass", "save_ai_provider",
    "start_ai_chat", "start_ai_oauth",
    // conversations
    "append_conversation_message", "append_conversation_tool_call", "create_conversation", "delete_conversation",
    "ensure_timeline_conversation", "get_conversation", "list_conversations", "rename_conversation",
    "update_conversation_tool_call",
    // publishing
    "preview_publish_html", "publish_board",
    // preferences, recents, usage events, system
    "choose_open_file", // answered by the wrapper through a service
    "ai_providers", "app_info", "append_diagnostic_log", "cancel_ai_chat", "cancel_ai_tool_mutation",
    "cancel_analyze_story", "cancel_generate_outline", "cancel_generate_timeline", "disconnect_ai_provider",
    "log_update_install_failure", "suggest_tutorial_project_name", "workspace_state",
    "documentation_window_is_open", "get_shortcut_overrides", "list_system_fonts", "open_external_url",
    "get_app_preferences", "set_app_preferences", "list_recent_projects", "get_last_project_path",
    "record_project_opened", "record_new_project_parent", "record_app_event", "linux_updater_platform_key",
    // answered by the dispatcher
    "suggested_new_project_parent", "get_grammar_highlighting_state", "confirm_generate_timeline_apply",
    "update_conversation_model_context", "migrate_inline_comments_on_split",
};

const std::vector<std::string_view> kAsynchronous = {
    "create_project", "create_tutorial_project", "exit_app", "open_or_focus_board_window",
    "open_or_focus_card_window", "open_or_focus_continuous_window", "open_or_focus_documentation_window",
    "open_or_focus_filter_window", "open_or_focus_project_history_window", "open_project", "move_card", "persist_card_draft", "update_card", "list_history_timeline", "search_history",
    "tag_grammar_text", "apply_import_file", "apply_import_new_project", "preview_import_file",
    "preview_import_new_project", "complete_ai_oauth", "recommended_models", "ai_chat", "ai_complete",
    "apply_generated_board", "start_analyze_story", "start_generate_outline", "start_generate_timeline",
    "flush_telemetry", "submit_issue_report",
};

// Registered names that still answer "Command <name> is not available in this build". Remove a
// name from here when its handler is bound; the list only shrinks.
const std::set<std::string_view> kPending = {
    // windows (ipc/window_commands)
    // writing aids and inline comments
    "find_in_project", "flag_import_day", "get_project_expansions_state",
    "get_spelling_state", "get_word_count_snapshot", "get_word_count_state", "ignore_spelling_word",
    "import_writing_history", "learn_spelling_word", "replace_in_project", "set_grammar_highlighting_state",
    "set_project_expansions_state", "set_spelling_state", "set_word_count_settings", "set_writing_goals",
    "create_inline_comment", "get_inline_comments_meta", "list_inline_comments", "update_inline_comment",
    "get_grammar_highlighting_state", "migrate_inline_comments_on_split", "tag_grammar_text",
    // AI, conversations, story jobs
    "confirm_ai_tool_mutation", "get_project_memory_summary", "run_project_memory_pass", "save_ai_provider",
    "start_ai_chat", "start_ai_oauth", "append_conversation_message", "append_conversation_tool_call",
    "create_conversation", "delete_conversation", "ensure_timeline_conversation", "get_conversation",
    "list_conversations", "rename_conversation", "update_conversation_tool_call", "ai_providers",
    "cancel_ai_chat", "cancel_ai_tool_mutation", "cancel_analyze_story", "cancel_generate_outline",
    "cancel_generate_timeline", "disconnect_ai_provider",
    "update_conversation_model_context", "complete_ai_oauth", "recommended_models", "ai_chat", "ai_complete",
    "start_analyze_story", "start_generate_outline", "start_generate_timeline",
    // imports
    "apply_import_file", "apply_import_new_project",
    "preview_import_file", "preview_import_new_project",
};

TEST(Registry, HoldsEveryNameOnceWithItsKind) {
  std::map<std::string_view, CommandKind> expected;
  for (auto name : kSynchronous) EXPECT_TRUE(expected.emplace(name, CommandKind::synchronous).second) << name;
  for (auto name : kAsynchronous) EXPECT_TRUE(expected.emplace(name, CommandKind::asynchronous).second) << name;
  ASSERT_EQ(kSynchronous.size(), 152u);
  ASSERT_EQ(kAsynchronous.size(), 30u);

  std::map<std::string_view, CommandKind> registered;
  for (const Command& command : command_table()) {
    EXPECT_TRUE(registered.emplace(command.name, command.kind).second) << "registered twice: " << command.name;
    EXPECT_NE(command.handler, nullptr) << command.name;
  }
  EXPECT_EQ(registered, expected);
}

TEST(Registry, EachNameIsBoundOrPendingAndNeverBoth) {
  std::set<std::string_view> registered;
  for (const Command& command : command_table()) {
    registered.insert(command.name);
    const bool pending = command.handler == &unavailable_command;
    if (pending) {
      EXPECT_TRUE(kPending.count(command.name)) << command.name << " has no handler and is not listed as pending";
    } else {
      EXPECT_FALSE(kPending.count(command.name))
          << command.name << " has a handler now: remove it from the pending list";
    }
  }
  for (auto name : kPending) EXPECT_TRUE(registered.count(name)) << "pending but not registered: " << name;
}

TEST(Registry, NamesFollowTheNamingRules) {
  std::map<std::size_t, int> per_length;
  for (const Command& command : command_table()) {
    const auto name = command.name;
    EXPECT_GE(name.size(), 7u) << name;
    EXPECT_LE(name.size(), 36u) << name;
    EXPECT_NE(name.size(), 35u) << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
        << name;
    ++per_length[name.size()];
  }
  for (auto [length, count] : per_length) EXPECT_LE(count, 16) << "names of length " << length;
}

TEST(Registry, NoHandlerServesTwoNames) {
  std::map<CommandHandler, std::string_view> owners;
  for (const Command& command : command_table()) {
    if (command.handler == &unavailable_command) continue;
    auto [it, fresh] = owners.emplace(command.handler, command.name);
    EXPECT_TRUE(fresh) << command.name << " shares its handler with " << it->second;
  }
}

TEST(Registry, EveryNameIsFoundByItselfOnly) {
  for (const Command& command : command_table()) {
    const Command* found = find_command(command.name);
    ASSERT_NE(found, nullptr) << command.name;
    EXPECT_EQ(found->name, command.name);
    std::string upper(command.name);
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(find_command(upper), nullptr) << upper;
    EXPECT_EQ(find_command(std::string(command.name) + '\0'), nullptr) << command.name;
    EXPECT_EQ(find_command(std::string(command.name) + ' '), nullptr) << command.name;
    EXPECT_EQ(find_command(command.name.substr(0, command.name.size() - 1)), nullptr) << command.name;
  }
}

TEST(Registry, PrefixNamesReachTheirOwnCommand) {
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"move_card", "move_card_to_board"},       {"update_card", "update_card_field"},
      {"create_card", "create_card_on_timeline"}, {"place_card", "place_card_on_timeline"},
      {"close_project", "close_project_window"},  {"load_card_body", "load_card_bodies"},
  };
  for (auto [shorter, longer] : pairs) {
    ASSERT_NE(find_command(shorter), nullptr);
    ASSERT_NE(find_command(longer), nullptr);
    EXPECT_EQ(find_command(shorter)->name, shorter);
    EXPECT_EQ(find_command(longer)->name, longer);
  }
  EXPECT_EQ(find_command("move_card")->kind, CommandKind::asynchronous);
  EXPECT_EQ(find_command("move_card_to_board")->kind, CommandKind::synchronous);
}

}  // namespace
