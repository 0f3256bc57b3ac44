/*
 * Binds the names of a call's arguments to typed parameters at compile time, so that each command
 * becomes a plain CommandHandler pointer. An operation that can take the arguments as they arrive
 * is wrapped directly by workspace_command; one that needs the fields of a record goes through
 * command and a body declared here. The quoted names are part of what the page sends: the compiler
 * checks the types against the function but cannot notice a name that no longer matches the
 * caller.
 */
#pragma once

// The stored-conversation commands and the two project-memory commands of the chat panel. Each
// hands the calling window's label and its arguments to one workspace operation and answers the
// result or the workspace error text; none emits an event or records a usage event.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/conversation.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "ai/tools/conversation_ops.hpp"

namespace norvi::ipc {

// The bodies that take an input record apart before the hand-over.
Result<records::StoredConversation> create_conversation(const CommandContext& context,
                                                        std::optional<records::CreateConversationInput> input);
Result<records::StoredConversation> append_conversation_message(const CommandContext& context,
                                                                std::string conversation_id,
                                                                records::AppendMessageInput message);
Result<records::StoredConversation> update_conversation_model_context(
    const CommandContext& context, std::string conversation_id, records::UpdateConversationModelContextInput input);

// With no Arg after the operation, the command takes nothing from the call's arguments.
constexpr CommandHandler list_conversations_command = workspace_command<&ai::list_conversations>;
constexpr CommandHandler get_conversation_command =
    workspace_command<&ai::get_conversation, Arg<"id", std::string>>;
// The input is an OptArg to match the std::optional parameter of the body, which replaces a
// missing one with a default record.
constexpr CommandHandler create_conversation_command =
    &command<create_conversation, kWindow, OptArg<"input", records::CreateConversationInput>>;
constexpr CommandHandler ensure_timeline_conversation_command =
    workspace_command<&ai::ensure_timeline_conversation, Arg<"boardId", std::string>,
                      Arg<"issues", std::vector<model::TimelineIssue>>>;
// The Args stand in the order of the body's parameters after the context: first the id, then the
// message. Two parameters of the same type could be swapped without a compile error.
constexpr CommandHandler append_conversation_message_command =
    &command<append_conversation_message, kWindow, Arg<"conversationId", std::string>,
             Arg<"message", records::AppendMessageInput>>;
// Unlike the input of create_conversation, this one is required, since the body has no default to
// put in its place.
constexpr CommandHandler update_conversation_model_context_command =
    &command<update_conversation_model_context, kWindow, Arg<"conversationId", std::string>,
             Arg<"input", records::UpdateConversationModelContextInput>>;
constexpr CommandHandler append_conversation_tool_call_command =
    workspace_command<&ai::append_conversation_tool_call, Arg<"conversationId", std::string>,
                      Arg<"input", records::AppendToolCallInput>>;
constexpr CommandHandler update_conversation_tool_call_command =
    workspace_command<&ai::update_conversation_tool_call, Arg<"conversationId", std::string>,
                      Arg<"input", records::UpdateToolCallInput>>;
// Here and in the get and delete commands the conversation is named `id` in the call, while the
// append and update commands name it `conversationId`.
constexpr CommandHandler rename_conversation_command =
    workspace_command<&ai::rename_conversation, Arg<"id", std::string>, Arg<"title", std::string>>;
constexpr CommandHandler delete_conversation_command =
    workspace_command<&ai::delete_conversation, Arg<"id", std::string>>;

constexpr CommandHandler get_project_memory_summary_command =
    workspace_command<&ai::get_project_memory_summary>;
constexpr CommandHandler run_project_memory_pass_command = workspace_command<&ai::run_project_memory_pass>;

}  // namespace norvi::ipc
