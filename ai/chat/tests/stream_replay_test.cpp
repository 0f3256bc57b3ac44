// Broken and unusual streams replayed through a real HTTP server on the loopback interface, for
// every provider kind and so every streaming format the chat speaks, read through the chat run
// API: one byte per write, a reply of megabytes, a stall, a connection that breaks off, events
// that cannot be read, an event longer than the reader's bound and a body without its end. Each
// case says what the author is shown (the text so far and the run's end with its words) and
// what the run leaves behind: the page stores the text of the "textDelta" events as the reply
// and the failure as its notice, and no tool runs on a call that did not arrive whole.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>

#include "ai/chat/sse_stream.hpp"
#include "ai/chat/tests/chat_test_support.hpp"
#include "core/json/writer.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai::testing {
namespace {

using std::chrono::milliseconds;

std::string quoted(std::string_view text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

// The wire form of a family's streamed text answer: what comes before the text, one event per
// text piece, and the family's end of an answer.
struct StreamForm {
  std::string format;
  std::string prelude;
  std::function<std::string(std::string_view)> text_event;
  std::string end;
  // A whole answer with one tool call (create_card "Cut" in two argument pieces).
  std::string with_call;
  // The family's event of its own failure, "Overloaded".
  std::string error_event;
  // The family's end of an answer that stopped at the provider's length limit.
  std::string length_end;

  std::string text_events(const std::vector<std::string>& pieces) const {
    std::string out;
    for (const std::string& piece : pieces) out += text_event(piece);
    return out;
  }
  // A whole answer of two text pieces with the bytes between them.
  std::string around(std::string_view between) const;
};

const ScriptedCall kCall{"call_cut", "create_card", {"{\"title\":\"Cu", "t\"}"}};

StreamForm openai_form() {
  return {"chat completions", "",
          [](std::string_view piece) {
            return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":" + quoted(piece) + "}}]}\n\n";
          },
          "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
          openai_stream({"Adding "}, {kCall}),
          "data: {\"error\":{\"message\":\"Overloaded\",\"type\":\"server_error\"}}\n\n",
          "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"length\"}]}\n\ndata: [DONE]\n\n"};
}

StreamForm anthropic_form() {
  return {"messages", "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m\",\"content\":[]}}\n\n"
          "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,"
          "\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n",
          [](std::string_view piece) {
            return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
                   "\"delta\":{\"type\":\"text_delta\",\"text\":" +
                   quoted(piece) + "}}\n\n";
          },
          "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
          "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n"
          "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n",
          anthropic_stream({"Adding "}, {kCall}),
          "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n",
          "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
          "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"max_tokens\"}}\n\n"
          "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"};
}

StreamForm gemini_form() {
  return {"streamGenerateContent", "",
          [](std::string_view piece) {
            return "data: {\"candidates\":[{\"content\":{\"role\":\"model\",\"parts\":[{\"text\":" + quoted(piece) +
                   "}]}}]}\n\n";
          },
          "data: {\"candidates\":[{\"content\":{\"role\":\"model\",\"parts\":[{\"text\":\"\"}]},"
          "\"finishReason\":\"STOP\"}]}\n\n",
          gemini_stream({"Adding "}, {kCall}),
          "data: {\"error\":{\"code\":503,\"message\":\"Overloaded\",\"status\":\"UNAVAILABLE\"}}\n\n",
          "data: {\"candidates\":[{\"content\":{\"role\":\"model\",\"parts\":[{\"text\":\"\"}]},"
          "\"finishReason\":\"MAX_TOKENS\"}]}\n\n"};
}

// The streaming format of each kind of provider: a kind added later fails to build here until
// it is given its format.
StreamForm form_of(AiProviderKind kind) {
  switch (kind) {
    case AiProviderKind::OpenAi:
    case AiProviderKind::Azure:
    case AiProviderKind::Ollama:
    case AiProviderKind::OpenAiCompatible:
      return openai_form();
    case AiProviderKind::Anthropic:
      return anthropic_form();
    case AiProviderKind::Gemini:
      return gemini_form();
  }
  return openai_form();
}

// Every provider kind, from the list the providers file is read with.
std::vector<AiProviderKind> every_kind() {
  std::vector<AiProviderKind> kinds;
  for (std::size_t i = 0; i < json::EnumDecl<AiProviderKind>::names.size(); ++i) {
    kinds.push_back(static_cast<AiProviderKind>(i));
  }
  return kinds;
}

std::string kind_name(AiProviderKind kind) {
  return std::string(json::EnumDecl<AiProviderKind>::names[static_cast<std::size_t>(kind)]);
}

// The body in small writes, after which the server neither sends nor ends (a stall) or closes
// the connection without ending the body.
ScriptedAnswer ending_early(const std::string& body, bool stall) {
  ScriptedAnswer answer = streamed_answer(body, 7);
  answer.hold_open = stall;
  answer.break_off = !stall;
  return answer;
}

// The body up to the middle of its first argument piece of the call.
std::string cut_in_the_call(const std::string& whole) {
  const std::size_t at = whole.find("Cu");
  EXPECT_NE(at, std::string::npos);
  return whole.substr(0, at + 1);
}

const std::vector<std::string> kPieces = {"Once ", "upon a time, ", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x9C\x93 ",
                                          "\"quoted\"\n\n- a list\n", "the end."};
const std::string kWhole = "Once upon a time, caf\xC3\xA9 \xE2\x80\x94 \xE2\x9C\x93 \"quoted\"\n\n- a list\nthe end.";
const std::vector<std::string> kBefore = {"Before ", "the break"};
const std::string kBeforeText = "Before the break";
const std::vector<std::string> kAfter = {" and after."};

std::string StreamForm::around(std::string_view between) const {
  return prelude + text_events(kBefore) + std::string(between) + text_events(kAfter) + end;
}

// A reply of about `bytes` bytes in word-sized pieces with paragraphs.
std::vector<std::string> long_reply(std::size_t bytes) {
  std::vector<std::string> pieces;
  std::size_t total = 0;
  for (std::size_t n = 0; total < bytes; ++n) {
    std::string piece = " w" + std::to_string(n);
    if (n % 60 == 59) piece += "\n\n";
    total += piece.size();
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// One suite a provider kind, so that the kinds run side by side.
class StreamReplay : public ChatTest, public ::testing::WithParamInterface<AiProviderKind> {
 protected:
  // A short stall bound, so that a stalled reply ends within the test.
  void configure(AiStateOptions& options) override { options.limits.stall = kStall; }
  static constexpr milliseconds kStall{1000};
};

struct Seen {
  std::string end;       // the type of the run's last event
  std::string text;      // the text the author was shown
  std::string message;   // the failure's words, for a failed run
};

struct ReplayCase {
  std::string name;
  std::function<ScriptedAnswer(const StreamForm&)> answer;
  Seen expected;
  // The author's project must stay as it was (a call that did not arrive whole).
  bool tool_cut = false;
  // Run for the first kind of each streaming format only: a stall lasts the client's bound and
  // the few seconds over which libcurl averages the speed it checks against it.
  bool once_per_format = false;
};

TEST_P(StreamReplay, ShowsTheTextSoFarAndEndsInWords) {
  // Told of the server the families' requests go to.
  const std::string at = server_.base_url("/");
  // A connection that breaks off after some of the answer reached the window, and one before.
  const std::string broke_off = answer_broke_off_message(platform::HttpError{platform::HttpErrorKind::body}, at);
  const std::string broke_off_before_text =
      request_rejected_message(platform::HttpError{platform::HttpErrorKind::body}, at);
  const std::string unreadable = request_rejected_message(platform::HttpError{platform::HttpErrorKind::decode}, at);
  // A stall ends at the client's bound, which libcurl tells as a time-out.
  const std::string stalled = request_rejected_message(
      platform::HttpError{platform::HttpErrorKind::body, 0, {}, static_cast<int>(CURLE_OPERATION_TIMEDOUT)}, at);
  // The provider's own failure ends the answer where it came: alone it is the failure, after
  // some of the answer it says that what arrived is kept.
  const std::string overloaded = answer_stopped_by_provider_message("Overloaded");
  // An answer the provider stopped at its length limit is cut short and ends the same way.
  const std::string at_limit = answer_stopped_by_provider_message(kAnswerAtLengthLimit);
  const std::vector<std::string> big = long_reply(2u << 20);
  const std::string big_text = joined_pieces(big);
  const std::string one_event(2u << 20, 'x');

  const std::vector<ReplayCase> cases = {
      {"one byte per write",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events(kPieces) + f.end, 1); },
       {"completed", kWhole, ""}},
      {"a reply of megabytes",
       [&](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events(big) + f.end, 16 * 1024); },
       {"completed", big_text, ""}},
      {"one event of megabytes in small writes",
       [&](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events({one_event}) + f.end, 1024); },
       {"completed", one_event, ""}},
      {"a stall after some text",
       [](const StreamForm& f) { return ending_early(f.prelude + f.text_events(kBefore), true); },
       {"failed", kBeforeText, stalled}, false, true},
      {"the connection breaks off after some text",
       [](const StreamForm& f) { return ending_early(f.prelude + f.text_events(kBefore), false); },
       {"failed", kBeforeText, broke_off}},
      {"the connection breaks off before any text",
       [](const StreamForm& f) { return ending_early(f.prelude, false); },
       {"failed", "", broke_off_before_text}},
      {"a body announced longer than it is",
       [](const StreamForm& f) {
         // Half of it is sent: the text events, then the connection closes.
         const std::string sent = f.prelude + f.text_events(kBefore);
         ScriptedAnswer answer;
         answer.content_type = "text/event-stream";
         answer.body = sent + std::string(sent.size(), '\n');
         answer.cut_short = true;
         return answer;
       },
       {"failed", kBeforeText, broke_off}},
      // An event that cannot be read is passed over; bytes that are no UTF-8 and lone surrogate
      // escapes inside the text read as U+FFFD: the reply goes on.
      {"a data line that is no JSON",
       [](const StreamForm& f) { return streamed_answer(f.around("data: {\"choices\":[{\"delta\":\n\n"), 5); },
       {"completed", kBeforeText + " and after.", ""}},
      {"a data line that is no UTF-8",
       [](const StreamForm& f) { return streamed_answer(f.around(f.text_event("\xC3(")), 64); },
       {"completed", kBeforeText + "\xEF\xBF\xBD( and after.", ""}},
      {"lone surrogate escapes in the text",
       [](const StreamForm& f) {
         // Escapes the quoting of the piece would double are put into the event as they are.
         std::string event = f.text_event("@");
         event.replace(event.find('@'), 1, R"(a\ud800b\udc00c\\ud800d\ud83d\ude00)");
         return streamed_answer(f.around(event), 6);
       },
       {"completed", kBeforeText + "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\\ud800d\xF0\x9F\x98\x80 and after.", ""}},
      {"events without data, comments and ids are passed over",
       [](const StreamForm& f) {
         return streamed_answer(f.around("event: ping\n\n: keep-alive\n\nid: 7\nretry: 10\n\n"), 3);
       },
       {"completed", kBeforeText + " and after.", ""}},
      {"a line longer than the bound",
       [](const StreamForm& f) {
         // The reading stops at the bound: the server would go on holding the line open.
         ScriptedAnswer answer = streamed_answer(
             f.prelude + f.text_events(kBefore) + "data: " + std::string(kMaxSseBlockBytes + 10, 'y'), 256 * 1024);
         answer.hold_open = true;
         return answer;
       },
       {"failed", kBeforeText, unreadable}},
      {"a body that ends without the family's end",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events(kBefore), 9); },
       {"failed", kBeforeText, broke_off}},
      {"a last event without the blank line after it",
       [](const StreamForm& f) {
         std::string body = f.prelude + f.text_events(kPieces) + f.end;
         body.resize(body.size() - 2);
         return streamed_answer(body, 11);
       },
       {"completed", kWhole, ""}},
      {"CRLF lines",
       [](const StreamForm& f) {
         std::string body;
         for (char c : f.prelude + f.text_events(kPieces) + f.end) {
           if (c == '\n') body += '\r';
           body += c;
         }
         return streamed_answer(body, 2);
       },
       {"completed", kWhole, ""}},
      {"the connection breaks off inside a tool call",
       [](const StreamForm& f) { return ending_early(cut_in_the_call(f.with_call), false); },
       {"failed", "Adding ", broke_off}, true},
      {"the provider's failure before any text",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.error_event, 4); },
       {"failed", "", "Overloaded"}},
      {"the provider's failure after some text",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events(kBefore) + f.error_event, 4); },
       {"failed", kBeforeText, overloaded}},
      {"the provider's failure, then the connection held open",
       [](const StreamForm& f) {
         // Nothing after the failure is the answer: the reading stops at it.
         ScriptedAnswer answer = streamed_answer(f.prelude + f.text_events(kBefore) + f.error_event, 8);
         answer.hold_open = true;
         return answer;
       },
       {"failed", kBeforeText, overloaded}},
      {"the provider's failure inside a tool call",
       [](const StreamForm& f) { return streamed_answer(cut_in_the_call(f.with_call) + "\n\n" + f.error_event, 6); },
       {"failed", "Adding ", overloaded}, true},
      {"the provider's failure just before the answer's end",
       [](const StreamForm& f) {
         // Only the answer's own end makes its calls whole: a call before the failure does not run.
         std::string body = f.with_call;
         body.insert(body.rfind("\n\n", body.size() - 3) + 2, f.error_event);
         return streamed_answer(body, 6);
       },
       {"failed", "Adding ", overloaded}, true},
      {"the provider stops the answer at its length limit",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.text_events(kBefore) + f.length_end, 5); },
       {"failed", kBeforeText, at_limit}},
      {"the provider stops the answer at its length limit before any text",
       [](const StreamForm& f) { return streamed_answer(f.prelude + f.length_end, 5); },
       {"failed", "", std::string(kAnswerAtLengthLimit)}},
      {"a stall inside a tool call",
       [](const StreamForm& f) { return ending_early(cut_in_the_call(f.with_call), true); },
       {"failed", "Adding ", stalled}, true, true},
  };

  const std::vector<std::string> titles = card_titles(project_of("main"));
  const AiProviderKind kind = GetParam();
  const StreamForm form = form_of(kind);
  bool first_of_format = false;
  for (const AiProviderKind other : every_kind()) {
    if (form_of(other).format != form.format) continue;
    first_of_format = other == kind;
    break;
  }
  (void)config_->remove("p1");
  add_provider(kind);
  for (const ReplayCase& c : cases) {
    if (c.once_per_format && !first_of_format) continue;
    SCOPED_TRACE(kind_name(kind) + " (" + form.format + "): " + c.name);
    server_.answer(c.answer(form));
    const std::size_t before = events_->chat().size();
    const std::size_t requests = server_.request_count();
    Result<std::string> id = start();
    ASSERT_TRUE(id.ok()) << id.message();
    // A held answer is let go only after the run ended: the client ends a stall by itself. The
    // bound is only for a run that never ends: a reply of megabytes under the sanitizers, beside
    // the other suites, takes tens of seconds.
    ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(180))) << "the run did not end";
    server_.release_held();

    std::vector<json::Value> events = events_->chat();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_FALSE(events.empty());
    const Seen seen{events.back().find("type")->as_string(), answer_text(events),
                    events.back().find("message") ? events.back().find("message")->as_string() : ""};
    EXPECT_EQ(seen.end, c.expected.end);
    EXPECT_EQ(seen.message, c.expected.message);
    EXPECT_EQ(seen.text.size(), c.expected.text.size());
    EXPECT_TRUE(seen.text == c.expected.text) << seen.text.substr(0, 200);
    // One request, no tool step, and a failed run's reply is never followed by a completion.
    EXPECT_EQ(server_.request_count(), requests + 1);
    std::size_t ends = 0;
    for (const json::Value& event : events) {
      const std::string& type = event.find("type")->as_string();
      EXPECT_NE(type, "toolStarted");
      ends += type == "completed" || type == "failed" || type == "cancelled";
    }
    EXPECT_EQ(ends, 1u);
    if (c.tool_cut) {
      EXPECT_EQ(card_titles(project_of("main")), titles);
    }
  }
}

// The same answers without a fault run their tool and end: the cases above fail for their
// fault, not for their script.
TEST_P(StreamReplay, TheWholeCallRuns) {
  const AiProviderKind kind = GetParam();
  const StreamForm form = form_of(kind);
  (void)config_->remove("p1");
  add_provider(kind);
  server_.answer(streamed_answer(form.with_call, 13));
  server_.answer(streamed_answer(form.prelude + form.text_events({"Added."}) + form.end, 5));
  const std::size_t before = events_->chat().size();
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(20)));
  std::vector<json::Value> events = events_->chat();
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(events.back().find("type")->as_string(), "completed");
  EXPECT_EQ(answer_text(events), "Adding Added.");
  EXPECT_EQ(card_titles(project_of("main")).back(), "Cut");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StreamReplay, ::testing::ValuesIn(every_kind()),
                         [](const ::testing::TestParamInfo<AiProviderKind>& info) {
                           std::string name = kind_name(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace norvi::ai::testing
