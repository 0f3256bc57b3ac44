// The workspace's operations on the session document.

#include "workspace/ui_session.hpp"

#include <optional>
#include <utility>

#include "workspace/side_files.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

// A document still waiting to be written is newer than the file, so it is asked for first, and the
// file is read when none is waiting.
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

// An empty status says that the document was handed over, not that it has reached the disk. The
// one error answered here is that of finding the window's folder.
WorkspaceStatus set_board_sessions(Workspace& workspace, std::string_view window, const json::Value& document) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  // Written behind the call: the window's next read answers this document already.
  workspace.session_writes().hand_over(*root, ui_session_text(document));
  return {};
}

namespace {

// Replaces whole members and does not merge deeper: {"a":{"x":1}} with {"a":{"y":2}} laid over it
// becomes {"a":{"y":2}}, and x is gone.
void lay_over(json::Object& target, const json::Object& changes) {
  for (const auto& member : changes) target.set(member.first, member.second);
}

}  // namespace

WorkspaceResult<json::Value> update_board_sessions(Workspace& workspace, std::string_view window,
                                                   const json::Object& changes,
                                                   const std::optional<std::string>& within) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  // Carries a failed read out of the callback, whose own answer has room for a text or nothing but
  // not for an error.
  std::optional<store::ProjectStoreError> unread;
  json::Value document;
  // The reading and the changing both happen inside this callback. Moving either outside would let
  // another window's write slip in between and be overwritten.
  workspace.session_writes().hand_over_changed(*root, [&](const std::optional<std::string>& waiting) {
    if (waiting) {
      document = ui_session_of_text(*waiting);
    } else {
      store::StoreResult<json::Value> read = read_ui_session(*root);
      if (!read) {
        unread = read.error();
        // With no document to change there is no text to give; the caller gets the error kept in
        // `unread`.
        return std::optional<std::string>();
      }
      document = std::move(read).value();
    }
    json::Object& held = document.as_object();
    if (within) {
      const json::Value* inner = held.find(*within);
      // Works on a copy of the inner object and sets it back whole. With `within` "b",
      // {"b":{"x":1}} and the change {"y":2} give {"b":{"x":1,"y":2}}; if "b" held a number, the
      // result is {"b":{"y":2}}.
      json::Object member = inner != nullptr && inner->is_object() ? inner->as_object() : json::Object{};
      lay_over(member, changes);
      held.set(*within, json::Value(std::move(member)));
    } else {
      lay_over(held, changes);
    }
    return std::optional<std::string>(ui_session_text(document));
  });
  if (unread) return std::move(*unread);
  return document;
}

// Runs behind the calls, when no caller is left to answer, so a failure goes to the log. `log` may
// be null.
void write_session_document(const fs::path& root, const std::string& text, platform::DiagnosticLog* log) {
  if (store::StoreStatus written = write_ui_session_text(root, text, log); !written && log != nullptr) {
    (void)log->append_log_line("ui-session write failed: " + written.error().text());
  }
}

void wait_for_session_writes(Workspace& workspace) { workspace.session_writes().wait_until_written(); }

}  // namespace norvi::workspace
