/*
 * Translates between the shared chat types and Anthropic's Messages interface in both directions.
 * Outgoing, the history and the new message become the message list, which the request method
 * wraps with the model, the system text and the tools. Incoming, an answer fills the same
 * StreamedTurn type whether it arrives as stream events or as one body. After tool calls have run,
 * append_round extends the conversation, and the next request sends the longer list. The family
 * object keeps no state of its own; turn and conversation belong to the caller.
 */
#include "ai/chat/families/anthropic.hpp"

#include <set>

#include "ai/chat/families/family.hpp"
#include "ai/chat/families/family_json.hpp"
#include "ai/providers/system_texts.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {

using json::Array;
using json::Object;
using json::Value;
using namespace family_json;

std::vector<Value> anthropic_messages(std::string_view message, const Value& context) {
  std::vector<Value> messages;
  if (const Array* history = context_history(context)) {
    // Ids of calls already written to messages that have no result yet. The interface rejects a
    // tool_result whose tool_use did not come before it.
    std::set<std::string> open;
    for (const Value& item : *history) {
      if (!item.is_object()) continue;
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        // The erase both tests and uses up the id. For a history of call a, result a, result a,
        // result b, only the first result is written: the second finds a gone, and b was never
        // opened.
        if (!id.empty() && open.erase(id) > 0) {
          Array blocks;
          blocks.push_back(object({{"type", Value("tool_result")},
                                   {"tool_use_id", Value(id)},
                                   {"content", Value(string_or_empty(item, "content"))}}));
          messages.push_back(object({{"role", Value("user")}, {"content", Value(std::move(blocks))}}));
        }
        continue;
      }
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array blocks;
        for (const Value& call : *calls) {
          const std::string* id = string_member(call, "id");
          const std::string* name = string_member(call, "name");
          // A call skipped here never enters open, so a later result for it is skipped too and no
          // half of the pair is sent alone.
          if (id == nullptr || id->empty() || name == nullptr || name->empty()) continue;
          open.insert(*id);
          blocks.push_back(object({{"type", Value("tool_use")},
                                   {"id", Value(*id)},
                                   {"name", Value(*name)},
                                   {"input", parsed_arguments(call)}}));
        }
        // When no call was usable the whole turn is left out, so that no assistant message with an
        // empty content list is sent.
        if (!blocks.empty()) messages.push_back(object({{"role", Value("assistant")}, {"content", Value(std::move(blocks))}}));
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      // Any role other than "assistant" is sent as "user"; tool items have already been handled
      // above.
      messages.push_back(text_message(role == "assistant" ? "assistant" : "user", *content));
    }
  }
  // The new message goes last whatever the history held, so the list is never empty.
  messages.push_back(text_message("user", message));
  return messages;
}

json::Array anthropic_tool_definition(const json::Array& definitions) {
  json::Array tools;
  tools.reserve(definitions.size());
  for (const Value& definition : definitions) {
    // A member that a definition lacks is written as null, which keeps one entry for each
    // definition.
    tools.push_back(object({{"name", member_or_null(definition, "name")},
                            {"description", member_or_null(definition, "description")},
                            {"input_schema", member_or_null(definition, "parameters")}}));
  }
  return tools;
}

void handle_anthropic_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  read_sse_block(block, turn, sink, parse_anthropic_stream_event);
}

// Adds one event to the turn. The event type picks the branch, and types not named here change
// nothing, so events without content pass through harmlessly.
void parse_anthropic_stream_event(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  const std::optional<Value> parsed = read_event_json(payload, turn);
  if (!parsed) return;
  const Value& event = *parsed;
  const std::string* type = string_at(step(event, "type"));
  if (type == nullptr) return;
  if (*type == "content_block_delta") {
    const Value& delta = step(event, "delta");
    // A delta carries text or a piece of arguments. step gives a null value for the absent one,
    // string_at then gives no pointer, and that branch is skipped.
    if (const std::string* text = string_at(step(delta, "text"))) report_text(sink, turn, *text);
    if (const std::string* piece = string_at(step(delta, "partial_json"))) {
      // Arguments arrive as fragments of JSON text that need not parse alone, such as {"a":
      // followed by 1}. The event's index ties each fragment to the call begun under the same
      // index.
      add_call_arguments(turn, call_at(turn, index_of(step(event, "index"))), *piece);
    }
  } else if (*type == "content_block_start") {
    const Value& block = step(event, "content_block");
    const std::string* block_type = string_at(step(block, "type"));
    // Other block types open no call. The index counts content blocks, not calls: after a text
    // block at 0, the first call has index 1.
    if (block_type == nullptr || *block_type != "tool_use") return;
    StreamedToolCall& call = call_at(turn, index_of(step(event, "index")));
    const std::string* id = string_at(step(block, "id"));
    const std::string* name = string_at(step(block, "name"));
    call.id = id != nullptr ? *id : std::string();
    call.name = name != nullptr ? *name : std::string();
  } else if (*type == "message_delta") {
    if (const std::string* reason = string_at(step(step(event, "delta"), "stop_reason")); reason != nullptr &&
                                                                                          *reason == "max_tokens") {
      stopped_at_length_limit(turn);
    }
  } else if (*type == "message_stop") {
    turn.ended = true;
  } else if (*type == "error" && !turn.provider_failure) {
    // Only the first failure is kept; the condition above ignores later error events.
    turn.provider_failure = error_text(step(event, "error"), kProviderError);
  }
}

