/*
 * Carries a window's project commands to the workspace, using the window's label to find its
 * session. Most bodies are a single call through `on_workspace`; those wrapped in
 * `refreshing_others` also concern the other windows. Closing a project is the exception, a
 * sequence across several windows in which drafts are saved first, sessions end next and the
 * refresh goes out last. The tutorial lookup and the app information use services of their own
 * instead of the workspace.
 */
#include "ipc/project_commands.hpp"

#include <filesystem>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "core/model/project_folder.hpp"
#include "workspace/project_seed.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/window_labels.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "platform/unread_files.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/paths.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/search_index.hpp"
#include "workspace/ui_session.hpp"

namespace norvi::ipc {
namespace window_label = model::window_label;

namespace fs = std::filesystem;

Result<WorkspaceState> workspace_state(const CommandContext& context) {
  auto workspace = workspace_of(context);
  if (!workspace) return workspace.error();
  return (*workspace)->session_for_window(context.window_label);
}

namespace {

// The labels of the open windows whose sessions show the project folder.
std::vector<std::string> windows_showing(workspace::Workspace& workspace, const AppHandle& app, const fs::path& root) {
  // Asks each open window for its session and compares folders with `same_path`, not as plain
  // text. Windows without an open project are passed over. The caller's own label is included when
  // it shows the folder.
  std::vector<std::string> labels;
  for (const std::string& label : app.window_labels()) {
    const WorkspaceState state = workspace.session_for_window(label);
    if (const auto* open = state.open(); open != nullptr && workspace::same_path(fs::path(open->root), root)) {
      labels.push_back(label);
    }
  }
  return labels;
}

}  // namespace

Result<WorkspaceState> close_project(const CommandContext& context) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;
  const std::string& caller = context.window_label;

  // The root is copied out as a string because the session state it comes from is gone at the end
  // of the block, while the flush and the loop below still need it.
  std::optional<std::string> root;
  {
    // Let go before the session ends, so that the closed project's memory can go with it.
    const WorkspaceState before = workspace.session_for_window(caller);
    if (const auto* open = before.open()) root = open->root;
  }
  // Every window of the project saves its card editors' last drafts while the sessions still
  // take them; the wait is bounded by the host.
  if (root && context.app != nullptr) context.app->flush_drafts_and_wait(windows_showing(workspace, *context.app, *root));
  // Has to follow the flush: once the session has ended it no longer takes the drafts.
  workspace.close_project_session(caller);
  WorkspaceState closed = workspace.session_for_window(caller);
  // With no project open there are no sibling windows to close and nothing to tell the others, so
  // the caller's state is answered as it is.
  if (!root) return closed;

  // Every other window of the same folder ends its session too; all but "main" close.
  std::set<std::string> closed_labels;
  // Each pass asks again for a window on this folder, since ending one session lets the next be
  // found. The loop stops when none is left, when the caller comes up, or when a label returns a
  // second time. If "b" were still reported after its session was closed, the second insert would
  // fail and the loop would end instead of spinning.
  for (;;) {
    auto label = workspace.project_window_for(fs::path(*root));
    if (!label || *label == caller || !closed_labels.insert(*label).second) break;
    workspace.close_project_session(*label);
    // The "main" window loses its session like the rest but stays on screen. The session is ended
    // before the window is closed, and a label whose window no longer exists needs no closing.
    if (*label != window_label::kMain && context.app != nullptr && context.app->window_exists(*label)) {
      (void)context.app->close_window(*label);
    }
  }
  // Sent after all the sessions above have ended, so that windows reading their state again see
  // the result of the close.
  emit_to_other_windows(context, kWorkspaceRefresh, caller);
  return closed;
}

Result<WorkspaceState> undo_project(const CommandContext& context) {
  return refreshing_others(context,
                           on_workspace(context, [&](auto& w) { return w.undo_project(context.window_label); }));
}

Result<WorkspaceState> redo_project(const CommandContext& context) {
  return refreshing_others(context,
                           on_workspace(context, [&](auto& w) { return w.redo_project(context.window_label); }));
}

// Opening a group sends no refresh to the other windows; `end_project_history_group` does that
// when the group is closed.
Status begin_project_history_group(const CommandContext& context, std::string label) {
  return on_workspace(context, [&](auto& w) { return w.begin_project_history_group(context.window_label, label); });
}

Result<WorkspaceState> end_project_history_group(const CommandContext& context) {
  return refreshing_others(
      context, on_workspace(context, [&](auto& w) { return w.end_project_history_group(context.window_label); }));
}

Result<WorkspaceState> update_project_settings(const CommandContext& context, std::string name,
                                               std::optional<std::string> default_board_id,
                                               bool always_open_cards_as_tabs, bool industry_screenplay_typography,
                                               std::string line_breaks, bool paragraph_indent, std::string page_width,
                                               std::optional<std::string> color_theme_id,
                                               std::optional<bool> comment_shortcuts) {
  return on_workspace(context, [&](auto& w) {
    return workspace::update_project_settings(w, context.window_label, name, default_board_id,
                                              always_open_cards_as_tabs, industry_screenplay_typography, line_breaks,
                                              paragraph_indent, page_width, color_theme_id, comment_shortcuts);
  });
}

