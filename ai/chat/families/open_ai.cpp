/*
 * Builds chat-completions requests from a chat run and reads the answers, streamed or whole, into
 * a StreamedTurn. openai_messages makes the first conversation, request() wraps it with the model
 * and the tools, and append_round adds the model's calls and their results for the next request.
 * Calls and results are tied by id throughout, both in the stored history and in a running round.
 * A streamed call is put together from pieces across chunks, while a call given whole goes through
 * whole_call in either delivery. The family object holds no state of its own.
 */
#include "ai/chat/families/open_ai.hpp"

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

std::vector<Value> openai_messages(std::string_view system_text, std::string_view message, const Value& context) {
  std::vector<Value> messages;
  messages.push_back(text_message("system", system_text));
  // The summaries go as system messages of their own, and one that is empty after trimming adds no
  // message.
  if (std::string_view memory = trimmed_summary(context, "memorySummary"); !memory.empty()) {
    messages.push_back(text_message("system", std::string(kMemoryHeading) + "\n" + std::string(memory)));
  }
  if (std::string_view summary = trimmed_summary(context, "rollingSummary"); !summary.empty()) {
    messages.push_back(text_message("system", std::string(kSummaryLead) + std::string(summary)));
  }
  messages.push_back(text_message("system", std::string(kScreenContextLead) + screen_context_text(context)));

  if (const Array* history = context_history(context)) {
    // The ids of calls already sent that still wait for a result. The interface refuses a "tool"
    // message that answers no earlier call, so a result is sent only when its id is in here.
    std::set<std::string> announced;
    for (const Value& item : *history) {
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        // erase tests and removes in one step: the first result for "a" is sent, and a second one,
        // or one that comes before its call, is dropped.
        if (!id.empty() && announced.erase(id) > 0) {
          messages.push_back(object({{"role", Value("tool")},
                                     {"tool_call_id", Value(id)},
                                     {"content", Value(string_or_empty(item, "content"))}}));
        }
        continue;
      }
      // As in gemini_contents, an item with this array is read for its calls alone and its
      // "content" is passed over.
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array kept;
        for (const Value& call : *calls) {
          const std::string id = string_or_empty(call, "id");
          const std::string* name = string_member(call, "name");
          // A call without an id is dropped, since no "tool" message could name it. Gemini's
          // history keeps such a call, because it pairs by name.
          if (id.empty() || name == nullptr || name->empty()) continue;
          const std::string* arguments = string_member(call, "arguments");
          announced.insert(id);
          // The interface wants the arguments as a string holding JSON, so the stored text is
          // passed on unparsed; when it is absent or of another kind, "{}" stands in.
          kept.push_back(object({{"id", Value(id)},
                                 {"type", Value("function")},
                                 {"function", object({{"name", Value(*name)},
                                                      {"arguments", Value(arguments ? *arguments : "{}")}})}}));
        }
        if (!kept.empty()) {
          messages.push_back(
              object({{"role", Value("assistant")}, {"content", Value(nullptr)}, {"tool_calls", Value(std::move(kept))}}));
        }
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      // Items of another or a missing role are left out, where gemini_contents would send them as
      // the user's.
      if (role == "user" || role == "system" || role == "assistant") messages.push_back(text_message(role, *content));
    }
  }
  messages.push_back(text_message("user", message));
  return messages;
}

// The endpoint is joined as it stands, so one that ends in "/" would give "//chat/completions".
// The query part is added only for a kind whose row has an API version.
std::string openai_chat_url(const records::AiProviderConfig& entry) {
  std::string url = entry.endpoint + "/chat/completions";
  const std::string_view version = kind_row(entry.kind).api_version;
  if (!version.empty()) url += "?api-version=" + std::string(version);
  return url;
}

// Definitions pass unchanged, empty "properties" included, which gemini_function_declarations has
// to take out.
json::Array openai_tool_definition(const json::Array& definitions) {
  json::Array tools;
  tools.reserve(definitions.size());
  for (const Value& definition : definitions) {
    tools.push_back(object({{"type", Value("function")}, {"function", definition}}));
  }
  return tools;
}

namespace {

// A call given whole (a message's "tool_calls" entry); no arguments text stands as "{}".
StreamedToolCall whole_call(const Value& whole) {
  // An id or name that is missing or no string stays empty; the call is still returned.
  StreamedToolCall call;
  if (const std::string* id = string_at(step(whole, "id"))) call.id = *id;
  const Value& function = step(whole, "function");
  if (const std::string* name = string_at(step(function, "name"))) call.name = *name;
  const std::string* arguments = string_at(step(function, "arguments"));
  call.arguments = arguments != nullptr ? *arguments : std::string("{}");
  return call;
}

}  // namespace

void handle_openai_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  read_sse_block(block, turn, sink, parse_openai_stream_chunk);
}

