#include "ai/chat/chat_loops.hpp"

#include <algorithm>

#include "ai/providers/one_shot.hpp"
#include "ai/providers/request_bodies.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/tools/catalogue.hpp"
#include "core/json/writer.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;

ChatLoopOutcome message(std::string text) { return ProviderFailure(FailureMessage{std::move(text)}); }

// Appends a tool round's two turns: the model's text and calls under its role, then the user's
// turn carrying their results, both under the family's key ("content" or "parts").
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

// A call that ran in a round: the call as streamed, the arguments value it ran with and its
// result.
struct RanCall {
  const StreamedToolCall& call;
  Value input;
  Value result;
};

// What differs between the families: the first conversation, the request of a round, how the
// stream is read and how a round's calls go back into the conversation.
class Family {
 public:
  virtual ~Family() = default;
  virtual std::vector<Value> first_conversation() const = 0;
  virtual platform::HttpRequest request(const std::vector<Value>& conversation) const = 0;
  virtual SseHandler handler() const = 0;
  virtual bool drops_unnamed() const { return false; }
  // The round's turns: the text the model sent before its calls (kept, so that the model reads
  // its own words again), the calls and their results.
  virtual void append_round(std::vector<Value>& conversation, const std::string& text,
                            const std::vector<RanCall>& calls) const = 0;
};

class OpenAiFamily final : public Family {
 public:
  explicit OpenAiFamily(const ChatLoopInput& input) : input_(input) {
    url_ = openai_chat_url(input.provider);
  }
  std::vector<Value> first_conversation() const override {
    return openai_messages(input_.system_text, input_.message, input_.context);
  }
  platform::HttpRequest request(const std::vector<Value>& conversation) const override {
    Object body;
    body.set("model", input_.provider.model);
    body.set("messages", Array(conversation));
    body.set("tools", openai_tool_definition(ai_tool_catalogue()));
    body.set("stream", true);
    platform::HttpRequest request = json_post_request(url_, body);
    add_openai_auth_header(request, input_.provider, input_.credential);
    return request;
  }
  SseHandler handler() const override { return handle_openai_sse_event; }
  void append_round(std::vector<Value>& conversation, const std::string& text,
                    const std::vector<RanCall>& calls) const override {
    Array entries;
    for (const RanCall& ran : calls) {
      Object function;
      function.set("name", ran.call.name);
      function.set("arguments", ran.call.arguments);
      Object entry;
      entry.set("id", ran.call.id);
      entry.set("type", "function");
      entry.set("function", std::move(function));
      entries.push_back(std::move(entry));
    }
    Object assistant;
    assistant.set("role", "assistant");
    assistant.set("content", text.empty() ? Value(nullptr) : Value(text));
    assistant.set("tool_calls", std::move(entries));
    conversation.push_back(std::move(assistant));
    for (const RanCall& ran : calls) {
      Object tool;
      tool.set("role", "tool");
      tool.set("tool_call_id", ran.call.id);
      tool.set("content", json::to_compact_text(ran.result));
      conversation.push_back(std::move(tool));
    }
  }

 private:
  const ChatLoopInput& input_;
  std::string url_;
};