Result<WorkspaceState> set_screenplay_mode(const CommandContext& context, bool enabled) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::set_screenplay_mode(w, context.window_label, enabled); });
}

Result<WorkspaceState> set_project_cover(const CommandContext& context, std::string file_name,
                                         std::vector<std::uint8_t> bytes) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             // The span only views the bytes, which this function's parameter
                             // keeps alive until the call is done.
                             return workspace::set_project_cover(w, context.window_label, file_name,
                                                                 std::span<const std::uint8_t>(bytes));
                           }));
}

Result<WorkspaceState> clear_project_cover(const CommandContext& context) {
  return refreshing_others(
      context, on_workspace(context, [&](auto& w) { return workspace::clear_project_cover(w, context.window_label); }));
}

Result<std::vector<records::TemplateSummary>> list_templates(const CommandContext& context) {
  // Takes no window label, so the list does not depend on the caller's project.
  return on_workspace(context, [](auto& w) { return workspace::list_templates(w); });
}

Status save_as_template(const CommandContext& context, std::string name) {
  return on_workspace(context, [&](auto& w) { return workspace::save_as_template(w, context.window_label, name); });
}

Result<std::optional<std::string>> existing_tutorial_project(const CommandContext& context) {
  auto store = require_service(context, context.services.preferences, "preferences");
  if (!store) return store.error();
  auto preferences = (*store)->get();
  // Unreadable preferences are answered as an error, unlike a search that finds nothing, which
  // succeeds with an empty optional.
  if (!preferences) return make_error(preferences.message());
  for (const std::string& entry : preferences->tutorial_project_paths) {
    const std::string_view trimmed = model::trim_white_space(entry);
    if (trimmed.empty()) continue;
    std::error_code error;
    // The overload with an error code does not throw for a path that cannot be examined; such an
    // entry is passed over and the next one is tried.
    const fs::file_status status = fs::status(fs::path(trimmed), error);
    if (!error && fs::exists(status)) return std::optional<std::string>(std::string(trimmed));
  }
  return std::optional<std::string>();
}

std::string suggest_tutorial_project_name(const CommandContext&, std::string parent) {
  return workspace::suggest_tutorial_folder_name(fs::path(parent));
}

Result<records::SearchIndexStatus> search_index_status(const CommandContext& context) {
  return on_workspace(context, [&](auto& w) { return workspace::search_index_status(w, context.window_label); });
}

Result<std::vector<records::UnreadProjectFile>> list_unread_files(const CommandContext& context) {
  auto workspace = workspace_of(context);
  if (!workspace) return workspace.error();
  std::vector<records::UnreadProjectFile> files;
  auto root = (*workspace)->project_root_for_window(context.window_label);
  // No project in the window is an ordinary case and gives an empty list, while a missing
  // workspace is an error.
  if (!root) return files;
  for (const platform::UnreadFile& file : platform::unread_files_within(*root)) {
    // The file's kind indexes the budget table, so the enum and the table must keep the same
    // order.
    const std::string_view kind = model::kReadBudgets[static_cast<std::size_t>(file.kind)].name;
    // The root is normalised because the comparison is purely textual. For the file
    // "/p/novel/cards/a.md", the root "/p/./novel" becomes "/p/novel" and gives "cards/a.md"; left
    // as it was, it would give "../novel/cards/a.md". The generic form uses forward slashes on
    // every platform.
    files.push_back({file.path.lexically_relative(root->lexically_normal()).generic_string(), std::string(kind), file.reason});
  }
  return files;
}

Result<json::Value> get_board_sessions(const CommandContext& context) {
  return on_workspace(context, [&](auto& w) { return workspace::get_board_sessions(w, context.window_label); });
}

Status set_board_sessions(const CommandContext& context, json::Value sessions) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::set_board_sessions(w, context.window_label, sessions); });
}

// Takes an object of changes where `set_board_sessions` takes a whole value, and answers a JSON
// value instead of a bare status.
Result<json::Value> update_board_sessions(const CommandContext& context, json::Object changes,
                                          std::optional<std::string> within) {
  return on_workspace(context, [&](auto& w) {
    return workspace::update_board_sessions(w, context.window_label, changes, within);
  });
}

Result<JsonText> app_info(const CommandContext& context) {
  auto identity = require_service(context, context.services.identity, "identity");
  if (!identity) return identity.error();
  // The writer already yields compact JSON, so it is wrapped as `JsonText` rather than built as a
  // value first.
  return JsonText{records::write_app_info_compact((*identity)->app_identity())};
}

}  // namespace norvi::ipc
