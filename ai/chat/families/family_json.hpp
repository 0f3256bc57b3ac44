#pragma once

// What the family files share to read and write their JSON: members that count as absent when
// they are of the wrong kind, small object builders, and the pieces of a streamed answer's
// reading (the turn's text, its calls by index, the provider's own error).

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/chat/chat_events.hpp"
#include "ai/chat/sse_stream.hpp"
#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "core/json/value.hpp"

namespace norvi::ai::family_json {

// The string under the key, or null when it is absent or of another kind.
const std::string* string_member(const json::Value& item, std::string_view key);
std::string string_or_empty(const json::Value& item, std::string_view key);
const json::Array* array_member(const json::Value& item, std::string_view key);
// The member, or null when it is absent.
json::Value member_or_null(const json::Value& definition, std::string_view key);

json::Value object(std::initializer_list<std::pair<const char*, json::Value>> members);
json::Value text_message(std::string_view role, std::string_view content);
// The arguments of a history tool call as a JSON value: the text read as JSON, else {}.
json::Value parsed_arguments(const json::Value& call);

// Appends a tool round's two turns: the model's text and calls under its role, then the user's
// turn carrying their results, both under the family's key ("content" or "parts").
void append_round_turns(std::vector<json::Value>& conversation, std::string_view model_role, std::string_view key,
                        json::Array calls, json::Array results);

// A member of an object, the first element of a non-empty array; null for anything else.
const json::Value& step(const json::Value& value, std::string_view key);
const json::Value& first(const json::Value& value);
const std::string* string_at(const json::Value& value);
// The value at a path of keys, "[0]" naming a first element; null when a step finds nothing.
const json::Value* at_path(const json::Value& root, std::initializer_list<std::string_view> path);
// A non-negative integer written without fraction or exponent; else 0.
std::size_t index_of(const json::Value& value);

// The piece of answer text goes into the turn and to the run's window.
void report_text(const ChatEventSink& sink, StreamedTurn& turn, const std::string& text);
// The provider's message of an error object ({"message": ...}), else the fallback.
std::string error_text(const json::Value& error, std::string_view fallback);

// "Authorization: Bearer <token>" for a sign-in credential, else the key under the family's
// header.
void add_key_or_bearer(platform::HttpRequest& request, const records::StoredSecret& secret, std::string_view key_header);

// None when there is a credential, else the family's message for its absence.
std::optional<std::string> credential_required(const ProviderCredential& credential, std::string_view missing);
// A whole answer's turn, or the unsupported-response failure when it holds no text and no call,
// or the words of a streamed answer's bounds that it passes (past_reply_bounds).
ProviderResult<StreamedTurn> whole_turn(StreamedTurn turn);

inline constexpr std::string_view kProviderError = "The AI provider reported an error and sent no answer.";

}  // namespace norvi::ai::family_json