class AnthropicFamily final : public Family {
 public:
  explicit AnthropicFamily(const ChatLoopInput& input)
      : input_(input), system_(anthropic_system_text(input.system_text, input.context)) {}
  std::vector<Value> first_conversation() const override {
    return anthropic_messages(input_.message, input_.context);
  }
  platform::HttpRequest request(const std::vector<Value>& conversation) const override {
    Object body;
    body.set("model", input_.provider.model);
    body.set("max_tokens", 4096);
    body.set("stream", true);
    body.set("system", system_);
    body.set("tools", anthropic_tool_definition(ai_tool_catalogue()));
    body.set("messages", Array(conversation));
    platform::HttpRequest request = json_post_request(input_.provider.endpoint + "/messages", body);
    add_anthropic_headers(request, *input_.credential);
    return request;
  }
  SseHandler handler() const override { return handle_anthropic_sse_event; }
  bool drops_unnamed() const override { return true; }
  void append_round(std::vector<Value>& conversation, const std::string& text,
                    const std::vector<RanCall>& calls) const override {
    Array uses;
    Array results;
    if (!text.empty()) {
      Object block;
      block.set("type", "text");
      block.set("text", text);
      uses.push_back(std::move(block));
    }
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

 private:
  const ChatLoopInput& input_;
  std::string system_;
};

class GeminiFamily final : public Family {
 public:
  explicit GeminiFamily(const ChatLoopInput& input)
      : input_(input), system_(gemini_system_text(input.system_text, input.context)) {
    address_ = input.provider.endpoint + "/models/" + platform::percent_encode(input.provider.model) +
               ":streamGenerateContent?alt=sse";
  }
  std::vector<Value> first_conversation() const override { return gemini_contents(input_.message, input_.context); }
  platform::HttpRequest request(const std::vector<Value>& conversation) const override {
    Object body;
    body.set("systemInstruction", gemini_system_instruction(system_));
    body.set("tools", gemini_function_declarations(ai_tool_catalogue()));
    body.set("contents", Array(conversation));
    platform::HttpRequest request = json_post_request(address_, body);
    add_gemini_auth_header(request, *input_.credential);
    return request;
  }
  SseHandler handler() const override { return handle_gemini_sse_event; }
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

