#pragma once

// What the command functions share: the workspace of the services, the events that tell the
// other windows of a change, and the answer of a workspace operation (its error as its text).

#include <optional>
#include <string_view>
#include <utility>

#include "core/base/result.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ipc {

// The project shown in some window changed: read the workspace state again.
inline constexpr std::string_view kWorkspaceRefresh = "workspace-refresh";
// The application preferences changed: read them again.
inline constexpr std::string_view kAppPreferencesChanged = "app-preferences-changed";
// A file of a project could not be read, or one that could not reads again: the project windows
// ask list_unread_files again.
inline constexpr std::string_view kProjectFilesUnread = "project-files-unread";

// Sends the event without data (payload null) once to every open window but the one left out;
// with none left out, to every window. Delivery failures are the host's and are dropped.
void emit_to_other_windows(const CommandContext& context, std::string_view event,
                           std::optional<std::string_view> except);

// The workspace of the services, or the state-not-managed failure.
inline Result<workspace::Workspace*> workspace_of(const CommandContext& context) {
  return require_service(context, context.services.workspace, "workspace");
}

// Runs `operation(workspace)` (a workspace result) and answers its value, or its failure as
// the workspace error text.
template <class Operation>
auto on_workspace(const CommandContext& context, Operation&& operation)
    -> decltype(std::forward<Operation>(operation)(std::declval<workspace::Workspace&>()).to_result()) {
  auto workspace = workspace_of(context);
  if (!workspace) return workspace.error();
  return std::forward<Operation>(operation)(**workspace).to_result();
}

// After a successful change: tells every window but the caller to read its state again.
template <class T>
Result<T> refreshing_others(const CommandContext& context, Result<T> result) {
  if (result) emit_to_other_windows(context, kWorkspaceRefresh, context.window_label);
  return result;
}

// The body of a command that hands the calling window's label and its arguments, unchanged,
// to one workspace operation `Operation(workspace, window, arguments...)`.
template <auto Operation, class... Args>
auto workspace_body(const CommandContext& context, Args... args)
    -> decltype(Operation(std::declval<workspace::Workspace&>(), context.window_label, args...).to_result()) {
  return on_workspace(context, [&](workspace::Workspace& w) { return Operation(w, context.window_label, args...); });
}

// The command function of such a body: the window injected, the arguments read as `Params`.
template <auto Operation, class... Params>
constexpr CommandHandler workspace_command = &command<&workspace_body<Operation, typename Params::type...>,
                                                      kWindow, Params...>;

}  // namespace norvi::ipc
