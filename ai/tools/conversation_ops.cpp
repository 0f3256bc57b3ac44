/*
 * Serves a window's requests for conversations and project memory by passing them to store
 * functions that take a folder path instead of a window. Each operation goes through one of two
 * templates, which look up the folder, run a lambda with it and turn a store failure into a
 * WorkspaceError. Nothing is kept between calls, so the folder is looked up afresh each time. The
 * lambdas may capture by reference because they run before the operation returns.
 */
#include "ai/tools/conversation_ops.hpp"

#include <utility>

#include "ai/conversations/conversation_store.hpp"
#include "ai/conversations/timeline_report.hpp"
#include "ai/memory/memory_facts.hpp"
#include "ai/memory/memory_pass.hpp"
#include "ai/memory/memory_search.hpp"
#include "ai/memory/memory_store.hpp"

namespace norvi::ai {

using workspace::WorkspaceError;

namespace fs = std::filesystem;

namespace {

// Runs `call(root)` (a store result) on the window's project folder.
template <class Call>
auto on_project_root(Workspace& workspace, std::string_view window, Call&& call)
    -> WorkspaceResult<std::remove_cvref_t<decltype(std::declval<decltype(call(fs::path()))>().value())>> {
  // The lambda's result type decides the return type: a store result holding std::string makes
  // this a WorkspaceResult<std::string>. A lookup error is passed on as it is, while a store
  // failure below is reduced to its message text.
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  auto outcome = call(*root);
  if (!outcome) return WorkspaceError::message(outcome.message());
  // The outcome is a local that ends here, so its value is taken as an rvalue; a conversation with
  // many messages need not be copied from an lvalue.
  return std::move(outcome).value();
}

// The counterpart of on_project_root for a store call that answers a Status and has no value to
// hand on. Success becomes a default-made WorkspaceStatus.
template <class Call>
WorkspaceStatus on_project_root_status(Workspace& workspace, std::string_view window, Call&& call) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  Status outcome = call(*root);
  if (!outcome) return WorkspaceError::message(outcome.message());
  return {};
}

}  // namespace

WorkspaceResult<std::vector<records::ConversationSummary>> list_conversations(Workspace& workspace,
                                                                              std::string_view window) {
  return on_project_root(workspace, window,
                         [&](const fs::path& root) { return ai::list_stored_conversations(root, workspace.diagnostics()); });
}

WorkspaceResult<std::optional<records::StoredConversation>> get_conversation(Workspace& workspace,
                                                                             std::string_view window,
                                                                             const std::string& id) {
  // Callers have two layers to test: a failed result means that the folder lookup or the read
  // failed, while a successful one may still hold an empty optional.
  return on_project_root(workspace, window, [&](const fs::path& root) { return ai::read_conversation(root, id); });
}

WorkspaceResult<records::StoredConversation> create_conversation(Workspace& workspace, std::string_view window,
                                                                 const std::optional<std::string>& title,
                                                                 const std::optional<std::string>& type) {
  // Title and type stay optional down to the store, so an absent title and an empty one arrive as
  // different things. No default is filled in here.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::create_stored_conversation(root, title, type, workspace.diagnostics());
  });
}

WorkspaceResult<records::StoredConversation> ensure_timeline_conversation(
    Workspace& workspace, std::string_view window, const std::string& board_id,
    const std::vector<model::TimelineIssue>& issues) {
  // An empty issue list is passed on like any other; there is no early return for it, so the store
  // call decides what it means.
  return on_project_root(workspace, window,
                         [&](const fs::path& root) { return ai::post_timeline_issue_report(root, board_id, issues); });
}

WorkspaceResult<records::StoredConversation> append_conversation_message(Workspace& workspace,
                                                                         std::string_view window,
                                                                         const std::string& conversation_id,
                                                                         const std::string& role,
                                                                         const std::string& content) {
  // Role and content reach the store as plain strings, so any rule about their values has to be
  // kept there.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::append_message_to_conversation(root, conversation_id, role, content);
  });
}

