#pragma once

// The Anthropic family: the Messages interface. Its stream reading is declared in
// ai/chat/sse_stream.hpp.

#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::string_view kAnthropicCredentialMissing =
    "An Anthropic credential is missing. Go to Settings → AI.";

// The "messages": the history (tool results only after the call that opened them) and the new
// user message. Members of the wrong kind count as absent and unusable history items are skipped.
std::vector<json::Value> anthropic_messages(std::string_view message, const json::Value& context);

// The "tools": {"name", "description", "input_schema"} for each definition, in order.
json::Array anthropic_tool_definition(const json::Array& definitions);

}  // namespace norvi::ai
