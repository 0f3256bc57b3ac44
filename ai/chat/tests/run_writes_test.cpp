// A chat run writes itself into its conversation file: each text entry when it ends, byte for
// byte as streamed, before the tool call that ends it; each tool call and its outcome; the calls
// still open as "stopped" when the run is cancelled; and the event after each write tells the
// window what the conversation now holds, or in words why a write failed.

#include <gtest/gtest.h>

#include <fstream>

#include "ai/chat/run_writes.hpp"
#include "ai/chat/tests/chat_test_support.hpp"
#include "ai/conversations/conversation_store.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "core/json/read.hpp"

namespace norvi::ai::testing {
namespace {

class RunConversationWrites : public ChatTest {
 protected:
  // A conversation of the project holding the author's message, as the window writes it before
  // the run; the run then writes into it.
  void SetUp() override {
    ChatTest::SetUp();
    auto created = create_conversation(*workspace_, "main", std::string("Chat"), std::nullopt);
    ASSERT_TRUE(created.ok()) << created.message();
    conversation_ = created.value().id;
    ASSERT_TRUE(append_conversation_message(*workspace_, "main", conversation_, "user", "Hello").ok());
  }

  records::StoredConversation stored() {
    auto read = get_conversation(*workspace_, "main", conversation_);
    EXPECT_TRUE(read.ok() && read.value().has_value());
    return read.ok() && read.value() ? **read : records::StoredConversation{};
  }

  // What the window holds once it took every event's "stored" items in: the conversation before
  // the run with each item put in place of the one of its id or after the others, a message
  // with the text the window heard since the last tool call.
  std::vector<std::string> window_items(const std::vector<json::Value>& events, std::vector<json::Value> items) {
    std::string text;
    for (const json::Value& event : events) {
      const std::string type = event.find("type")->as_string();
      if (type == "textDelta") text += event.find("text")->as_string();
      if (const json::Value* note = event.find("stored")) {
        for (json::Value item : note->find("items")->as_array()) {
          if (item.find("kind")->as_string() == "message") item.as_object().set("content", text);
          auto same = std::find_if(items.begin(), items.end(),
                                   [&](const json::Value& held) { return *held.find("id") == *item.find("id"); });
          if (same != items.end()) *same = item;
          else items.push_back(item);
        }
      }
      if (type == "toolStarted") text.clear();
    }
    std::vector<std::string> out;
    for (const json::Value& item : items) out.push_back(json::to_compact_text(item));
    return out;
  }
  // The items as JSON values, and those as compact texts (the members in one order).
  static std::vector<json::Value> values(const records::StoredConversation& conversation) {
    std::vector<json::Value> out;
    for (const records::AiConversationItem& item : conversation.items) out.push_back(parse(json::to_compact(item)));
    return out;
  }
  static std::vector<std::string> compact(const records::StoredConversation& conversation) {
    std::vector<std::string> out;
    for (const json::Value& item : values(conversation)) out.push_back(json::to_compact_text(item));
    return out;
  }
  // Each stored item as "message:<content>" or "tool:<id>:<status>".
  static std::vector<std::string> outline(const records::StoredConversation& conversation) {
    std::vector<std::string> out;
    for (const records::AiConversationItem& item : conversation.items) {
      if (const auto* message = std::get_if<records::ConversationMessage>(&item)) {
        out.push_back("message:" + message->content);
      } else {
        const auto& call = std::get<records::ConversationToolCall>(item);
        out.push_back("tool:" + call.id + ":" + call.status);
      }
    }
    return out;
  }
  Result<std::string> start_in_conversation() {
    return chats_.start(ChatJobServices{config_, tools_, events_},
                        ChatStart{"main", conversation_, "p1", "Hello", parse("{}")});
  }
  std::vector<json::Value> run_in_conversation() {
    Result<std::string> id = start_in_conversation();
    EXPECT_TRUE(id.ok()) << (id ? "" : id.message());
    EXPECT_TRUE(events_->wait_for_end());
    EXPECT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(10)));
    return events_->chat();
  }

  std::string conversation_;
};

const json::Value* event_of(const std::vector<json::Value>& events, std::string_view type) {
  for (const json::Value& event : events) {
    if (event.find("type")->as_string() == type) return &event;
  }
  return nullptr;
}

