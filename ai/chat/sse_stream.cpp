#include "ai/chat/sse_stream.hpp"

#include "ai/providers/provider_errors.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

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

void read_sse_block(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink, SsePayloadReader parse) {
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
    parse(payload, turn, sink);
    return;
  }
  const std::string_view whole = model::trim_white_space(block);
  if (!whole.empty()) parse(whole, turn, sink);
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
