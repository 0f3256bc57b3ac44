/*
 * Builds Gemini's request body from a chat run and reads Gemini's answers, streamed or whole, back
 * into a StreamedTurn. A run starts with gemini_contents, which turns the stored history and the
 * new message into turns; request() sends that conversation, and append_round extends it after a
 * tool round so that the next request carries the results. Both ways of reading an answer make
 * their calls through function_call_of, so the rest of the run sees the same shape whichever
 * delivery was used. The family object keeps no state: progress lives in the turn and the
 * conversation passed in.
 */
#include "ai/chat/families/gemini.hpp"

#include <map>

#include "ai/chat/families/family.hpp"
#include "ai/chat/families/family_json.hpp"
#include "ai/providers/system_texts.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"

namespace norvi::ai {

using json::Array;
using json::Object;
using json::Value;
using namespace family_json;

namespace {

// A turn's "parts" is an array even for a single part, so the part is wrapped here.
Value gemini_entry(std::string_view role, Value part) {
  Array parts;
  parts.push_back(std::move(part));
  return object({{"role", Value(role)}, {"parts", Value(std::move(parts))}});
}

// Absent, of another kind and empty all count as no properties: {"type": "object", "properties":
// {}} gives false, and gemini_function_declarations then leaves "parameters" out.
bool declares_properties(const Value& parameters) {
  const Value* properties = parameters.is_object() ? parameters.find("properties") : nullptr;
  return properties != nullptr && properties->is_object() && !properties->as_object().empty();
}

// A function call of an answer's part as a call of the turn, under an id of its own (Gemini's
// calls carry none).
StreamedToolCall function_call_of(const std::string& name, const Value& function_call) {
  // The id is for this side only: append_round sends back the function's name and never the id.
  return {"tool-" + model::new_record_id(), name, json::to_compact_text(step(function_call, "args"))};
}

}  // namespace

std::vector<Value> gemini_contents(std::string_view message, const Value& context) {
  std::vector<Value> contents;
  if (const Array* history = context_history(context)) {
    // A functionResponse names its function, while a stored tool result may hold just the call's
    // id. This map carries the name from a call to the results after it, so it depends on the
    // history being read in order.
    std::map<std::string, std::string> names_by_call;
    for (const Value& item : *history) {
      if (!item.is_object()) continue;
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        const std::string content = string_or_empty(item, "content");
        std::string name;
        if (const std::string* given = string_member(item, "name")) {
          name = *given;
        } else if (auto found = names_by_call.find(id); found != names_by_call.end()) {
          name = found->second;
        }
        // Without a name there is no function to answer for, so the result is left out.
        if (name.empty()) continue;
        // A call's name is lent to one result. With call "a" to "find", the first unnamed result
        // for "a" goes out as "find"; a second one finds nothing here and is skipped.
        names_by_call.erase(id);
        // Content that reads as JSON is sent as that value, anything else as a string: {"n":1}
        // stays as it is, 42 becomes {"result": 42}, and the word done becomes {"result": "done"}.
        Result<Value> parsed = json::parse_json_value(content);
        Value response = gemini_function_response(parsed ? std::move(parsed).value() : Value(content));
        contents.push_back(gemini_entry(
            "user", object({{"functionResponse", object({{"name", Value(name)}, {"response", std::move(response)}})}})));
        continue;
      }
      // An item with a "toolCalls" array is read for its calls alone; the branch ends in continue,
      // so its "content" is not looked at.
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array parts;
        for (const Value& call : *calls) {
          const std::string* name = string_member(call, "name");
          if (name == nullptr || name->empty()) continue;
          const std::string id = string_or_empty(call, "id");
          // A call without an id is still sent, but a later result can then be named only by its
          // own "name".
          if (!id.empty()) names_by_call[id] = *name;
          parts.push_back(
              object({{"functionCall", object({{"name", Value(*name)}, {"args", parsed_arguments(call)}})}}));
        }
        // When no call was usable the turn is dropped, rather than sent with empty "parts".
        if (!parts.empty()) contents.push_back(object({{"role", Value("model")}, {"parts", Value(std::move(parts))}}));
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      // Gemini calls the assistant "model". Other roles, a missing one included, go as "user".
      contents.push_back(gemini_entry(role == "assistant" ? "model" : "user", object({{"text", Value(*content)}})));
    }
  }
  // The screen context shares the last turn with the message, ahead of it, so the user's own words
  // come last.
  std::string last = std::string(kScreenContextLead) + screen_context_text(context) + "\n\n" + std::string(message);
  contents.push_back(gemini_entry("user", object({{"text", Value(std::move(last))}})));
  return contents;
}