TEST_F(RunConversationWrites, EachTextEntryIsStoredBeforeTheToolCallThatEndsItAndTheWindowHoldsWhatWasStored) {
  add_provider(AiProviderKind::OpenAi);
  const records::StoredConversation before = stored();
  server_.answer(streamed_answer(openai_stream({"Let me ", "look."}, {{"c1", "list_boards", {"{}"}},
                                                                      {"c2", "get_card_body", {"{\"card\":\"Nowhere\"}"}}})));
  server_.answer(streamed_answer(openai_stream({"One board, ", "no such card."})));
  const std::vector<json::Value> events = run_in_conversation();
  ASSERT_EQ(events.back().find("type")->as_string(), "completed");

  const records::StoredConversation after = stored();
  EXPECT_EQ(outline(after), (std::vector<std::string>{"message:Hello", "message:Let me look.", "tool:c1:completed",
                                                      "tool:c2:failed", "message:One board, no such card."}));
  const auto& failed = std::get<records::ConversationToolCall>(after.items[3]);
  EXPECT_EQ(failed.error_summary.value_or(""), tool_error_summary("Card not found"));
  EXPECT_EQ(failed.run_id, events[0].find("runId")->as_string());
  // The first text entry and the first call were written for the call's start, the text first.
  const json::Value* started = event_of(events, "toolStarted");
  ASSERT_NE(started, nullptr);
  const json::Array& first = started->find("stored")->find("items")->as_array();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].find("kind")->as_string(), "message");
  EXPECT_EQ(first[0].find("content")->as_string(), "");
  EXPECT_EQ(first[1].find("status")->as_string(), "running");
  // Nothing of the reply's text went back in the events but the deltas.
  for (const json::Value& event : events) {
    if (event.find("type")->as_string() != "textDelta") {
      EXPECT_EQ(json::to_compact_text(event).find("look."), std::string::npos) << json::to_compact_text(event);
    }
  }
  // The window's copy, built from the events and the text it heard, is the stored conversation.
  EXPECT_EQ(window_items(events, values(before)), compact(after));
  EXPECT_EQ(events.back().find("stored")->find("updatedAt")->as_string(), after.updated_at);
  EXPECT_EQ(events.back().find("saveFailure"), nullptr);
}

// Some local servers name every call "call_0", in every round of every run: each outcome is
// written onto its own run's call, the latest of that id, and the event after it carries that call.
TEST_F(RunConversationWrites, ACallIdTheProviderReusesIsMatchedWithinItsOwnRun) {
  add_provider(AiProviderKind::OpenAi);
  server_.answer(streamed_answer(openai_stream({}, {{"call_0", "list_boards", {"{}"}}})));
  server_.answer(streamed_answer(openai_stream({"Reply one."})));
  const std::vector<json::Value> first = run_in_conversation();
  ASSERT_EQ(first.back().find("type")->as_string(), "completed");
  server_.answer(streamed_answer(openai_stream({}, {{"call_0", "get_card_body", {"{\"card\":\"Nowhere\"}"}}})));
  server_.answer(streamed_answer(openai_stream({}, {{"call_0", "list_boards", {"{}"}}})));
  server_.answer(streamed_answer(openai_stream({"Reply two."})));
  std::vector<json::Value> second = run_in_conversation();
  second.erase(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(first.size()));
  ASSERT_EQ(second.back().find("type")->as_string(), "completed");

  const records::StoredConversation after = stored();
  EXPECT_EQ(outline(after),
            (std::vector<std::string>{"message:Hello", "tool:call_0:completed", "message:Reply one.",
                                      "tool:call_0:failed", "tool:call_0:completed", "message:Reply two."}));
  const std::string run_one = first[0].find("runId")->as_string();
  const std::string run_two = second[0].find("runId")->as_string();
  ASSERT_NE(run_one, run_two);
  std::vector<std::string> runs;
  for (std::size_t at : {1u, 3u, 4u}) runs.push_back(std::get<records::ConversationToolCall>(after.items[at]).run_id);
  EXPECT_EQ(runs, (std::vector<std::string>{run_one, run_two, run_two}));
  // Each outcome's event carries the call it was written onto.
  std::vector<std::string> told;
  for (const json::Value& event : second) {
    const std::string type = event.find("type")->as_string();
    if (type != "toolCompleted" && type != "toolFailed") continue;
    const json::Array& items = event.find("stored")->find("items")->as_array();
    ASSERT_EQ(items.size(), 1u);
    told.push_back(items[0].find("status")->as_string() + "@" + items[0].find("runId")->as_string());
  }
  EXPECT_EQ(told, (std::vector<std::string>{"failed@" + run_two, "completed@" + run_two}));
}

TEST_F(RunConversationWrites, AReplyOfManyFramesIsStoredWholeAndABlankEntryIsNot) {
  add_provider(AiProviderKind::Anthropic);
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < 4000; ++i) pieces.push_back("w" + std::to_string(i) + (i % 9 == 8 ? "\n\n" : " ") + "\xC3\xA9");
  server_.answer(streamed_answer(anthropic_stream({" \n", "\xC2\xA0"}, {{"tu_1", "list_boards", {}}}), 16));
  server_.answer(streamed_answer(anthropic_stream(pieces), 24));
  const std::vector<json::Value> events = run_in_conversation();
  ASSERT_EQ(events.back().find("type")->as_string(), "completed");
  EXPECT_EQ(outline(stored()),
            (std::vector<std::string>{"message:Hello", "tool:tu_1:completed", "message:" + joined_pieces(pieces)}));
}

