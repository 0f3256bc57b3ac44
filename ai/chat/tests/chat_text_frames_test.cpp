// Streamed text crosses to the run's window at most once per frame: a reply of many small
// pieces arrives as few "textDelta" events holding every piece in order, a piece held at the
// end of a frame goes without waiting for another, and any other event of the run (a tool
// call, the end, a cancel) sends the held text before itself.

#include <gtest/gtest.h>

#include <thread>

#include "ai/chat/tests/chat_test_support.hpp"

namespace norvi::ai::testing {
namespace {

std::vector<std::string> texts(const std::vector<json::Value>& events) {
  std::vector<std::string> out;
  for (const json::Value& event : events) {
    if (event.find("type")->as_string() == "textDelta") out.push_back(event.find("text")->as_string());
  }
  return out;
}

void expect_numbered_in_order(const std::vector<json::Value>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].find("sequence")->as_unsigned(), i + 1);
}

std::vector<std::string> numbered_pieces(std::size_t count) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < count; ++i) pieces.push_back("w" + std::to_string(i) + (i % 7 == 6 ? "\n\n" : " "));
  return pieces;
}

class TextFrames : public ChatTest {};

TEST_F(TextFrames, AReplyOfThousandsOfPiecesArrivesWholeInFewEvents) {
  add_provider(AiProviderKind::OpenAi);
  const std::vector<std::string> pieces = numbered_pieces(6000);
  // Each provider event in its own chunk, as a provider writes them.
  server_.answer(streamed_answer(openai_stream(pieces), 24));
  const std::vector<json::Value> events = run_to_end();

  EXPECT_EQ(answer_text(events), joined_pieces(pieces));
  EXPECT_LT(texts(events).size(), pieces.size() / 20);
  EXPECT_EQ(events.back().find("type")->as_string(), "completed");
  expect_numbered_in_order(events);
}

TEST_F(TextFrames, TextBeforeAToolCallIsSentBeforeItAndAfterItInItsOwnEvents) {
  add_provider(AiProviderKind::Anthropic);
  const std::vector<std::string> before = numbered_pieces(400);
  const std::vector<std::string> after = numbered_pieces(300);
  server_.answer(streamed_answer(anthropic_stream(before, {{"tu_1", "list_boards", {}}}), 16));
  server_.answer(streamed_answer(anthropic_stream(after), 16));
  const std::vector<json::Value> events = run_to_end();

  std::string until_tool;
  std::string after_tool;
  bool tool_seen = false;
  for (const json::Value& event : events) {
    const std::string type = event.find("type")->as_string();
    if (type == "toolStarted") tool_seen = true;
    if (type == "textDelta") (tool_seen ? after_tool : until_tool) += event.find("text")->as_string();
  }
  EXPECT_EQ(until_tool, joined_pieces(before));
  EXPECT_EQ(after_tool, joined_pieces(after));
  expect_numbered_in_order(events);
}

// A run of its own, fed by hand: what the window hears and when.
class HeldText : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  ChatEventSink sink_{events_, std::make_shared<ChatRun>("c", "run-1", "main", std::chrono::milliseconds(40))};

  void text(std::string piece) { report_tool_activity(sink_, chat_event::TextDelta{std::move(piece)}); }
};

TEST_F(HeldText, TheFirstPieceGoesAtOnceAndTheRestAtTheEndOfTheFrameWithoutAnotherPiece) {
  text("Once");
  EXPECT_EQ(texts(events_->chat()), (std::vector<std::string>{"Once"}));
  text(" upon");
  text(" a time");
  EXPECT_EQ(texts(events_->chat()).size(), 1u);
  EXPECT_TRUE(events_->wait_for([](const std::vector<SentEvent>& sent) { return sent.size() == 2; },
                                std::chrono::seconds(5)));
  EXPECT_EQ(texts(events_->chat()), (std::vector<std::string>{"Once", " upon a time"}));
}

TEST_F(HeldText, EveryOtherEventSendsTheHeldTextFirst) {
  const std::vector<std::function<void()>> next_events = {
      [&] { report_tool_activity(sink_, chat_event::ToolStarted{"t1", "list_boards", {}, parse("{}")}); },
      [&] { report_tool_activity(sink_, chat_event::ToolCompleted{"t1", parse(R"({"applied":true})"), 1}); },
      [&] {
        std::lock_guard lock(sink_.run->emit_mutex);
        emit_ai_chat_event(*events_, *sink_.run, chat_event::Completed{});
      },
  };
  std::string expected;
  for (std::size_t i = 0; i < next_events.size(); ++i) {
    const std::string first = "a" + std::to_string(i);
    const std::string held = "b" + std::to_string(i);
    text(first);
    text(held);
    next_events[i]();
    expected += first + held;
  }
  const std::vector<SentEvent> sent = events_->all();
  std::vector<std::string> order;
  for (const SentEvent& event : sent) {
    if (event.name != kAiChatEvent) {
      order.push_back(event.name);
      continue;
    }
    const json::Value value = parse(event.payload);
    order.push_back(value.find("type")->as_string());
  }
  // Some first pieces wait for the frame as well, so only the text as a whole and the order of
  // the kinds are fixed.
  EXPECT_EQ(answer_text(events_->chat()), expected);
  std::vector<std::string> kinds;
  for (const std::string& kind : order) {
    if (kind != "textDelta" || kinds.empty() || kinds.back() != "textDelta") kinds.push_back(kind);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"textDelta", "toolStarted", "textDelta", "workspace-refresh",
                                             "toolCompleted", "textDelta", "completed"}));
  expect_numbered_in_order(events_->chat());
}

TEST_F(HeldText, AStoppedRunSendsNothingOfWhatItHeld) {
  text("Sent");
  text(" held");
  {
    std::lock_guard lock(sink_.run->emit_mutex);
    sink_.run->active.store(false);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(texts(events_->chat()), (std::vector<std::string>{"Sent"}));
}

}  // namespace
}  // namespace norvi::ai::testing
