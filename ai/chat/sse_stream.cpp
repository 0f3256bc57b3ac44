#include "ai/chat/sse_stream.hpp"

#include "ai/providers/provider_errors.hpp"
#include "core/base/utf8.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

using json::Value;

const Value kNull;

// A member of an object, the first element of a non-empty array; null for anything else.
const Value& step(const Value& value, std::string_view key) {
  const Value* found = value.is_object() ? value.find(key) : nullptr;
  return found != nullptr ? *found : kNull;
}
const Value& first(const Value& value) {
  return value.is_array() && !value.as_array().empty() ? value.as_array().front() : kNull;
}
const std::string* string_at(const Value& value) { return value.is_string() ? &value.as_string() : nullptr; }

// A non-negative integer written without fraction or exponent.
std::size_t index_of(const Value& value) {
  if (value.kind() == Value::Kind::unsigned_int) return static_cast<std::size_t>(value.as_unsigned());
  if (value.kind() == Value::Kind::signed_int && value.as_signed() >= 0) {
    return static_cast<std::size_t>(value.as_signed());
  }
  return 0;
}

StreamedToolCall& call_at(StreamedTurn& turn, std::size_t index) {
  while (turn.tool_calls.size() <= index) turn.tool_calls.emplace_back();
  return turn.tool_calls[index];
}

void report_text(const ChatEventSink& sink, StreamedTurn& turn, const std::string& text) {
  turn.saw_text = true;
  turn.text += text;
  report_tool_activity(sink, chat_event::TextDelta{text});
}

// The provider's message of an error object ({"message": ...}), when it has one.
std::string error_text(const Value& error, std::string_view fallback) {
  if (const std::string* message = string_at(step(error, "message")); message != nullptr && !message->empty()) {
    return *message;
  }
  return std::string(fallback);
}

constexpr std::string_view kProviderError = "The AI provider reported an error and sent no answer.";

template <void (*Parse)(std::string_view, StreamedTurn&, const ChatEventSink&)>
void handle_block(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  if (!base::is_valid_utf8(block)) return;
  const std::vector<std::string_view> values = collect_sse_data(block);
  // One data line, the common case, is read where it stands.
  std::string joined;
  std::string_view payload;
  if (values.size() == 1) {
    payload = values.front();
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      joined.append(values[i]);
    }
    payload = joined;
  }
  if (payload == "[DONE]") return;
  if (!payload.empty()) {
    Parse(payload, turn, sink);
    return;
  }
  const std::string_view whole = model::trim_white_space(block);
  if (!whole.empty()) Parse(whole, turn, sink);
}

}  // namespace

void SseCutter::feed(std::string_view chunk) {
  buffer_.append(chunk);
  std::size_t start = 0;
  while (true) {
    const std::string_view rest = std::string_view(buffer_).substr(start);
    std::size_t at = rest.find("\r\n\r\n");
    std::size_t length = 4;
    if (at == std::string_view::npos) {
      at = rest.find("\n\n");
      length = 2;
    }
    if (at == std::string_view::npos) break;
    handler_(rest.substr(0, at));
    start += at + length;
  }
  buffer_.erase(0, start);
}

void SseCutter::finish() {
  if (buffer_.empty()) return;
  std::string last;
  last.swap(buffer_);
  handler_(last);
}

std::vector<std::string_view> collect_sse_data(std::string_view block) {
  std::vector<std::string_view> values;
  while (true) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 5 && line.substr(0, 5) == "data:") {
      values.push_back(model::trim_start_white_space(line.substr(5)));
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return values;
}

void handle_openai_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  handle_block<parse_openai_stream_chunk>(block, turn, sink);
}
void handle_anthropic_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  handle_block<parse_anthropic_stream_event>(block, turn, sink);
}
void handle_gemini_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink) {
  handle_block<parse_gemini_stream_chunk>(block, turn, sink);
}