TEST_F(RunConversationWrites, ACancelStoresTheTextSoFarAndStopsTheCallThatWaitsForTheAuthor) {
  add_provider(AiProviderKind::OpenAi, "sk-test", false);
  server_.answer(streamed_answer(openai_stream({"Adding it."}, {{"a", "create_card", {"{\"title\":\"Held\"}"}}})));
  Result<std::string> id = start_in_conversation();
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(events_->wait_for_type("pendingMutation"));
  chats_.cancel(*id);
  ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(5)));
  const std::vector<json::Value> events = events_->chat();
  ASSERT_EQ(events.back().find("type")->as_string(), "cancelled");
  const records::StoredConversation after = stored();
  EXPECT_EQ(outline(after), (std::vector<std::string>{"message:Hello", "message:Adding it.", "tool:a:stopped"}));
  const json::Array& stopped = events.back().find("stored")->find("items")->as_array();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(json::to_compact_text(stopped[0]), compact(after).back());
}

TEST_F(RunConversationWrites, AFailedWriteIsToldInTheEventAfterItAndTheRunGoesOn) {
  add_provider(AiProviderKind::OpenAi);
  server_.answer(streamed_answer(openai_stream({"Checking."}, {{"c1", "list_boards", {"{}"}}})));
  server_.answer(streamed_answer(openai_stream({"Done."})));
  // The conversation file holds no conversation any more.
  const auto folder = conversations_dir(root_);
  ASSERT_TRUE(folder.ok());
  std::ofstream(*folder / (conversation_ + ".json"), std::ios::trunc) << "not a conversation";
  const std::vector<json::Value> events = run_in_conversation();
  ASSERT_EQ(events.back().find("type")->as_string(), "completed");

  const json::Value* started = event_of(events, "toolStarted");
  ASSERT_NE(started, nullptr);
  const std::string tool_failure = started->find("saveFailure")->as_string();
  EXPECT_EQ(tool_failure.rfind(std::string(kToolActivityNotSaved) + ": ", 0), 0u) << tool_failure;
  const std::string end_failure = events.back().find("saveFailure")->as_string();
  EXPECT_EQ(end_failure.rfind(std::string(kFinishedReplyNotSaved) + ": ", 0), 0u) << end_failure;
  // The store's own words follow.
  EXPECT_GT(end_failure.size(), kFinishedReplyNotSaved.size() + 2);
  EXPECT_EQ(events.back().find("stored"), nullptr);
}

TEST_F(RunConversationWrites, ARunWhoseConversationIsGoneSaysSoForEachEntry) {
  add_provider(AiProviderKind::OpenAi);
  server_.answer(streamed_answer(openai_stream({"Gone."})));
  ASSERT_TRUE(delete_conversation(*workspace_, "main", conversation_).ok());
  const std::vector<json::Value> events = run_in_conversation();
  EXPECT_EQ(events.back().find("saveFailure")->as_string(),
            std::string(kFinishedReplyNotSaved) + ": " + std::string(kConversationNotFound));
}

TEST_F(RunConversationWrites, ACancelledRunWhoseConversationIsGoneSaysTheReplyWasNotSaved) {
  add_provider(AiProviderKind::OpenAi);
  answer_thinking_then_hold();
  Result<std::string> id = start_in_conversation();
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(events_->wait_for_type("textDelta"));
  ASSERT_TRUE(delete_conversation(*workspace_, "main", conversation_).ok());
  chats_.cancel(*id);
  ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(5)));
  const std::vector<json::Value> events = events_->chat();
  ASSERT_EQ(events.back().find("type")->as_string(), "cancelled");
  EXPECT_EQ(events.back().find("saveFailure")->as_string(),
            std::string(kReplyNotSaved) + ": " + std::string(kConversationNotFound));
}

TEST(BlankReplyText, CountsTheWhiteSpaceTheWindowTrims) {
  struct Case {
    std::string_view text;
    bool blank;
  };
  for (const Case& c : {Case{"", true}, Case{" \t\r\n\v\f", true}, Case{"\xC2\xA0\xE2\x80\x83\xE3\x80\x80", true},
                        Case{"\xEF\xBB\xBF \xE2\x80\xA8", true}, Case{"\xC2\x85", false}, Case{" x ", false},
                        Case{"\xE2\x80\x8B", false}, Case{"\xFF", false}}) {
    EXPECT_EQ(blank_reply_text(c.text), c.blank) << c.text;
  }
}

}  // namespace
}  // namespace norvi::ai::testing