json::Array gemini_function_declarations(const json::Array& definitions) {
  Array declared;
  declared.reserve(definitions.size());
  for (const Value& definition : definitions) {
    if (!definition.is_object()) continue;
    Object declaration;
    for (const auto& [key, value] : definition.as_object()) {
      if (key == "parameters" && !declares_properties(value)) continue;
      declaration.set(key, value);
    }
    declared.push_back(std::move(declaration));
  }
  // The declarations share one tool element. Empty definitions would still give that element, with
  // an empty list in it, which is why request() leaves "tools" out in that case.
  return json::Array{object({{"functionDeclarations", Value(std::move(declared))}})};
}

json::Value gemini_function_response(json::Value result) {
  if (result.is_object()) return result;
  return object({{"result", std::move(result)}});
}

json::Value gemini_system_instruction(std::string text) {
  json::Object part;
  part.set("text", std::move(text));
  json::Array parts;
  parts.push_back(std::move(part));
  json::Object instruction;
  instruction.set("parts", std::move(parts));
  return instruction;
}

void handle_gemini_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  read_sse_block(block, turn, sink, parse_gemini_stream_chunk);
}

void parse_gemini_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  const std::optional<Value> parsed = read_event_json(payload, turn);
  if (!parsed) return;
  const Value& chunk = *parsed;
  // step and first yield null for whatever is missing, so a chunk without candidates passes
  // through the reads below and adds nothing.
  const Value& candidate = first(step(chunk, "candidates"));
  // A finish reason of any wording ends the turn; whether it is also a failure is decided further
  // down, after the chunk's text and calls have been taken.
  if (string_at(step(candidate, "finishReason")) != nullptr) turn.ended = true;
  const Value& parts = step(step(candidate, "content"), "parts");
  if (parts.is_array()) {
    for (const Value& part : parts.as_array()) {
      if (const std::string* text = string_at(step(part, "text"))) report_text(sink, turn, *text);
      const Value& function_call = step(part, "functionCall");
      if (const std::string* name = string_at(step(function_call, "name"))) {
        // Gemini sends a call complete in one part, so it is appended at once, with no joining by
        // index as the OpenAI family needs.
        turn.tool_calls.push_back(function_call_of(*name, function_call));
      }
    }
  }
  // A failure already noted is kept; later chunks do not replace it.
  if (turn.provider_failure) return;
  if (const Value& error = step(chunk, "error"); error.is_object()) {
    turn.provider_failure = error_text(error, kProviderError);
  } else if (const std::string* blocked = string_at(step(step(chunk, "promptFeedback"), "blockReason"))) {
    turn.provider_failure = "The AI provider blocked this request (" + *blocked + ").";
  } else if (const std::string* reason = string_at(step(candidate, "finishReason"));
             reason != nullptr && *reason == "MAX_TOKENS") {
    stopped_at_length_limit(turn);
  } else if (reason != nullptr && *reason != "STOP" && *reason != "FINISH_REASON_UNSPECIFIED") {
    // The variable from the branch above is still in scope here. STOP and
    // FINISH_REASON_UNSPECIFIED are no failure; SAFETY, for one, gives "The AI provider blocked
    // this answer (SAFETY)."
    turn.provider_failure = "The AI provider blocked this answer (" + *reason + ").";
  }
}

