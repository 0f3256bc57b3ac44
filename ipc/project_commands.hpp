#pragma once

// The commands around a window's project session: its state, closing it, undo and redo,
// history groups, the project settings, cover and screenplay mode, templates, the tutorial
// project, the search-index status and the user interface's session document. Each body
// passes the calling window's label and its arguments to one workspace operation and answers
// the result, or the workspace error text; the function `<name>_command` reads the call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/unread_files.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

using records::WorkspaceState;

// --- bodies ----------------------------------------------------------------------------------

// The window's state; {"kind":"no-project-open"} without a session.
Result<WorkspaceState> workspace_state(const CommandContext& context);
// Ends the window's session and those of every other window showing the same folder, closing
// those windows except "main"; refreshes the other windows when a project was open.
Result<WorkspaceState> close_project(const CommandContext& context);
Result<WorkspaceState> undo_project(const CommandContext& context);
Result<WorkspaceState> redo_project(const CommandContext& context);
Status begin_project_history_group(const CommandContext& context, std::string label);
Result<WorkspaceState> end_project_history_group(const CommandContext& context);
Result<WorkspaceState> update_project_settings(const CommandContext& context, std::string name,
                                               std::optional<std::string> default_board_id,
                                               bool always_open_cards_as_tabs, bool industry_screenplay_typography,
                                               std::string line_breaks, bool paragraph_indent, std::string page_width,
                                               std::optional<std::string> color_theme_id,
                                               std::optional<bool> comment_shortcuts);
Result<WorkspaceState> set_screenplay_mode(const CommandContext& context, bool enabled);
Result<WorkspaceState> set_project_cover(const CommandContext& context, std::string file_name,
                                         std::vector<std::uint8_t> bytes);
Result<WorkspaceState> clear_project_cover(const CommandContext& context);
Result<std::vector<records::TemplateSummary>> list_templates(const CommandContext& context);
Status save_as_template(const CommandContext& context, std::string name);
// The first entry of `tutorialProjectPaths` that, trimmed, names something on disk; else none.
Result<std::optional<std::string>> existing_tutorial_project(const CommandContext& context);
// "Getting Started Tutorial", or that name with the first free number from 2, inside `parent`.
std::string suggest_tutorial_project_name(const CommandContext& context, std::string parent);
Result<records::SearchIndexStatus> search_index_status(const CommandContext& context);
// The files of the window's project that the program could not read and went on without
// (platform/unread_files.hpp), in path order; none without a project.
Result<std::vector<records::UnreadProjectFile>> list_unread_files(const CommandContext& context);
Result<json::Value> get_board_sessions(const CommandContext& context);
Status set_board_sessions(const CommandContext& context, json::Value sessions);
Result<json::Value> update_board_sessions(const CommandContext& context, json::Object changes,
                                          std::optional<std::string> within);
// {"name":"Norvi","version":...}
Result<JsonText> app_info(const CommandContext& context);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler workspace_state_command = &command<workspace_state, kWindow>;
constexpr CommandHandler close_project_command = &command<close_project, kApp | kWindow>;
constexpr CommandHandler undo_project_command = &command<undo_project, kApp | kWindow>;
constexpr CommandHandler redo_project_command = &command<redo_project, kApp | kWindow>;
constexpr CommandHandler begin_project_history_group_command =
    &command<begin_project_history_group, kWindow, Arg<"label", std::string>>;
constexpr CommandHandler end_project_history_group_command = &command<end_project_history_group, kApp | kWindow>;
constexpr CommandHandler update_project_settings_command =
    &command<update_project_settings, kWindow, Arg<"name", std::string>, OptArg<"defaultBoardId", std::string>,
             Arg<"alwaysOpenCardsAsTabs", bool>, Arg<"industryScreenplayTypography", bool>,
             Arg<"lineBreaks", std::string>, Arg<"paragraphIndent", bool>, Arg<"pageWidth", std::string>,
             OptArg<"colorThemeId", std::string>, OptArg<"commentShortcuts", bool>>;
constexpr CommandHandler set_screenplay_mode_command = &command<set_screenplay_mode, kWindow, Arg<"enabled", bool>>;
constexpr CommandHandler set_project_cover_command =
    &command<set_project_cover, kApp | kWindow, Arg<"fileName", std::string>, BytesArg<"bytes">>;
constexpr CommandHandler clear_project_cover_command = &command<clear_project_cover, kApp | kWindow>;
constexpr CommandHandler list_templates_command = &command<list_templates, kNone>;
constexpr CommandHandler save_as_template_command = &command<save_as_template, kWindow, Arg<"name", std::string>>;
constexpr CommandHandler existing_tutorial_project_command = &command<existing_tutorial_project, kNone>;
constexpr CommandHandler suggest_tutorial_project_name_command =
    &command<suggest_tutorial_project_name, kNone, Arg<"parent", std::string>>;
constexpr CommandHandler search_index_status_command = &command<search_index_status, kWindow>;
constexpr CommandHandler list_unread_files_command = &command<list_unread_files, kWindow>;
constexpr CommandHandler get_board_sessions_command = &command<get_board_sessions, kWindow>;
constexpr CommandHandler set_board_sessions_command =
    &command<set_board_sessions, kWindow, Arg<"sessions", json::Value>>;
constexpr CommandHandler update_board_sessions_command =
    &command<update_board_sessions, kWindow, Arg<"changes", json::Object>, OptArg<"within", std::string>>;
constexpr CommandHandler app_info_command = &command<app_info, kNone>;

}  // namespace norvi::ipc