void parse_openai_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  const std::optional<Value> parsed = read_event_json(payload, turn);
  if (!parsed) return;
  const Value& chunk = *parsed;
  const Value& choice = first(step(chunk, "choices"));
  // Chunks before the last carry a null finish_reason, which string_at turns into no string, so
  // the turn ends only with a real reason.
  if (const std::string* reason = string_at(step(choice, "finish_reason"))) {
    turn.ended = true;
    if (*reason == "length") stopped_at_length_limit(turn);
  }
  const Value& delta = step(choice, "delta");
  if (const std::string* text = string_at(step(delta, "content"))) {
    // Set even for an empty piece. Once a delta has brought text, a "message" that repeats the
    // whole answer is ignored; otherwise the text would appear twice.
    turn.saw_text_delta = true;
    report_text(sink, turn, *text);
  } else if (!turn.saw_text_delta) {
    if (const std::string* whole = string_at(step(step(choice, "message"), "content"))) report_text(sink, turn, *whole);
  }
  const Value& pieces = step(delta, "tool_calls");
  if (pieces.is_array()) {
    for (const Value& piece : pieces.as_array()) {
      // A streamed call arrives in pieces that share an index. For index 0, a piece with id "c1"
      // and name "find", then the arguments {"q": and then 1} add up to one call with {"q":1}.
      // Hence the appending below. A piece without a usable index counts as index 0.
      StreamedToolCall& call = call_at(turn, index_of(step(piece, "index")));
      if (const std::string* id = string_at(step(piece, "id"))) call.id += *id;
      const Value& function = step(piece, "function");
      if (const std::string* name = string_at(step(function, "name"))) call.name += *name;
      if (const std::string* arguments = string_at(step(function, "arguments"))) {
        add_call_arguments(turn, call, *arguments);
      }
    }
  } else if (const Value& calls = step(step(choice, "message"), "tool_calls"); calls.is_array()) {
    // Some services send the calls whole under "message". They are read only when the delta has no
    // "tool_calls" array, and are appended without an index.
    for (const Value& whole : calls.as_array()) turn.tool_calls.push_back(whole_call(whole));
  }
  // An error object in place of an answer.
  if (const Value& error = step(chunk, "error"); error.is_object() && !turn.provider_failure) {
    turn.provider_failure = error_text(error, kProviderError);
  }
}

namespace {

// The key or access token under the kind's header; nothing without a credential (a local server).
void add_openai_auth_header(platform::HttpRequest& request, const AiProviderConfig& entry, const ProviderCredential& credential) {
  if (!credential) return;
  const std::string& token = credential_token(*credential);
  // The entry's kind picks the header, not the type of credential, so an access token also goes
  // under "api-key" for a kind that uses it.
  switch (kind_row(entry.kind).key_header) {
    case KeyHeader::api_key:
      request.headers.push_back({"api-key", token});
      return;
    case KeyHeader::bearer:
      request.headers.push_back({"Authorization", "Bearer " + token});
      return;
  }
}

class OpenAiFamily final : public ProviderFamily {
 public:
  // Nothing is demanded here, since a local server may need no key; add_openai_auth_header then
  // sends no header.
  std::optional<std::string> missing_credential(const ProviderCredential&) const override { return std::nullopt; }
  std::vector<Value> first_conversation(const FamilyRequest& request) const override {
    return openai_messages(request.system_text, request.message, request.context);
  }
  Array tool_declarations(const Array& definitions) const override { return openai_tool_definition(definitions); }
  platform::HttpRequest request(const FamilyRequest& request, const std::vector<Value>& conversation, const Array& definitions,
                      Delivery delivery) const override {
    Object body;
    body.set("model", request.provider.model);
    body.set("messages", Array(conversation));
    // The interface refuses an empty "tools" list, so the member is left out when there are no
    // definitions.
    if (!definitions.empty()) body.set("tools", tool_declarations(definitions));
    if (delivery == Delivery::streamed) body.set("stream", true);
    platform::HttpRequest out = json_post_request(openai_chat_url(request.provider), body);
    add_openai_auth_header(out, request.provider, request.credential);
    return out;
  }
  SseHandler stream_handler() const override { return handle_openai_sse_event; }
  ProviderResult<StreamedTurn> read_whole_answer(const Value& answer) const override {
    StreamedTurn turn;
    const Value* message = at_path(answer, {"choices", "[0]", "message"});
    // An answer without a first choice's message fails here; one whose message holds neither text
    // nor calls is left for whole_turn to refuse.
    if (message == nullptr) return ProviderFailure(FailureMessage{unsupported_response_error()});
    if (const std::string* reason = string_at(step(first(step(answer, "choices")), "finish_reason"));
        reason != nullptr && *reason == "length") {
      stopped_at_length_limit(turn);
    }
    if (const std::string* content = string_at(step(*message, "content"))) {
      turn.saw_text = true;
      turn.text = *content;
    }
    if (const Value& calls = step(*message, "tool_calls"); calls.is_array()) {
      for (const Value& whole : calls.as_array()) turn.tool_calls.push_back(whole_call(whole));
    }
    return whole_turn(std::move(turn));
  }
  void append_round(std::vector<Value>& conversation, const std::string& text,
                    const std::vector<RanCall>& calls) const override {
    Array entries;
    for (const RanCall& ran : calls) {
      Object function;
      function.set("name", ran.call.name);
      // The model's own arguments text goes back as it came, not written anew from the parsed
      // input.
      function.set("arguments", ran.call.arguments);
      Object entry;
      entry.set("id", ran.call.id);
      entry.set("type", "function");
      entry.set("function", std::move(function));
      entries.push_back(std::move(entry));
    }
    Object assistant;
    assistant.set("role", "assistant");
    // A turn of calls alone has null content, as in openai_messages.
    assistant.set("content", text.empty() ? Value(nullptr) : Value(text));
    assistant.set("tool_calls", std::move(entries));
    conversation.push_back(std::move(assistant));
    // The results follow the assistant message that lists their calls, one "tool" message per
    // call. The interface refuses the conversation if this order is broken or a listed id goes
    // unanswered.
    for (const RanCall& ran : calls) {
      Object tool;
      tool.set("role", "tool");
      tool.set("tool_call_id", ran.call.id);
      // The content must be a string, so the result is written as JSON text; a string result
      // therefore keeps its quotes.
      tool.set("content", json::to_compact_text(ran.result));
      conversation.push_back(std::move(tool));
    }
  }
};

}  // namespace

// Made on the first call and shared from then on; the language makes this initialisation safe
// across threads.
const ProviderFamily& open_ai_family() {
  static const OpenAiFamily family;
  return family;
}

}  // namespace norvi::ai
