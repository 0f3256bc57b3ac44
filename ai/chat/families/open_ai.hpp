#pragma once

// The OpenAI family (OpenAI, Azure, a local server, any OpenAI-compatible service): the chat
// completions interface. Its stream reading is declared in ai/chat/sse_stream.hpp.

#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai {

// The chat-completions address of an entry; a kind with an API version names it.
std::string openai_chat_url(const records::AiProviderConfig& entry);

// The "messages": the system text, the memory and conversation summaries, the screen context,
// the history (tool results only after the call that announced them) and the new user message.
// Members of the wrong kind count as absent and unusable history items are skipped.
std::vector<json::Value> openai_messages(std::string_view system_text, std::string_view message,
                                         const json::Value& context);

// The "tools": {"type": "function", "function": definition} for each definition, in order.
json::Array openai_tool_definition(const json::Array& definitions);

}  // namespace norvi::ai
