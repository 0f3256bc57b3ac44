#pragma once

// The Gemini family: generateContent and its streamed form. Its stream reading is declared in
// ai/chat/sse_stream.hpp.

#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::string_view kGeminiCredentialMissing = "A Gemini credential is missing. Go to Settings → AI.";

// "systemInstruction": the system text as its one part.
json::Value gemini_system_instruction(std::string text);

// The "contents": the history, the last user turn carrying the screen context. Members of the
// wrong kind count as absent and unusable history items are skipped.
std::vector<json::Value> gemini_contents(std::string_view message, const json::Value& context);

// The "tools": the one element {"functionDeclarations": [...]}, each declaration the definition
// without "parameters" when they declare no properties (the service refuses an empty
// "properties").
json::Array gemini_function_declarations(const json::Array& definitions);

// functionResponse.response must be an object: an object result as it is, any other value as
// {"result": value}.
json::Value gemini_function_response(json::Value result);

}  // namespace norvi::ai
