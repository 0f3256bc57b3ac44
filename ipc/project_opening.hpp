#pragma once

// Opening, creating and closing projects, and the steps around them: the window that gets the
// project (one that already shows it, the calling window when it has none, else a new
// "project-" window), the recent projects, the tutorial bookkeeping, the search-index worker
// and the copy-progress window of a project copy.
//
// `open_project`, `create_project`, `create_tutorial_project` and `exit_app` are asynchronous:
// they run on the task pool and answer their own argument errors.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/result.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "workspace/folder_standing.hpp"

namespace norvi::workspace {
class Workspace;
}

namespace norvi::ipc {

using records::WorkspaceState;

// --- bodies ----------------------------------------------------------------------------------

// Answers the calling window's state; the project may have gone to another window.
Result<WorkspaceState> open_project(const CommandContext& context, std::string root);
Result<WorkspaceState> create_project(const CommandContext& context, std::string parent, std::string name,
                                      std::optional<std::string> template_id);
Result<WorkspaceState> create_tutorial_project(const CommandContext& context, std::string parent, std::string name);
// Sends the pending usage events, then asks the host to end the application with status 0.
Status exit_app(const CommandContext& context);

// --- helpers ---------------------------------------------------------------------------------

// "project-" followed by 10 characters of the record-id alphabet.
std::string new_project_window_label();
// "copy-" followed by 8 characters of the record-id alphabet.
std::string new_copy_window_label();

// Where a new project opens: the calling window when it shows no project, else a new
// "project-" window.
struct NewProjectWindow {
  std::string label;
  bool in_caller = false;
};
NewProjectWindow new_project_window(const CommandContext& context, workspace::Workspace& workspace);
// Once the project's session exists under the label: the calling window's title becomes the
// project's, or the new window is opened.
void show_new_project(const CommandContext& context, const NewProjectWindow& target, const WorkspaceState& state);

// Brings forward a window that already shows the folder: true when one was, false when none
// does, or the text of the failed request. Sessions of windows the host no longer has are
// closed on the way.
Result<bool> focus_existing_project_window(const CommandContext& context, const std::string& root);
// Whether a project was opened from the path before (the recent projects or the last project
// hold it): an empty folder there is then taken for the project's folder not being there.
workspace::OpeningPath opening_path_of(const CommandContext& context, const std::filesystem::path& root);
// Puts an open project first in the recent projects; failures are dropped.
void record_recent_project(const CommandContext& context, const WorkspaceState& state);
// Puts the project first in `tutorialProjectPaths` and remembers the trimmed parent folder.
Status remember_tutorial_project(const CommandContext& context, const WorkspaceState& state,
                                 const std::string& parent);
// When the window's search index is building, rebuilds it on a thread of its own and then
// announces "search-index-status" to that window and again to every window.
void watch_search_index_status(const CommandContext& context, const std::string& label);

// The copy-progress window of a project copy: opened (waiting until it exists) before the copy
// starts, told of progress (also on the taskbar) and closed when the copy ends.
void open_copy_progress_window(const CommandContext& context, const std::string& label);
void report_copy_progress(const CommandContext& context, const std::string& label, std::uint32_t done,
                          std::uint32_t total, const std::string& step);
void close_copy_progress_window(const CommandContext& context, const std::string& label);
// done × 100 / total in unsigned 32-bit arithmetic, the product saturating; 0 when total is 0.
std::uint32_t copy_progress_percent(std::uint32_t done, std::uint32_t total);

// --- command functions (asynchronous) --------------------------------------------------------

constexpr CommandHandler open_project_command = &command<open_project, kApp | kWindow, Arg<"root", std::string>>;
constexpr CommandHandler create_project_command =
    &command<create_project, kApp | kWindow, Arg<"parent", std::string>, Arg<"name", std::string>,
             OptArg<"template", std::string>>;
constexpr CommandHandler create_tutorial_project_command =
    &command<create_tutorial_project, kApp | kWindow, Arg<"parent", std::string>, Arg<"name", std::string>>;
constexpr CommandHandler exit_app_command = &command<exit_app, kApp>;

}  // namespace norvi::ipc
