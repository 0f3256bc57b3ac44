#include "ai/chat/sse_stream.hpp"

#include <algorithm>

#include "ai/providers/model_output.hpp"
#include "ai/providers/provider_errors.hpp"
#include "core/base/network_words.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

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

namespace {

// The words of a run stopped at a bound: "... grew past 8 MB, the most that is kept of one reply."
std::string stopped_past_text(std::string_view what, std::size_t bound, std::string_view of) {
  return "The reply was stopped: " + std::string(what) + " grew past " + std::to_string(bound / model::kMebibyte) +
         " MB, the most that is kept of " + std::string(of) + ".";
}

// The part of `piece` that fits beside `held` bytes under `bound`, cut after a whole character;
// marks the turn too long when not all of it fits.
std::string_view fitting(StreamedTurn& turn, std::size_t held, std::string_view piece, std::size_t bound,
                         std::string_view what, std::string_view of) {
  if (turn.too_long) return {};
  if (held + piece.size() <= bound) return piece;
  turn.too_long = stopped_past_text(what, bound, of);
  std::size_t keep = held < bound ? bound - held : 0;
  while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;
  return piece.substr(0, keep);
}

}  // namespace

void add_answer_text(StreamedTurn& turn, std::string_view piece, const ChatEventSink& sink) {
  if (turn.too_long) return;
  const std::string_view kept = fitting(turn, turn.text.size(), piece, kMaxReplyTextBytes, "its text", "one reply");
  turn.saw_text = true;
  turn.text.append(kept);
  if (kept.empty() && turn.too_long) return;
  report_tool_activity(sink, chat_event::TextDelta{std::string(kept)});
}

void add_call_arguments(StreamedTurn& turn, StreamedToolCall& call, std::string_view piece) {
  const std::string_view own =
      fitting(turn, call.arguments.size(), piece, kMaxToolArgumentsBytes, "a tool call's arguments", "one call");
  std::size_t all = 0;
  for (const StreamedToolCall& each : turn.tool_calls) all += each.arguments.size();
  call.arguments.append(fitting(turn, all, own, kMaxAllToolArgumentsBytes, "its tool calls' arguments", "one reply"));
}

namespace {

std::string too_many_calls_text() {
  return "The reply was stopped: it asked for more than " + std::to_string(kMaxToolCallsPerReply) +
         " tool calls, the most that are run of one reply.";
}

}  // namespace

StreamedToolCall& call_at(StreamedTurn& turn, std::size_t index) {
  if (index >= kMaxToolCallsPerReply) {
    if (!turn.too_long) turn.too_long = too_many_calls_text();
    // Written to and dropped: the turn ends before any call runs.
    thread_local StreamedToolCall dropped;
    dropped = {};
    return dropped;
  }
  while (turn.tool_calls.size() <= index) turn.tool_calls.emplace_back();
  return turn.tool_calls[index];
}

std::optional<std::string> past_reply_bounds(const StreamedTurn& turn) {
  if (turn.text.size() > kMaxReplyTextBytes) return stopped_past_text("its text", kMaxReplyTextBytes, "one reply");
  if (turn.tool_calls.size() > kMaxToolCallsPerReply) return too_many_calls_text();
  std::size_t all = 0;
  for (const StreamedToolCall& call : turn.tool_calls) {
    if (call.arguments.size() > kMaxToolArgumentsBytes) {
      return stopped_past_text("a tool call's arguments", kMaxToolArgumentsBytes, "one call");
    }
    all += call.arguments.size();
  }
  if (all > kMaxAllToolArgumentsBytes) {
    return stopped_past_text("its tool calls' arguments", kMaxAllToolArgumentsBytes, "one reply");
  }
  return std::nullopt;
}

void stopped_at_length_limit(StreamedTurn& turn) {
  if (!turn.provider_failure) turn.provider_failure = std::string(kAnswerAtLengthLimit);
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

void read_sse_block(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink, SsePayloadReader parse) {
  if (turn.unreadable) return;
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
    parse(payload, turn, sink);
    return;
  }
  // A block without data is an event name, an id or a comment, unless it is a bare JSON value.
  const std::string_view whole = model::trim_white_space(block);
  if (!whole.empty() && whole.front() == '{') parse(whole, turn, sink);
}

std::optional<json::Value> read_event_json(std::string_view payload, StreamedTurn&) {
  // An event that is no JSON is passed over, and the reply goes on.
  Result<json::Value> parsed = read_model_json(payload);
  if (parsed) return std::move(parsed).value();
  return std::nullopt;
}

namespace {

// The words of an answer the provider ended with its own failure: alone when nothing of the
// answer arrived (an empty piece of text is nothing).
std::string provider_stopped(const StreamedTurn& turn) {
  if (turn.text.empty() && turn.tool_calls.empty()) return *turn.provider_failure;
  return answer_stopped_by_provider_message(*turn.provider_failure);
}

}  // namespace

StreamOutcome send_streamed(const platform::HttpClient& client, platform::HttpRequest request, SseHandler handler,
                            StreamedTurn& turn, const ChatEventSink& sink) {
  SseCutter cutter([&](std::string_view block) { handler(block, turn, sink); });
  ChatRun& run = *sink.run;
  auto unreadable = [&] {
    if (cutter.overflowed()) turn.unreadable = true;
    return turn.unreadable;
  };
  request.body_sink = [&](std::string_view chunk) {
    if (!run.live()) return false;
    cutter.feed(chunk);
    // The reading stops at a bound, and at the provider's failure: nothing after it is its answer.
    return !unreadable() && !turn.too_long && !turn.provider_failure;
  };
  // A connection that broke off once some of the answer had reached the window is told as such.
  auto rejected = [&](const platform::HttpError& error) {
    if (turn.saw_text && platform::network_fault_of(error) == base::NetworkFault::broke_off) {
      return answer_broke_off_message(error, request.url);
    }
    return request_rejected_message(error, request.url);
  };
  if (!run.live()) return {0, std::string("cancelled")};
  platform::HttpResult result = client.send(request, &run.http_cancel);
  if (const auto* error = std::get_if<platform::HttpError>(&result)) {
    if (!run.live()) return {0, std::string("cancelled")};
    if (turn.too_long) return {0, *turn.too_long};
    if (unreadable()) {
      return {0, request_rejected_message(platform::HttpError{platform::HttpErrorKind::decode}, request.url)};
    }
    if (turn.provider_failure) return {0, provider_stopped(turn)};
    if (error->kind == platform::HttpErrorKind::cancelled) return {0, std::string("cancelled")};
    return {0, rejected(*error)};
  }
  const long status = std::get<platform::HttpResponse>(result).status;
  if (status < 200 || status >= 300) return {status, std::nullopt};
  cutter.finish();
  if (turn.too_long) return {0, *turn.too_long};
  if (unreadable()) {
    return {0, request_rejected_message(platform::HttpError{platform::HttpErrorKind::decode}, request.url)};
  }
  // The provider's own failure is an end of its own and ends the run, whatever came before it:
  // a call that came with it does not run. Anything else must reach the family's end.
  if (turn.provider_failure) return {0, provider_stopped(turn)};
  if (!turn.ended) {
    return {0, rejected(platform::HttpError{platform::HttpErrorKind::body})};
  }
  return {status, std::nullopt};
}

}  // namespace norvi::ai
