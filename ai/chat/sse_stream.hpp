#pragma once

// Streamed answers in the server-sent events format: the body is cut into event blocks on
// blank lines, each block's "data:" values are joined and read as the provider family's JSON
// event, every piece of answer text goes to the run's window at once, and the tool calls of the
// answer are assembled into the turn.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat/chat_events.hpp"
#include "core/json/value.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/http/http_client.hpp"

namespace norvi::ai {

struct StreamedToolCall {
  std::string id;
  std::string name;
  // The arguments' JSON text, pieces joined in the order of arrival; read after the body ends.
  std::string arguments;
};

// What one streamed answer builds; a new one for every request.
struct StreamedTurn {
  std::vector<StreamedToolCall> tool_calls;
  // The OpenAI family's: a chunk carried a string delta content.
  bool saw_text_delta = false;
  // Any family: some answer text reached the window.
  bool saw_text = false;
  // The answer text as the window received it, pieces joined; a tool round hands it back to the
  // model beside its calls.
  std::string text;
  // The provider's own failure inside the stream (an error event, a blocked answer), when one
  // came: the reading stops there and the run ends as failed with it, whatever came before.
  std::optional<std::string> provider_failure;
  // The family's end of an answer arrived ("[DONE]" or a finish reason, "message_stop", a
  // candidate's "finishReason"); a body that ends without it was cut short.
  bool ended = false;
  // An event was longer than kMaxSseBlockBytes: the reading stops there, as the rest of the
  // body cannot be cut into events. (An event that is no JSON is passed over, and bytes that are
  // no UTF-8 or a lone surrogate escape read as U+FFFD; the reading goes on.)
  bool unreadable = false;
  // The answer's text or a call's arguments grew past their bound (kMaxReplyTextBytes,
  // kMaxToolArgumentsBytes): the reading stops there and the run ends with these words; the text
  // up to the bound went to the window.
  std::optional<std::string> too_long;
};

// The most text of one answer that is kept. The text is stored in its conversation as a JSON
// string, where a byte can take six (a control character's escape), beside the conversation's
// earlier messages: an eighth of the conversation's bound keeps the file readable.
inline constexpr std::size_t kMaxReplyTextBytes = model::read_budget(model::ProjectFileKind::conversation) / 8;
// The most text of one tool call's arguments that is kept: no more than a card's file holds (a
// call that writes a card's body past it would be refused there).
inline constexpr std::size_t kMaxToolArgumentsBytes = model::read_budget(model::ProjectFileKind::card);
// The most calls of one answer, and the most text of all their arguments together: the calls'
// places are the provider's numbers, and a call that names a place past the bound ends the turn
// as too long rather than making room for every place before it.
inline constexpr std::size_t kMaxToolCallsPerReply = 128;
inline constexpr std::size_t kMaxAllToolArgumentsBytes = kMaxToolArgumentsBytes;

// Adds a piece of the answer's text (sent on to the window) or of a call's arguments, up to
// their bound; past it only what fits is added (whole characters) and the turn is too long.
void add_answer_text(StreamedTurn& turn, std::string_view piece, const ChatEventSink& sink);
void add_call_arguments(StreamedTurn& turn, StreamedToolCall& call, std::string_view piece);
// The call at the provider's place `index`, made (with the places before it) when new; past
// kMaxToolCallsPerReply the turn is too long and a call of no one's is answered, to be dropped.
StreamedToolCall& call_at(StreamedTurn& turn, std::size_t index);
// The same bounds over an answer that came whole: the words of the first one its text or a call's
// arguments pass, or none.
std::optional<std::string> past_reply_bounds(const StreamedTurn& turn);

// The longest event block read; the body of a longer one is given up as unreadable.
inline constexpr std::size_t kMaxSseBlockBytes = 16u * 1024 * 1024;

// The body's event blocks, handed on as they are complete. Each byte is looked at a bounded
// number of times however the body is cut into chunks; a block longer than the bound is not
// handed on and everything after it is ignored.
class SseCutter {
 public:
  explicit SseCutter(std::function<void(std::string_view block)> handler,
                     std::size_t max_block_bytes = kMaxSseBlockBytes)
      : handler_(std::move(handler)), max_block_bytes_(max_block_bytes) {}
  void feed(std::string_view chunk);
  // The body ended: what is left is the last block.
  void finish();
  // A block went past the bound.
  bool overflowed() const { return overflowed_; }

 private:
  std::function<void(std::string_view)> handler_;
  std::size_t max_block_bytes_;
  std::string buffer_;
  // Where the next search for each separator starts: no earlier one is in the buffer.
  std::size_t crlf_from_ = 0;
  std::size_t lf_from_ = 0;
  bool overflowed_ = false;
};

// The words of an answer the provider ended at the most it writes at once (its length limit).
inline constexpr std::string_view kAnswerAtLengthLimit =
    "The AI provider stopped the answer at its length limit, the most it writes at once.";
// The family's end of an answer said it stopped at the length limit: the answer is cut short,
// and ends as the provider's failure does.
void stopped_at_length_limit(StreamedTurn& turn);

// The data values of a block, as views into it.
std::vector<std::string_view> collect_sse_data(std::string_view block);

// A parser of one event's JSON payload of a family.
using SsePayloadReader = void (*)(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink);
// Reads one event block: its data values joined by line feeds (a block of no data value that is
// a bare JSON object read whole, trimmed) go to the family's parser; "[DONE]" ends the answer.
void read_sse_block(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink, SsePayloadReader parse);

// An event's JSON payload read as every model answer is (read_model_json: bytes that are no UTF-8
// and lone surrogate escapes read as U+FFFD), or none for an event that is no JSON, which the
// reply passes over.
std::optional<json::Value> read_event_json(std::string_view payload, StreamedTurn& turn);

// Each family's stream reading, in its file of ai/chat/families/.
void handle_openai_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink);
void handle_anthropic_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink);
void handle_gemini_sse_event(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink);

void parse_openai_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink);
void parse_anthropic_stream_event(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink);
void parse_gemini_stream_chunk(std::string_view payload, StreamedTurn& turn, const ChatEventSink& sink);

using SseHandler = void (*)(std::string_view block, StreamedTurn& turn, const ChatEventSink& sink);

// How a streamed request ended: its status (the body is not read for an error status), or the
// message of a request that gave no answer ("cancelled" for a run no longer live).
struct StreamOutcome {
  long status = 0;
  std::optional<std::string> failure;
};

// Sends the request and reads its body as it arrives, each block going to the handler with the
// turn; a chunk that arrives after the run stopped ends the reading as "cancelled". An event past
// its bound ends it with the words of an unreadable answer, the provider's own failure with its
// words (answer_stopped_by_provider_message once some of the answer arrived), and a body that
// ends (or breaks off, or stalls) before the family's end of an answer with the words of a
// broken-off one.
StreamOutcome send_streamed(const platform::HttpClient& client, platform::HttpRequest request, SseHandler handler,
                            StreamedTurn& turn, const ChatEventSink& sink);

}  // namespace norvi::ai
