// The server-sent events reader: cutting the body into blocks, reading their data lines, and
// each family's events turned into answer text and tool calls.

#include "ai/chat/sse_stream.hpp"

#include <gtest/gtest.h>

#include "ai/chat/tests/chat_test_support.hpp"

namespace norvi::ai::testing {
namespace {

// Feeds hand-written stream text to the reader and checks what comes out at each stage. SseCutter
// joins chunks and hands each finished block to a callback, collect_sse_data takes the data values
// from a block, and the family handlers turn blocks into tool calls stored in a StreamedTurn and
// text sent through a ChatEventSink. The turn and the sink carry state from one handler call to
// the next, so the order of the events matters. finish() must follow the last feed(), because a
// final block with no blank line after it is known to be complete only then.
std::vector<std::string> cut(const std::vector<std::string>& chunks) {
  std::vector<std::string> blocks;
  // A string_view owns no bytes, so each block is copied to outlive the callback.
  SseCutter cutter([&](std::string_view block) { blocks.emplace_back(block); });
  for (const std::string& chunk : chunks) cutter.feed(chunk);
  cutter.finish();
  return blocks;
}

TEST(SseCutter, CutsOnBlankLinesWhateverTheChunks) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> blocks;
  };
  const std::vector<Case> cases = {
      // one event over three chunks, read once
      {{"data: {\"a\"", ":1}\n", "\n"}, {"data: {\"a\":1}"}},
      // three events in one chunk, in order
      {{"data: 1\n\ndata: 2\n\ndata: 3\n\n"}, {"data: 1", "data: 2", "data: 3"}},
      // CRLF blocks; the earliest CRLF separator wins over an earlier LF one
      {{"data: 1\r\n\r\ndata: 2\r\n\r\n"}, {"data: 1", "data: 2"}},
      {{"data: 1\n\ndata: 2\r\n\r\n"}, {"data: 1\n\ndata: 2"}},
      // a last block without a blank line after it
      {{"data: 1\n\ndata: 2"}, {"data: 1", "data: 2"}},
      // a separator split between chunks
      {{"data: 1\r\n\r", "\ndata: 2"}, {"data: 1", "data: 2"}},
      // a character whose bytes are split between chunks is whole in its block
      {{"data: \xC3", "\xA9\n\n"}, {"data: \xC3\xA9"}},
  };
  // The first chunk labels a failing case, so a case needs at least one chunk: front() on an empty
  // vector is undefined.
  for (const Case& c : cases) EXPECT_EQ(cut(c.chunks), c.blocks) << c.chunks.front();
}

TEST(SseCutter, ABlockPastTheBoundEndsTheCutting) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> blocks;
    bool overflowed;
  };
  const std::vector<Case> cases = {
      // at the bound, in pieces: still a block
      {{"data: 12", "3456789\n\n"}, {"data: 123456789"}, false},
      // one byte past it, whether or not its end has come, and nothing after it
      {{"data: 1\n\ndata: 12345", "67890\n\ndata: 3\n\n"}, {"data: 1"}, true},
      {{"data: 1\n\ndata: 12345", "67890"}, {"data: 1"}, true},
      {{"data: 1234567890", "\n\ndata: 3\n\n"}, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> blocks;
    // The bound counts the block without its separator: "data: " is 6 bytes, so nine digits make
    // exactly 15 and pass, while ten make 16 and overflow.
    SseCutter cutter([&](std::string_view block) { blocks.emplace_back(block); }, 15);
    // Feeding goes on after an overflow on purpose. In the last case the first chunk alone is 16
    // bytes, and the complete "data: 3" block in the second must still not come out.
    for (const std::string& chunk : c.chunks) cutter.feed(chunk);
    // After an overflow finish() must not hand over the unfinished rest, which the third case
    // checks.
    cutter.finish();
    EXPECT_EQ(blocks, c.blocks) << c.chunks.front();
    EXPECT_EQ(cutter.overflowed(), c.overflowed) << c.chunks.front();
  }
}

TEST(SseData, KeepsOnlyDataLinesWithoutTheirLeadingWhiteSpace) {
  // The literal is split before "e" because a hex escape takes every hex digit that follows it.
  // The three bytes before the split are U+2003, so the white space dropped is not only ASCII.
  const std::string block = "event: x\ndata:a\ndata:   b\r\n Data: c\nDATA: d\n: comment\ndata:\xE2\x80\x83" "e\ndata";
  const std::vector<std::string_view> values = collect_sse_data(block);
  // "b" loses its three spaces and the carriage return of its CRLF. Names in another case, an
  // indented line and a bare "data" without a colon give no value.
  EXPECT_EQ(values, (std::vector<std::string_view>{"a", "b", "e"}));
}

