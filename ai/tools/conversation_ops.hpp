#pragma once

// A window's hand-over to the conversation store and the project memory: each operation finds
// the calling window's project folder (a window without a project answers "no project is open
// in this window" and nothing is touched) and calls the store with that folder and the
// arguments unchanged. No workspace lock is held during the call, nothing of the project is
// saved and no history entry is recorded.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/timeline.hpp"
#include "core/records/conversation.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

using workspace::Workspace;
using workspace::WorkspaceResult;
using workspace::WorkspaceStatus;

// ---- Conversations (".norvi/conversations")

WorkspaceResult<std::vector<records::ConversationSummary>> list_conversations(Workspace& workspace,
                                                                              std::string_view window);
// None when the project has no conversation of that id.
WorkspaceResult<std::optional<records::StoredConversation>> get_conversation(Workspace& workspace,
                                                                             std::string_view window,
                                                                             const std::string& id);
WorkspaceResult<records::StoredConversation> create_conversation(Workspace& workspace, std::string_view window,
                                                                 const std::optional<std::string>& title,
                                                                 const std::optional<std::string>& type);
WorkspaceResult<records::StoredConversation> ensure_timeline_conversation(
    Workspace& workspace, std::string_view window, const std::string& board_id,
    const std::vector<model::TimelineIssue>& issues);
WorkspaceResult<records::StoredConversation> append_conversation_message(Workspace& workspace,
                                                                         std::string_view window,
                                                                         const std::string& conversation_id,
                                                                         const std::string& role,
                                                                         const std::string& content);
WorkspaceResult<records::StoredConversation> update_conversation_model_context(
    Workspace& workspace, std::string_view window, const std::string& conversation_id, const std::string& summary,
    const std::string& through_item_id);
WorkspaceResult<records::StoredConversation> append_conversation_tool_call(
    Workspace& workspace, std::string_view window, const std::string& conversation_id,
    const records::AppendToolCallInput& input);
WorkspaceResult<records::StoredConversation> update_conversation_tool_call(
    Workspace& workspace, std::string_view window, const std::string& conversation_id,
    const records::UpdateToolCallInput& input);
// The outcome of a chat run's own call: the run's latest call of that id (ai::find_tool_call).
WorkspaceResult<records::StoredConversation> update_run_tool_call(Workspace& workspace, std::string_view window,
                                                                  const std::string& conversation_id,
                                                                  std::string_view run_id,
                                                                  const records::UpdateToolCallInput& input);
WorkspaceResult<records::StoredConversation> rename_conversation(Workspace& workspace, std::string_view window,
                                                                 const std::string& id, const std::string& title);
WorkspaceStatus delete_conversation(Workspace& workspace, std::string_view window, const std::string& id);

// ---- Project memory (".norvi/memories")

// The summary sent with chats (trimmed, at most 4000 characters).
WorkspaceResult<std::string> get_project_memory_summary(Workspace& workspace, std::string_view window);
WorkspaceResult<json::Value> search_project_memory(Workspace& workspace, std::string_view window,
                                                   const std::string& query);
WorkspaceResult<json::Value> read_project_memory(Workspace& workspace, std::string_view window,
                                                 const std::string& target);
WorkspaceResult<json::Value> remember_project_fact(Workspace& workspace, std::string_view window,
                                                   const std::string& fact);
WorkspaceResult<json::Value> forget_project_fact(Workspace& workspace, std::string_view window,
                                                 const std::string& fact);
// {"extracted", "skipped"}: the memory pass over the project's conversations.
WorkspaceResult<json::Value> run_project_memory_pass(Workspace& workspace, std::string_view window);

}  // namespace norvi::ai
