#pragma once

// The conversation part of the request bodies of the three provider families, built from the
// system text, the author's new message and the chat context. None of them can fail: members of
// the wrong kind count as absent and unusable history items are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai {

// The chat-completions address of an OpenAI-family entry; Azure's names its API version.
std::string openai_chat_url(const records::AiProviderConfig& entry);

// Gemini's "systemInstruction": the system text as its one part.
json::Value gemini_system_instruction(std::string text);

// The "messages" of the OpenAI family: the system text, the memory and conversation summaries,
// the screen context, the history (tool results only after the call that announced them) and
// the new user message.
std::vector<json::Value> openai_messages(std::string_view system_text, std::string_view message,
                                         const json::Value& context);
// The "messages" of Anthropic's Messages interface.
std::vector<json::Value> anthropic_messages(std::string_view message, const json::Value& context);
// The "contents" of Gemini, the last user turn carrying the screen context.
std::vector<json::Value> gemini_contents(std::string_view message, const json::Value& context);

// The "tools" of each family, from tool definitions ({"name", "description", "parameters"}),
// in their order.
// OpenAI-style services: {"type": "function", "function": definition}.
json::Array openai_tool_definition(const json::Array& definitions);
// Anthropic: {"name", "description", "input_schema"}.
json::Array anthropic_tool_definition(const json::Array& definitions);
// Gemini: the one element {"functionDeclarations": [...]}, each declaration the definition
// without "parameters" when they declare no properties (the service refuses an empty
// "properties").
json::Array gemini_function_declarations(const json::Array& definitions);

// Gemini's functionResponse.response must be an object: an object result as it is, any other
// value as {"result": value}.
json::Value gemini_function_response(json::Value result);

}  // namespace norvi::ai
