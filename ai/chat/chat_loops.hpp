#pragma once

// The chat with tools: one loop over the provider families (ai/chat/families/family.hpp). A round sends the conversation with the tool declarations, reads the streamed
// answer, and when the answer asks for tools runs them one after another through the tool step
// (waiting for the author where a change needs approval), adds the calls and their results to
// the conversation and asks again; the first answer without tool calls ends the chat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat/chat_events.hpp"
#include "ai/chat/sse_stream.hpp"
#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "ai/tools/dispatch.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::size_t kMaxToolRounds = 25;
inline constexpr std::string_view kPausedText =
    "I paused after too many project steps in one reply. Send another message if you want me to continue.";

// On whose behalf the tools act.
struct ChatRunScope {
  std::string window_label;
  std::string run_id;
  json::Value context;
};

// What one chat keeps between its attempts: the conversation as far as the tool rounds took it
// and the number of rounds. A second attempt (after a refused sign-in token was renewed) goes on
// from the request that was refused, so the tools the first attempt ran are not run again.
struct ChatLoopMemory {
  bool started = false;
  std::vector<json::Value> conversation;
  std::uint32_t rounds = 0;
};

struct ChatLoopInput {
  const json::Value& context;
  const platform::HttpClient& client;
  const AiProviderConfig& provider;
  std::string_view system_text;
  std::string_view message;
  ChatEventSink sink;
  ChatRunScope scope;
  AiToolState& tool_state;
  const ProviderCredential& credential;
  ChatLoopMemory& memory;
};

// None on success.
using ChatLoopOutcome = std::optional<ProviderFailure>;

// The loop of the provider's family; the family's message when it needs a credential it lacks.
ChatLoopOutcome run_chat_with_tools(const ChatLoopInput& input);

// One tool call: its result for the model, or none when the wait for the author's decision
// ended without one (the run was stopped).
std::optional<json::Value> run_tool_step(std::string_view call_id, std::string_view tool_name, json::Value arguments,
                                         const AiProviderConfig& provider, const ChatRunScope& scope,
                                         AiToolState& tool_state, const ChatEventSink& sink);

// The arguments a call was sent with: the JSON value its text holds, read as every model answer
// is (read_model_json; no text or null: no arguments, {}), or, when the text is no JSON, the text
// itself, which the dispatcher refuses as it refuses any arguments that are no object.
json::Value tool_call_arguments(const std::string& text);

// Removes the entries whose name is empty, keeping the order of the others.
void drop_unnamed_tool_uses(std::vector<StreamedToolCall>& calls);

std::string tool_error_summary(std::string_view message);
json::Value tool_error_with_hint(std::string_view message);

}  // namespace norvi::ai