void parse_openai_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  Result<Value> parsed = json::parse_json_value(payload);
  if (!parsed) return;
  const Value& chunk = *parsed;
  const Value& choice = first(step(chunk, "choices"));
  const Value& delta = step(choice, "delta");
  if (const std::string* text = string_at(step(delta, "content"))) {
    turn.saw_text_delta = true;
    report_text(sink, turn, *text);
  } else if (!turn.saw_text_delta) {
    if (const std::string* whole = string_at(step(step(choice, "message"), "content"))) report_text(sink, turn, *whole);
  }
  const Value& pieces = step(delta, "tool_calls");
  if (pieces.is_array()) {
    for (const Value& piece : pieces.as_array()) {
      StreamedToolCall& call = call_at(turn, index_of(step(piece, "index")));
      if (const std::string* id = string_at(step(piece, "id"))) call.id += *id;
      const Value& function = step(piece, "function");
      if (const std::string* name = string_at(step(function, "name"))) call.name += *name;
      if (const std::string* arguments = string_at(step(function, "arguments"))) call.arguments += *arguments;
    }
  } else if (const Value& calls = step(step(choice, "message"), "tool_calls"); calls.is_array()) {
    for (const Value& whole : calls.as_array()) {
      StreamedToolCall call;
      if (const std::string* id = string_at(step(whole, "id"))) call.id = *id;
      const Value& function = step(whole, "function");
      if (const std::string* name = string_at(step(function, "name"))) call.name = *name;
      const std::string* arguments = string_at(step(function, "arguments"));
      call.arguments = arguments != nullptr ? *arguments : std::string("{}");
      turn.tool_calls.push_back(std::move(call));
    }
  }
  // An error object in place of an answer.
  if (const Value& error = step(chunk, "error"); error.is_object() && !turn.provider_failure) {
    turn.provider_failure = error_text(error, kProviderError);
  }
}

void parse_gemini_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  Result<Value> parsed = json::parse_json_value(payload);
  if (!parsed) return;
  const Value& chunk = *parsed;
  const Value& candidate = first(step(chunk, "candidates"));
  const Value& parts = step(step(candidate, "content"), "parts");
  if (parts.is_array()) {
    for (const Value& part : parts.as_array()) {
      if (const std::string* text = string_at(step(part, "text"))) report_text(sink, turn, *text);
      const Value& function_call = step(part, "functionCall");
      if (const std::string* name = string_at(step(function_call, "name"))) {
        turn.tool_calls.push_back(
            {"tool-" + model::new_record_id(), *name, json::to_compact_text(step(function_call, "args"))});
      }
    }
  }
  if (turn.provider_failure) return;
  if (const Value& error = step(chunk, "error"); error.is_object()) {
    turn.provider_failure = error_text(error, kProviderError);
  } else if (const std::string* blocked = string_at(step(step(chunk, "promptFeedback"), "blockReason"))) {
    turn.provider_failure = "The AI provider blocked this request (" + *blocked + ").";
  } else if (const std::string* reason = string_at(step(candidate, "finishReason"));
             reason != nullptr && *reason != "STOP" && *reason != "MAX_TOKENS" &&
             *reason != "FINISH_REASON_UNSPECIFIED") {
    turn.provider_failure = "The AI provider blocked this answer (" + *reason + ").";
  }
}

void parse_anthropic_stream_event(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink) {
  Result<Value> parsed = json::parse_json_value(payload);
  if (!parsed) return;
  const Value& event = *parsed;
  const std::string* type = string_at(step(event, "type"));
  if (type == nullptr) return;
  if (*type == "content_block_delta") {
    const Value& delta = step(event, "delta");
    if (const std::string* text = string_at(step(delta, "text"))) report_text(sink, turn, *text);
    if (const std::string* piece = string_at(step(delta, "partial_json"))) {
      call_at(turn, index_of(step(event, "index"))).arguments += *piece;
    }
  } else if (*type == "content_block_start") {
    const Value& block = step(event, "content_block");
    const std::string* block_type = string_at(step(block, "type"));
    if (block_type == nullptr || *block_type != "tool_use") return;
    StreamedToolCall& call = call_at(turn, index_of(step(event, "index")));
    const std::string* id = string_at(step(block, "id"));
    const std::string* name = string_at(step(block, "name"));
    call.id = id != nullptr ? *id : std::string();
    call.name = name != nullptr ? *name : std::string();
  } else if (*type == "error" && !turn.provider_failure) {
    turn.provider_failure = error_text(step(event, "error"), kProviderError);
  }
}

StreamOutcome send_streamed(const platform::HttpClient& client, platform::HttpRequest request, SseHandler handler,
                            StreamedTurn& turn, const ChatEventSink& sink) {
  SseCutter cutter([&](std::string_view block) { handler(block, turn, sink); });
  ChatRun& run = *sink.run;
  request.body_sink = [&](std::string_view chunk) {
    if (!run.live()) return false;
    cutter.feed(chunk);
    return true;
  };
  if (!run.live()) return {0, std::string("cancelled")};
  platform::HttpResult result = client.send(request, &run.http_cancel);
  if (const auto* error = std::get_if<platform::HttpError>(&result)) {
    if (error->kind == platform::HttpErrorKind::cancelled || !run.live()) return {0, std::string("cancelled")};
    return {0, request_rejected_message(*error)};
  }
  const long status = std::get<platform::HttpResponse>(result).status;
  if (status >= 200 && status < 300) cutter.finish();
  return {status, std::nullopt};
}

}  // namespace norvi::ai
