#pragma once

// The user interface's session document of a window's project (".norvi/ui-session.json"),
// written behind the calls that hand it over by the workspace's session writer
// (Workspace::session_writes): a read after a write answers the document handed over.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "platform/diagnostic_log.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<json::Value> get_board_sessions(Workspace& workspace, std::string_view window);
// Hands the document to the session writes and answers; a failed write is logged ("ui-session
// write failed: " and the error). Reads answer the document from then on.
WorkspaceStatus set_board_sessions(Workspace& workspace, std::string_view window, const json::Value& document);
// Lays the members of `changes` over the document, in place of theirs (over its member `within`
// when one is named: an object, a missing or other one taken as empty), and hands the result to
// the session writes, with no other write of the document between its read and this one, so that
// windows changing different members at once keep each other's; answers the document now held.
WorkspaceResult<json::Value> update_board_sessions(Workspace& workspace, std::string_view window,
                                                   const json::Object& changes,
                                                   const std::optional<std::string>& within);
// Returns once every session document handed over is written.
void wait_for_session_writes(Workspace& workspace);

// The session writer's write: the text over the folder's document, a failure logged to `log`.
void write_session_document(const std::filesystem::path& root, const std::string& text, platform::DiagnosticLog* log);

}  // namespace norvi::workspace