namespace {

class GeminiFamily final : public ProviderFamily {
 public:
  std::optional<std::string> missing_credential(const ProviderCredential& credential) const override {
    return credential_required(credential, kGeminiCredentialMissing);
  }
  std::vector<Value> first_conversation(const FamilyRequest& request) const override {
    return gemini_contents(request.message, request.context);
  }
  Array tool_declarations(const Array& definitions) const override { return gemini_function_declarations(definitions); }
  // Call it only once missing_credential has returned none: the credential is dereferenced here
  // without a test.
  platform::HttpRequest request(const FamilyRequest& request, const std::vector<Value>& conversation, const Array& definitions,
                      Delivery delivery) const override {
    // With alt=sse the service streams server-sent events, the form handle_gemini_sse_event reads;
    // without it the stream would be one JSON array.
    const std::string method = delivery == Delivery::streamed ? ":streamGenerateContent?alt=sse" : ":generateContent";
    const std::string address = request.provider.endpoint + "/models/" + platform::percent_encode(request.provider.model) + method;
    Object body;
    body.set("systemInstruction", gemini_system_instruction(gemini_system_text(request.system_text, request.context)));
    if (!definitions.empty()) body.set("tools", tool_declarations(definitions));
    // The whole conversation goes out with each request. It is copied, since the caller's own goes
    // on growing through append_round.
    body.set("contents", Array(conversation));
    platform::HttpRequest out = json_post_request(address, body);
    // The key travels in its header, never in the address: proxies and server logs keep addresses.
    add_key_or_bearer(out, *request.credential, "x-goog-api-key");
    return out;
  }
  SseHandler stream_handler() const override { return handle_gemini_sse_event; }
  ProviderResult<StreamedTurn> read_whole_answer(const Value& answer) const override {
    const Value* parts = at_path(answer, {"candidates", "[0]", "content", "parts"});
    if (parts == nullptr || !parts->is_array()) return ProviderFailure(FailureMessage{unsupported_response_error()});
    StreamedTurn turn;
    if (const std::string* reason = string_at(step(first(step(answer, "candidates")), "finishReason"));
        reason != nullptr && *reason == "MAX_TOKENS") {
      stopped_at_length_limit(turn);
    }
    for (const Value& part : parts->as_array()) {
      if (const std::string* text = string_at(step(part, "text"))) {
        turn.saw_text = true;
        // An answer's text may be spread over several parts, which are joined without a separator:
        // "Hel" and "lo" give "Hello".
        turn.text += *text;
      }
      const Value& function_call = step(part, "functionCall");
      if (const std::string* name = string_at(step(function_call, "name"))) {
        turn.tool_calls.push_back(function_call_of(*name, function_call));
      }
    }
    return whole_turn(std::move(turn));
  }
  // One loop fills both arrays, so the nth response answers the nth call. Keep them in step: no id
  // is sent, which leaves names and order to pair them by.
  void append_round(std::vector<Value>& conversation, const std::string& text,
                    const std::vector<RanCall>& calls) const override {
    Array call_parts;
    Array response_parts;
    if (!text.empty()) {
      Object part;
      part.set("text", text);
      call_parts.push_back(std::move(part));
    }
    for (const RanCall& ran : calls) {
      Object function_call;
      function_call.set("name", ran.call.name);
      // The arguments go as a JSON value, where the OpenAI family sends back their text.
      function_call.set("args", ran.input);
      Object call_part;
      call_part.set("functionCall", std::move(function_call));
      call_parts.push_back(std::move(call_part));
      Object function_response;
      function_response.set("name", ran.call.name);
      function_response.set("response", gemini_function_response(ran.result));
      Object response_part;
      response_part.set("functionResponse", std::move(function_response));
      response_parts.push_back(std::move(response_part));
    }
    append_round_turns(conversation, "model", "parts", std::move(call_parts), std::move(response_parts));
  }
};

}  // namespace

const ProviderFamily& gemini_family() {
  static const GeminiFamily family;
  return family;
}

}  // namespace norvi::ai