class StreamParsers : public ::testing::Test {
 protected:
  // The three strings come back in the events as conversation id, run id and window label.
  // googletest builds a new fixture for each test, so sequence numbers start again at 1.
  void SetUp() override { sink_ = ChatEventSink{events_, std::make_shared<ChatRun>("c", "run-1", "main")}; }
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  ChatEventSink sink_;
  StreamedTurn turn_;
};

// Index 0 receives {"a" and then :1}, which join to {"a":1}. Index 2 arrives with no index 1
// before it, so the list grows to three and slot 1 stays an empty call. A whole message after the
// deltas adds no text, and a payload that is not JSON changes nothing.
TEST_F(StreamParsers, OpenAiPiecesJoinByIndexAndTextStreams) {
  for (const std::string payload : {
           R"({"choices":[{"delta":{"content":"Hel"}}]})",
           R"({"choices":[{"delta":{"content":"lo"}}]})",
           R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c1","function":{"name":"list_boards","arguments":"{\"a\""}}]}}]})",
           R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":":1}"}}]}}]})",
           R"({"choices":[{"delta":{"tool_calls":[{"index":2,"id":"c3"}]}}]})",
           R"({"choices":[{"message":{"content":"not again"}}]})",
           "not json",
       }) {
    handle_openai_sse_event("data: " + payload, turn_, sink_);
  }
  handle_openai_sse_event("data: [DONE]", turn_, sink_);
  ASSERT_EQ(turn_.tool_calls.size(), 3u);
  EXPECT_EQ(turn_.tool_calls[0].id, "c1");
  EXPECT_EQ(turn_.tool_calls[0].name, "list_boards");
  EXPECT_EQ(turn_.tool_calls[0].arguments, "{\"a\":1}");
  EXPECT_EQ(turn_.tool_calls[1].name, "");
  EXPECT_EQ(turn_.tool_calls[2].id, "c3");
  EXPECT_EQ(answer_text(events_->chat()), "Hello");
}

// The body here is bare JSON without a "data: " prefix, and it is still read. The call has no
// arguments member, so its arguments become "{}".
TEST_F(StreamParsers, OpenAiWholeMessageCallsGetEmptyObjectArguments) {
  handle_openai_sse_event(R"({"choices":[{"message":{"content":"Hi","tool_calls":[{"id":"x","function":{"name":"list_boards"}}]}}]})",
                          turn_, sink_);
  ASSERT_EQ(turn_.tool_calls.size(), 1u);
  EXPECT_EQ(turn_.tool_calls[0].arguments, "{}");
  EXPECT_EQ(answer_text(events_->chat()), "Hi");
}

// The text block takes index 0 and the tool call index 1, so slot 0 is a nameless filler that code
// walking the calls has to expect.
TEST_F(StreamParsers, AnthropicToolUseFilesAtItsBlockIndex) {
  const std::string body = anthropic_stream({"Looking"}, {{"tu_1", "get_card_body", {"{\"card\":", "\"c1\"}"}}});
  SseCutter cutter([&](std::string_view block) { handle_anthropic_sse_event(block, turn_, sink_); });
  cutter.feed(body);
  cutter.finish();
  ASSERT_EQ(turn_.tool_calls.size(), 2u);
  EXPECT_EQ(turn_.tool_calls[0].name, "");
  EXPECT_EQ(turn_.tool_calls[1].id, "tu_1");
  EXPECT_EQ(turn_.tool_calls[1].name, "get_card_body");
  EXPECT_EQ(turn_.tool_calls[1].arguments, "{\"card\":\"c1\"}");
  EXPECT_EQ(answer_text(events_->chat()), "Looking");
  EXPECT_FALSE(turn_.provider_failure);
}

TEST_F(StreamParsers, AnthropicErrorEventIsKeptAsTheProvidersFailure) {
  SseCutter cutter([&](std::string_view block) { handle_anthropic_sse_event(block, turn_, sink_); });
  cutter.feed(anthropic_error_stream("Overloaded"));
  cutter.finish();
  EXPECT_TRUE(turn_.tool_calls.empty());
  EXPECT_EQ(turn_.provider_failure, std::optional<std::string>("Overloaded"));
}

