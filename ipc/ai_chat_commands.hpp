#pragma once

// The assistant's chat runs: `start_ai_chat` starts one in the calling window and answers its
// run id at once, its progress arriving as "ai-chat" events; `cancel_ai_chat` stops one.

#include <string>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// Records "ai_job_started" {"job_kind": "chat", "provider"} on every call, then starts the run.
// Refused while the window's earlier run is still going.
Result<std::string> start_ai_chat(const CommandContext& context, std::string conversation_id,
                                  std::string provider_id, std::string message, json::Value chat_context);
// An unknown, finished or cancelled run is no error.
Status cancel_ai_chat(const CommandContext& context, std::string run_id);

constexpr CommandHandler start_ai_chat_command =
    &command<start_ai_chat, kWindow, Arg<"conversationId", std::string>, Arg<"providerId", std::string>,
             Arg<"message", std::string>, Arg<"context", json::Value>>;
constexpr CommandHandler cancel_ai_chat_command = &command<cancel_ai_chat, kNone, Arg<"runId", std::string>>;

}  // namespace norvi::ipc
