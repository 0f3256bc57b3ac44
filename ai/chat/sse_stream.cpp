#include "ai/chat/sse_stream.hpp"

#include <algorithm>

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
  if (turn.unreadable) return;
  if (!base::is_valid_utf8(block)) {
    turn.unreadable = true;
    return;
  }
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
  if (payload == "[DONE]") {
    turn.ended = true;
    return;
  }
  if (!payload.empty()) {
    Parse(payload, turn, sink);
    return;
  }
  // A block without data is an event name, an id or a comment, unless it is a bare JSON value.
  const std::string_view whole = model::trim_white_space(block);
  if (!whole.empty() && whole.front() == '{') Parse(whole, turn, sink);
}

}  // namespace

void SseCutter::feed(std::string_view chunk) {
  if (overflowed_) return;
  buffer_.append(chunk);
  std::size_t start = 0;
  while (true) {
    // A CRLF separator anywhere in the rest comes first, then an LF one; the searches go on
    // from where the last ones stopped, so that a long block arriving in small chunks is not
    // searched again from its start.
    std::size_t at = buffer_.find("\r\n\r\n", std::max(start, crlf_from_));
    std::size_t length = 4;
    if (at == std::string::npos) {
      crlf_from_ = std::max(start, buffer_.size() < 3 ? std::size_t{0} : buffer_.size() - 3);
      at = buffer_.find("\n\n", std::max(start, lf_from_));
      length = 2;
    }
    if (at == std::string::npos) {
      lf_from_ = std::max(start, buffer_.size() < 1 ? std::size_t{0} : buffer_.size() - 1);
      break;
    }
    if (at - start > max_block_bytes_) {
      overflowed_ = true;
      break;
    }
    handler_(std::string_view(buffer_).substr(start, at - start));
    start = at + length;
  }
  if (!overflowed_ && buffer_.size() - start > max_block_bytes_) overflowed_ = true;
  if (overflowed_) {
    buffer_.clear();
    buffer_.shrink_to_fit();
    return;
  }
  buffer_.erase(0, start);
  crlf_from_ = crlf_from_ > start ? crlf_from_ - start : 0;
  lf_from_ = lf_from_ > start ? lf_from_ - start : 0;
}

void SseCutter::finish() {
  if (buffer_.empty() || overflowed_) return;
  std::string last;
  last.swap(buffer_);
  crlf_from_ = 0;
  lf_from_ = 0;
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
  if (!parsed) {
    turn.unreadable = true;
    return;
  }
  const Value& chunk = *parsed;
  const Value& choice = first(step(chunk, "choices"));
  if (string_at(step(choice, "finish_reason")) != nullptr) turn.ended = true;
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
  if (!parsed) {
    turn.unreadable = true;
    return;
  }
  const Value& chunk = *parsed;
  const Value& candidate = first(step(chunk, "candidates"));
  if (string_at(step(candidate, "finishReason")) != nullptr) turn.ended = true;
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
  if (!parsed) {
    turn.unreadable = true;
    return;
  }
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
  } else if (*type == "message_stop") {
    turn.ended = true;
  } else if (*type == "error" && !turn.provider_failure) {
    turn.provider_failure = error_text(step(event, "error"), kProviderError);
  }
}

StreamOutcome send_streamed(const HttpClient& client, HttpRequest request, SseHandler handler, StreamedTurn& turn,
                            const ChatEventSink& sink) {
  SseCutter cutter([&](std::string_view block) { handler(block, turn, sink); });
  ChatRun& run = *sink.run;
  auto unreadable = [&] {
    if (cutter.overflowed()) turn.unreadable = true;
    return turn.unreadable;
  };
  request.body_sink = [&](std::string_view chunk) {
    if (!run.live()) return false;
    cutter.feed(chunk);
    return !unreadable();
  };
  if (!run.live()) return {0, std::string("cancelled")};
  HttpResult result = client.send(request, &run.http_cancel);
  if (const auto* error = std::get_if<HttpError>(&result)) {
    if (!run.live()) return {0, std::string("cancelled")};
    if (unreadable()) return {0, request_rejected_message(HttpError{HttpErrorKind::decode})};
    if (error->kind == HttpErrorKind::cancelled) return {0, std::string("cancelled")};
    return {0, request_rejected_message(*error)};
  }
  const long status = std::get<HttpResponse>(result).status;
  if (status < 200 || status >= 300) return {status, std::nullopt};
  cutter.finish();
  if (unreadable()) return {0, request_rejected_message(HttpError{HttpErrorKind::decode})};
  // The provider's own failure is an end of its own; anything else must reach the family's end.
  if (!turn.ended && !turn.provider_failure) return {0, request_rejected_message(HttpError{HttpErrorKind::body})};
  return {status, std::nullopt};
}

}  // namespace norvi::ai
