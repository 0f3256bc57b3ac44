/*
 * Maps a provider entry to the family object that speaks for it, and supplies the JSON helpers
 * that family code such as the Anthropic one builds on. The string and array readers treat a
 * missing member and one of the wrong kind alike, so provider data can be walked without a check
 * at each level. Several helpers return pointers or references into the value they were given,
 * which must outlive the result. Others build messages and headers or give the final verdict on a
 * whole answer.
 */
#include "ai/chat/families/family.hpp"

#include "ai/chat/families/family_json.hpp"

namespace norvi::ai {

const ProviderFamily& provider_family(AiFamily family) {
  switch (family) {
    case AiFamily::open_ai:
      return open_ai_family();
    case AiFamily::anthropic:
      return anthropic_family();
    case AiFamily::gemini:
      return gemini_family();
  }
  // Reached only for a value outside the three enumerators; it keeps the function from ending
  // without a return.
  return open_ai_family();
}

const ProviderFamily& family_of(const AiProviderConfig& entry) { return provider_family(kind_row(entry.kind).family); }

namespace family_json {

using json::Array;
using json::Object;
using json::Value;

namespace {
// step and first return references to this value when they find nothing, so it has to last as long
// as the program.
const Value kNull;
}  // namespace

const std::string* string_member(const Value& item, std::string_view key) {
  const Value* value = item.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::string string_or_empty(const Value& item, std::string_view key) {
  const std::string* text = string_member(item, key);
  return text != nullptr ? *text : std::string();
}

const Array* array_member(const Value& item, std::string_view key) {
  const Value* value = item.find(key);
  return value != nullptr && value->is_array() ? &value->as_array() : nullptr;
}

Value member_or_null(const Value& definition, std::string_view key) {
  const Value* value = definition.find(key);
  return value != nullptr ? *value : Value();
}

Value object(std::initializer_list<std::pair<const char*, Value>> members) {
  Object out;
  for (const auto& [key, value] : members) out.set(key, value);
  return out;
}

Value text_message(std::string_view role, std::string_view content) {
  return object({{"role", Value(role)}, {"content", Value(content)}});
}

// Missing arguments and text that does not parse both become an empty object, so one damaged call
// in the history does not stop the request.
Value parsed_arguments(const Value& call) {
  const std::string* text = string_member(call, "arguments");
  if (text == nullptr) return Object{};
  Result<Value> parsed = json::parse_json_value(*text);
  return parsed ? std::move(parsed).value() : Value(Object{});
}

// The model's turn is pushed before the user's because results must follow the calls they answer.
// Both lists go under the same key, "content" for Anthropic.
void append_round_turns(std::vector<Value>& conversation, std::string_view model_role, std::string_view key,
                        Array calls, Array results) {
  Object model;
  model.set("role", std::string(model_role));
  model.set(std::string(key), std::move(calls));
  Object user;
  user.set("role", "user");
  user.set(std::string(key), std::move(results));
  conversation.push_back(std::move(model));
  conversation.push_back(std::move(user));
}

// Never fails, so calls can be nested: if "delta" is missing, step(step(event, "delta"),
// "stop_reason") looks inside the shared null value and returns it again.
const Value& step(const Value& value, std::string_view key) {
  const Value* found = value.is_object() ? value.find(key) : nullptr;
  return found != nullptr ? *found : kNull;
}

const Value& first(const Value& value) {
  return value.is_array() && !value.as_array().empty() ? value.as_array().front() : kNull;
}

const std::string* string_at(const Value& value) { return value.is_string() ? &value.as_string() : nullptr; }

const Value* at_path(const Value& root, std::initializer_list<std::string_view> path) {
  const Value* here = &root;
  for (std::string_view part : path) {
    // "[0]" means the first element of an array; any other part is a member name. The path "a",
    // "[0]", "b" finds 5 in {"a":[{"b":5}]}, and gives nullptr if a is empty.
    if (part == "[0]") {
      if (!here->is_array() || here->as_array().empty()) return nullptr;
      here = &here->as_array().front();
    } else {
      here = here->find(part);
      if (here == nullptr) return nullptr;
    }
  }
  return here;
}

// A missing, negative or non-integer index counts as 0: 2 gives 2, while -1 and "2" give 0.
std::size_t index_of(const Value& value) {
  if (value.kind() == Value::Kind::unsigned_int) return static_cast<std::size_t>(value.as_unsigned());
  if (value.kind() == Value::Kind::signed_int && value.as_signed() >= 0) {
    return static_cast<std::size_t>(value.as_signed());
  }
  return 0;
}

void report_text(const ChatEventSink& sink, StreamedTurn& turn, const std::string& text) {
  add_answer_text(turn, text, sink);
}

std::string error_text(const Value& error, std::string_view fallback) {
  if (const std::string* message = string_at(step(error, "message")); message != nullptr && !message->empty()) {
    return *message;
  }
  return std::string(fallback);
}

void add_key_or_bearer(platform::HttpRequest& request, const records::StoredSecret& secret, std::string_view key_header) {
  // The kind of secret decides the header: a sign-in token goes out as a bearer token, and any
  // other secret goes under the family's own key header.
  if (std::holds_alternative<records::OAuthCredential>(secret)) {
    request.headers.push_back({"Authorization", "Bearer " + credential_token(secret)});
  } else {
    request.headers.push_back({std::string(key_header), credential_token(secret)});
  }
}

std::optional<std::string> credential_required(const ProviderCredential& credential, std::string_view missing) {
  if (credential) return std::nullopt;
  return std::string(missing);
}

ProviderResult<StreamedTurn> whole_turn(StreamedTurn turn) {
  // Nothing of an answer the provider cut short is used.
  if (turn.provider_failure) return ProviderFailure(FailureMessage{*turn.provider_failure});
  // Calls without text are a valid answer, since a tool round can follow. This comes after the
  // failure test, so a provider's own message wins over the general one.
  if (!turn.saw_text && turn.tool_calls.empty()) return ProviderFailure(FailureMessage{unsupported_response_error()});
  if (std::optional<std::string> past = past_reply_bounds(turn)) return ProviderFailure(FailureMessage{*past});
  return turn;
}

}  // namespace family_json

}  // namespace norvi::ai