WorkspaceResult<records::StoredConversation> update_conversation_model_context(
    Workspace& workspace, std::string_view window, const std::string& conversation_id, const std::string& summary,
    const std::string& through_item_id) {
  // The id, the summary and the item id are all strings, so the compiler does not notice a swapped
  // pair. Keep the order when changing either signature.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::set_model_context_summary(root, conversation_id, summary, through_item_id);
  });
}

WorkspaceResult<records::StoredConversation> append_conversation_tool_call(
    Workspace& workspace, std::string_view window, const std::string& conversation_id,
    const records::AppendToolCallInput& input) {
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::append_tool_call_to_conversation(root, conversation_id, input);
  });
}

WorkspaceResult<records::StoredConversation> update_conversation_tool_call(
    Workspace& workspace, std::string_view window, const std::string& conversation_id,
    const records::UpdateToolCallInput& input) {
  // Passes no run id, unlike update_run_tool_call, which calls the same store function with one
  // more argument.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::update_tool_call_in_conversation(root, conversation_id, input);
  });
}

WorkspaceResult<records::StoredConversation> update_run_tool_call(Workspace& workspace, std::string_view window,
                                                                  const std::string& conversation_id,
                                                                  std::string_view run_id,
                                                                  const records::UpdateToolCallInput& input) {
  // The extra last argument ties the update to one run. If two runs of a conversation both hold a
  // call with the id "c1", the run id tells which of them is meant.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::update_tool_call_in_conversation(root, conversation_id, input, run_id);
  });
}

WorkspaceResult<records::StoredConversation> rename_conversation(Workspace& workspace, std::string_view window,
                                                                 const std::string& id, const std::string& title) {
  return on_project_root(workspace, window,
                         [&](const fs::path& root) { return ai::rename_stored_conversation(root, id, title); });
}

WorkspaceStatus delete_conversation(Workspace& workspace, std::string_view window, const std::string& id) {
  return on_project_root_status(workspace, window, [&](const fs::path& root) {
    return ai::delete_stored_conversation(root, id, workspace.diagnostics());
  });
}

WorkspaceResult<std::string> get_project_memory_summary(Workspace& workspace, std::string_view window) {
  return on_project_root(workspace, window, [](const fs::path& root) { return ai::read_memory_summary(root); });
}

WorkspaceResult<json::Value> search_project_memory(Workspace& workspace, std::string_view window,
                                                   const std::string& query) {
  // This is no recursion: the store's search has the same name in the same namespace and is chosen
  // by its two arguments, where this function takes three.
  return on_project_root(workspace, window,
                         [&](const fs::path& root) { return ai::search_project_memory(root, query); });
}

WorkspaceResult<json::Value> read_project_memory(Workspace& workspace, std::string_view window,
                                                 const std::string& target) {
  return on_project_root(workspace, window,
                         [&](const fs::path& root) { return ai::read_project_memory_view(root, target); });
}

WorkspaceResult<json::Value> remember_project_fact(Workspace& workspace, std::string_view window,
                                                   const std::string& fact) {
  // The fact is stored as given. dispatch_ai_tool trims it and refuses an empty one beforehand;
  // another caller has to do the same if it wants that.
  return on_project_root(workspace, window, [&](const fs::path& root) { return ai::remember_fact(root, fact); });
}

WorkspaceResult<json::Value> forget_project_fact(Workspace& workspace, std::string_view window,
                                                 const std::string& fact) {
  // The fact is named by its text, not by an id, so matching it against what is remembered is left
  // to the store.
  return on_project_root(workspace, window, [&](const fs::path& root) { return ai::forget_fact(root, fact); });
}

WorkspaceResult<json::Value> run_project_memory_pass(Workspace& workspace, std::string_view window) {
  // No thread is started here: the caller gets its answer when extract_project_memory returns.
  return on_project_root(workspace, window, [&](const fs::path& root) {
    return ai::extract_project_memory(root, workspace.diagnostics());
  });
}

}  // namespace norvi::ai