 private:
  const ChatLoopInput& input_;
  std::string system_;
  std::string address_;
};

// The arguments a call was sent with: the JSON value its text holds (no text or null: no
// arguments, {}), or, when the text is no JSON, the text itself, which the dispatcher refuses as
// it refuses any arguments that are no object.
Value arguments_value(const std::string& text) {
  if (model::trim_white_space(text).empty()) return Value(Object{});
  Result<Value> parsed = json::parse_json_value(text);
  if (!parsed) return Value(text);
  if (parsed->is_null()) return Value(Object{});
  return *std::move(parsed);
}

// The tool round, the same for every family.
ChatLoopOutcome run_rounds(const ChatLoopInput& input, const Family& family) {
  ChatLoopMemory& memory = input.memory;
  if (!memory.started) {
    memory.conversation = family.first_conversation();
    memory.started = true;
  }
  const ChatRun& run = *input.sink.run;
  while (true) {
    if (!run.live()) return message("cancelled");
    StreamedTurn turn;
    const StreamOutcome outcome =
        send_streamed(input.client, family.request(memory.conversation), family.handler(), turn, input.sink);
    if (outcome.failure) return message(*outcome.failure);
    if (outcome.status == 401) return ProviderFailure(Unauthorized{});
    if (outcome.status < 200 || outcome.status >= 300) {
      return message(request_rejected_message(platform::status_error(outcome.status)));
    }
    if (family.drops_unnamed()) drop_unnamed_tool_uses(turn.tool_calls);
    if (turn.tool_calls.empty()) {
      // An answer that holds nothing but the provider's own failure is that failure.
      if (turn.provider_failure && !turn.saw_text) return message(*turn.provider_failure);
      return std::nullopt;
    }
    if (++memory.rounds > kMaxToolRounds) {
      report_tool_activity(input.sink, chat_event::TextDelta{std::string(kPausedText)});
      return std::nullopt;
    }
    std::vector<RanCall> ran;
    for (const StreamedToolCall& call : turn.tool_calls) {
      if (tool_index_by_name(call.name) == kNoTool) return message(std::string(kDisallowedTool));
      Value arguments = arguments_value(call.arguments);
      report_tool_activity(input.sink, chat_event::ToolStarted{call.id, call.name, {}, arguments});
      std::optional<Value> result = run_tool_step(call.id, call.name, arguments, input.provider, input.scope,
                                                  input.tool_state, input.sink);
      if (!result) return message("cancelled");
      // The call goes back to the model as it ran; arguments that were refused stand as none.
      if (!arguments.is_object()) arguments = Value(Object{});
      ran.push_back(RanCall{call, std::move(arguments), *std::move(result)});
    }
    family.append_round(memory.conversation, turn.text, ran);
  }
}

bool starts_with(std::string_view text, std::string_view lead) { return text.substr(0, lead.size()) == lead; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

ChatLoopOutcome openai_chat_loop(const ChatLoopInput& input) { return run_rounds(input, OpenAiFamily(input)); }

ChatLoopOutcome anthropic_chat_loop(const ChatLoopInput& input) {
  if (!input.credential) return message(std::string(kAnthropicCredentialMissing));
  return run_rounds(input, AnthropicFamily(input));
}

ChatLoopOutcome gemini_chat_loop(const ChatLoopInput& input) {
  if (!input.credential) return message(std::string(kGeminiCredentialMissing));
  return run_rounds(input, GeminiFamily(input));
}

ChatLoopOutcome run_chat_with_tools(const ChatLoopInput& input) {
  switch (input.provider.kind) {
    case AiProviderKind::Anthropic:
      return anthropic_chat_loop(input);
    case AiProviderKind::Gemini:
      return gemini_chat_loop(input);
    default:
      return openai_chat_loop(input);
  }
}

std::optional<Value> run_tool_step(std::string_view call_id, std::string_view tool_name, Value arguments,
                                   const AiProviderConfig& provider, const ChatRunScope& scope,
                                   AiToolState& tool_state, const ChatEventSink& sink) {
  ToolDispatchOutcome dispatched = dispatch_ai_tool(tool_state, scope.window_label, tool_name, std::move(arguments),
                                                    scope.context, provider, scope.run_id);
  const std::string id(call_id);
  if (auto* completed = std::get_if<ToolDispatchOutcome::Completed>(&dispatched.outcome)) {
    report_tool_activity(sink, chat_event::ToolCompleted{id, completed->value, completed->duration_ms});
    return std::move(completed->value);
  }
  if (const auto* failed = std::get_if<ToolDispatchOutcome::Failed>(&dispatched.outcome)) {
    report_tool_activity(sink, chat_event::ToolFailed{id, tool_error_summary(failed->message), 0});
    return tool_error_with_hint(failed->message);
  }
  auto& pending = std::get<ToolDispatchOutcome::Pending>(dispatched.outcome);
  OneShotReceiver receiver = register_tool_waiter(tool_state, pending.proposal.id);
  report_tool_activity(sink, chat_event::PendingMutation{id, std::move(pending.proposal)});
  ChatRun& run = *sink.run;
  if (!run.wait_on(receiver)) return std::nullopt;
  std::optional<Value> decided = receiver.wait();
  run.done_waiting();
  if (!decided) return std::nullopt;
  report_tool_activity(sink, chat_event::ToolCompleted{id, *decided, 0});
  return decided;
}

void drop_unnamed_tool_uses(std::vector<StreamedToolCall>& calls) {
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const StreamedToolCall& call) { return call.name.empty(); }),
              calls.end());
}

std::string tool_error_summary(std::string_view message) {
  if (starts_with(message, "Card not found")) return "That card could not be found.";
  if (starts_with(message, "Board not found")) return "That board could not be found.";
  if (contains(message, "out of range")) return "That split line is out of range for the card.";
  if (contains(message, "Re-read get_board_outline")) {
    return "That board structure change did not match the board, so nothing changed.";
  }
  return std::string(message);
}

Value tool_error_with_hint(std::string_view message) {
  Object result;
  result.set("error", true);
  result.set("message", message);
  if (starts_with(message, "Card not found")) {
    result.set("hint",
               "Use search_cards or get_board_outline to find the current title and id. Prefer card ids from recent "
               "tool results over titles from earlier turns; titles change after splits.");
  } else if (starts_with(message, "Board not found")) {
    result.set("hint", "Use list_boards or get_board_outline with the current board name or id.");
  } else if (contains(message, "out of range")) {
    result.set("hint",
               "Re-read with get_card_body; after an earlier split, target the card that still holds that passage, "
               "and prefer highest atLine first on the same card.");
  }
  return result;
}

}  // namespace norvi::ai
