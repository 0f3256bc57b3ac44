// The workspace's operations on the session document.

#include "workspace/ui_session.hpp"

#include <optional>
#include <utility>

#include "workspace/side_files.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

WorkspaceResult<json::Value> get_board_sessions(Workspace& workspace, std::string_view window) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  if (std::optional<std::string> waiting = workspace.session_writes().waiting(*root)) {
    return ui_session_of_text(*waiting);
  }
  store::StoreResult<json::Value> document = read_ui_session(*root);
  if (!document) return document.error();
  return std::move(document).value();
}

WorkspaceStatus set_board_sessions(Workspace& workspace, std::string_view window, const json::Value& document) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  // Written behind the call: the window's next read answers this document already.
  workspace.session_writes().hand_over(*root, ui_session_text(document));
  return {};
}

void write_session_document(const fs::path& root, const std::string& text, platform::DiagnosticLog* log) {
  if (store::StoreStatus written = write_ui_session_text(root, text, log); !written && log != nullptr) {
    (void)log->append_log_line("ui-session write failed: " + written.error().text());
  }
}

void wait_for_session_writes(Workspace& workspace) { workspace.session_writes().wait_until_written(); }

}  // namespace norvi::workspace