namespace {

class AnthropicFamily final : public ProviderFamily {
 public:
  std::optional<std::string> missing_credential(const ProviderCredential& credential) const override {
    // This family cannot ask without a credential. The request method dereferences it unchecked,
    // so callers must ask this first.
    return credential_required(credential, kAnthropicCredentialMissing);
  }
  std::vector<Value> first_conversation(const FamilyRequest& request) const override {
    return anthropic_messages(request.message, request.context);
  }
  Array tool_declarations(const Array& definitions) const override { return anthropic_tool_definition(definitions); }
  platform::HttpRequest request(const FamilyRequest& request, const std::vector<Value>& conversation, const Array& definitions,
                      Delivery delivery) const override {
    Object body;
    body.set("model", request.provider.model);
    // The Messages interface requires this limit. An answer that reaches it reports the stop
    // reason "max_tokens", which both readers look for.
    body.set("max_tokens", 4096);
    if (delivery == Delivery::streamed) body.set("stream", true);
    // The system text is a member of its own in this interface, not a message, so
    // first_conversation does not include it.
    body.set("system", anthropic_system_text(request.system_text, request.context));
    if (!definitions.empty()) body.set("tools", tool_declarations(definitions));
    body.set("messages", Array(conversation));
    platform::HttpRequest out = json_post_request(request.provider.endpoint + "/messages", body);
    out.headers.push_back({"anthropic-version", "2023-06-01"});
    add_key_or_bearer(out, *request.credential, "x-api-key");
    return out;
  }
  SseHandler stream_handler() const override { return handle_anthropic_sse_event; }
  ProviderResult<StreamedTurn> read_whole_answer(const Value& answer) const override {
    const Value& content = step(answer, "content");
    // An answer without a content array cannot be read at all, so it fails here, before a turn is
    // built.
    if (!content.is_array()) return ProviderFailure(FailureMessage{unsupported_response_error()});
    StreamedTurn turn;
    if (const std::string* reason = string_at(step(answer, "stop_reason")); reason != nullptr && *reason == "max_tokens") {
      stopped_at_length_limit(turn);
    }
    for (const Value& block : content.as_array()) {
      const std::string type = string_or_empty(block, "type");
      if (type == "text") {
        if (const std::string* text = string_at(step(block, "text"))) {
          // Set even for an empty text block, so such an answer still counts as having text.
          turn.saw_text = true;
          turn.text += *text;
        }
      } else if (type == "tool_use") {
        // Calls carry their arguments as text, as streamed ones do, so the input is written back
        // to JSON. A missing or null input leaves "{}".
        StreamedToolCall call{string_or_empty(block, "id"), string_or_empty(block, "name"), "{}"};
        if (const Value& input = step(block, "input"); !input.is_null()) call.arguments = json::to_compact_text(input);
        turn.tool_calls.push_back(std::move(call));
      }
    }
    return whole_turn(std::move(turn));
  }
  bool drops_unnamed() const override { return true; }
  void append_round(std::vector<Value>& conversation, const std::string& text,
                    const std::vector<RanCall>& calls) const override {
    Array uses;
    Array results;
    // The interface refuses empty text blocks, so one is added only if the model wrote something
    // before its calls.
    if (!text.empty()) {
      Object block;
      block.set("type", "text");
      block.set("text", text);
      uses.push_back(std::move(block));
    }
    // Each pass adds one tool_use and one tool_result with the same id. All results therefore land
    // in the single user turn right after the calls, where the interface expects them.
    for (const RanCall& ran : calls) {
      Object use;
      use.set("type", "tool_use");
      use.set("id", ran.call.id);
      use.set("name", ran.call.name);
      use.set("input", ran.input);
      uses.push_back(std::move(use));
      Object result;
      result.set("type", "tool_result");
      result.set("tool_use_id", ran.call.id);
      result.set("content", json::to_compact_text(ran.result));
      const Value* error = ran.result.is_object() ? ran.result.find("error") : nullptr;
      if (error != nullptr && error->is_bool() && error->as_bool()) result.set("is_error", true);
      results.push_back(std::move(result));
    }
    append_round_turns(conversation, "assistant", "content", std::move(uses), std::move(results));
  }
};

}  // namespace

const ProviderFamily& anthropic_family() {
  // Built on first use, which C++ makes thread-safe, and shared by all callers, since its methods
  // are const and it has no fields.
  static const AnthropicFamily family;
  return family;
}

}  // namespace norvi::ai