TEST_F(StreamParsers, GeminiCallsGetIdsOfTheirOwn) {
  handle_gemini_sse_event(
      R"(data: {"candidates":[{"content":{"parts":[{"text":"A"},{"functionCall":{"name":"list_boards"}},{"functionCall":{"name":"get_card_body","args":{"card":"x"}}}]}}]})",
      turn_, sink_);
  ASSERT_EQ(turn_.tool_calls.size(), 2u);
  // A Gemini call without args holds the text "null", unlike the "{}" of a whole OpenAI message.
  EXPECT_EQ(turn_.tool_calls[0].arguments, "null");
  EXPECT_EQ(turn_.tool_calls[1].arguments, R"({"card":"x"})");
  for (const StreamedToolCall& call : turn_.tool_calls) {
    // The prefix "tool-" is 5 characters, which leaves 21 to tell the calls apart.
    EXPECT_EQ(call.id.size(), 26u);
    EXPECT_EQ(call.id.rfind("tool-", 0), 0u);
  }
  EXPECT_NE(turn_.tool_calls[0].id, turn_.tool_calls[1].id);
}

TEST_F(StreamParsers, GeminiBlockedAnswerIsKeptAsTheProvidersFailure) {
  handle_gemini_sse_event(R"(data: {"promptFeedback":{"blockReason":"SAFETY"}})", turn_, sink_);
  EXPECT_EQ(turn_.provider_failure, std::optional<std::string>("The AI provider blocked this request (SAFETY)."));
}

// Only the boolean true counts as applied. The first report sends a refresh with an empty label
// and then its chat event, the second, with the string "true", sends its chat event alone: three
// in all.
TEST_F(StreamParsers, AppliedResultsRefreshEveryWindowFirstAndStoppedRunsSendNothing) {
  report_tool_activity(sink_, chat_event::ToolCompleted{"c1", parse(R"({"applied":true})"), 3});
  report_tool_activity(sink_, chat_event::ToolCompleted{"c2", parse(R"({"applied":"true"})"), 0});
  std::vector<SentEvent> sent = events_->all();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].name, "workspace-refresh");
  EXPECT_EQ(sent[0].label, "");
  // The sequence is 1 although the refresh went out first, so a refresh uses up no number.
  EXPECT_EQ(sent[1].payload,
            R"({"conversationId":"c","runId":"run-1","sequence":1,"type":"toolCompleted","toolCallId":"c1","resultSummary":{"applied":true},"durationMs":3})");
  EXPECT_EQ(sent[2].label, "main");

  // Once the run is inactive, neither chat events nor the refresh for an applied result go out, so
  // the count stays at three.
  sink_.run->active.store(false);
  report_tool_activity(sink_, chat_event::ToolCompleted{"c3", parse(R"({"applied":true})"), 0});
  report_tool_activity(sink_, chat_event::TextDelta{"late"});
  EXPECT_EQ(events_->all().size(), 3u);
}

// The third member is left empty and the display name is filled in on sending; a tool that is not
// known shows its own name.
TEST(ChatEvents, StartedToolsCarryTheirDisplayNameAndEveryMember) {
  auto events = std::make_shared<RecordingEvents>();
  ChatEventSink sink{events, std::make_shared<ChatRun>("c", "run-1", "main")};
  report_tool_activity(sink, chat_event::ToolStarted{"c1", "list_boards", {}, parse("{}")});
  report_tool_activity(sink, chat_event::ToolStarted{"c2", "no_such_tool", {}, parse("null")});
  const std::vector<json::Value> chat = events->chat();
  ASSERT_EQ(chat.size(), 2u);
  EXPECT_EQ(chat[0].find("displayName")->as_string(), tool_display_name("list_boards"));
  EXPECT_EQ(chat[1].find("displayName")->as_string(), "no_such_tool");
  // Both reports share one run, hence sequence 2. Null arguments are written out, not left off.
  EXPECT_EQ(events->all()[1].payload,
            R"({"conversationId":"c","runId":"run-1","sequence":2,"type":"toolStarted","toolCallId":"c2","toolName":"no_such_tool","displayName":"no_such_tool","arguments":null})");
}

}  // namespace
}  // namespace norvi::ai::testing
