/*
 * Takes apart the input records of three conversation commands and runs the matching ai operation
 * through on_workspace, with the calling window's label in front of the arguments. No field is
 * checked or changed here, and the result of on_workspace is returned as it comes.
 */
#include "ipc/conversation_commands.hpp"

#include <utility>

namespace norvi::ipc {

Result<records::StoredConversation> create_conversation(const CommandContext& context,
                                                        std::optional<records::CreateConversationInput> input) {
  // A call without an input goes on as if it had sent a default-constructed record, so title and
  // type reach the operation with that record's defaults.
  records::CreateConversationInput given = input.value_or(records::CreateConversationInput{});
  return on_workspace(context, [&](workspace::Workspace& w) {
    return ai::create_conversation(w, context.window_label, given.title, given.type);
  });
}

Result<records::StoredConversation> append_conversation_message(const CommandContext& context,
                                                                std::string conversation_id,
                                                                records::AppendMessageInput message) {
  // The lambda borrows the parameters by reference; on_workspace has finished with them once it
  // returns its result.
  return on_workspace(context, [&](workspace::Workspace& w) {
    return ai::append_conversation_message(w, context.window_label, conversation_id, message.role,
                                                  message.content);
  });
}

Result<records::StoredConversation> update_conversation_model_context(
    const CommandContext& context, std::string conversation_id, records::UpdateConversationModelContextInput input) {
  return on_workspace(context, [&](workspace::Workspace& w) {
    return ai::update_conversation_model_context(w, context.window_label, conversation_id,
                                                        input.model_context_summary,
                                                        input.model_context_summary_through_item_id);
  });
}

}  // namespace norvi::ipc
