// The conversation and project-memory commands through the dispatcher, on a real project.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/records/conversation.hpp"
#include "ipc/tests/command_harness.hpp"
#include "ai/tools/conversation_ops.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ConversationCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    app_.add_window("main");
    app_.add_window(kOther);
    app_.add_window("project-abcdefghij");
    ASSERT_TRUE(open(root_).ok);
    // A second window of the same project reaches the same conversations and memory.
    ASSERT_TRUE(workspace_->open_project_session(kOther, root_));
  }
  static constexpr const char* kOther = "project-abcdefghij";
  // The conversation of an answer, read back as a record.
  static records::StoredConversation conversation_of(const Answer& answer) {
    auto read = json::from_text<records::StoredConversation>(answer.text);
    EXPECT_TRUE(read) << answer.text;
    return read ? *read : records::StoredConversation{};
  }
  std::string file_of(const std::string& id) {
    std::ifstream in(root_ / ".norvi" / "conversations" / (id + ".json"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path root_;
};

TEST_F(ConversationCommandsTest, TheTenCommandsRoundTripThroughTheFiles) {
  Answer created = call("create_conversation", R"({"input":null})");
  ASSERT_TRUE(created.ok) << created;
  const records::StoredConversation made = conversation_of(created);
  EXPECT_EQ(made.title, "New chat");
  EXPECT_EQ(made.type, "chat");
  const std::string id_arg = R"("conversationId":")" + made.id + "\"";
  // Each change answers the compact form of what the file now holds.
  auto expect_stored = [&](const Answer& answer) {
    ASSERT_TRUE(answer.ok) << answer;
    const records::StoredConversation answered = conversation_of(answer);
    EXPECT_EQ(answer.text, json::to_compact(answered));
    EXPECT_EQ(file_of(made.id), records::write_conversation(answered));
  };
  expect_stored(call("append_conversation_message",
                     "{" + id_arg + R"(,"message":{"role":"user","content":"Keep the lamp lit"}})"));
  expect_stored(call("append_conversation_tool_call",
                     "{" + id_arg +
                         R"(,"input":{"id":"call-1","runId":"run-1","toolName":"search_cards","displayName":"Search cards","arguments":{"apiKey":"k","query":"lamp"}}})"));
  EXPECT_THAT(file_of(made.id), HasSubstr("\"apiKey\": \"[redacted]\""));
  expect_stored(call("update_conversation_tool_call",
                     "{" + id_arg + R"(,"input":{"id":"call-1","status":"completed","resultSummary":{"hits":0},"durationMs":12}})"));
  expect_stored(call("update_conversation_model_context", "{" + id_arg + R"(,"input":["Earlier","call-1"]})"));
  expect_stored(call("rename_conversation", "{\"id\":\"" + made.id + R"(","title":"Lamp"})"));

  Answer got = call("get_conversation", "{\"id\":\"" + made.id + "\"}", kOther);
  ASSERT_TRUE(got.ok) << got;
  const records::StoredConversation read = conversation_of(got);
  EXPECT_EQ(read.title, "Lamp");
  EXPECT_EQ(read.items.size(), 2u);
  EXPECT_EQ(read.model_context_summary, "Earlier");

  Answer listed = call("list_conversations", "{}", kOther);
  ASSERT_TRUE(listed.ok) << listed;
  EXPECT_EQ(listed.text, R"([{"id":")" + made.id + R"(","title":"Lamp","type":"chat","updatedAt":")" +
                             read.updated_at + "\"}]");

  Answer timeline = call("ensure_timeline_conversation", R"({"boardId":"t1","issues":[{"message":"Too early","cardIds":["c1"]}]})");
  ASSERT_TRUE(timeline.ok) << timeline;
  EXPECT_THAT(timeline.text, HasSubstr(R"("content":"I found 1 chronology issue to discuss on this Timeline.")"));

  Answer deleted = call("delete_conversation", "{\"id\":\"" + made.id + "\"}");
  ASSERT_TRUE(deleted.ok) << deleted;
  EXPECT_EQ(deleted.text, "null");
  EXPECT_EQ(call("get_conversation", "{\"id\":\"" + made.id + "\"}").text, "null");
  EXPECT_THAT(app_.events_named("workspace-refresh"), IsEmpty());
}

TEST_F(ConversationCommandsTest, TheStoresMessagesAndArgumentErrorsAreAnswered) {
  EXPECT_EQ(call("append_conversation_message", R"({"conversationId":"conversation-x","message":{"role":"user","content":"hi"}})").text,
            "conversation not found");
  EXPECT_EQ(call("update_conversation_tool_call", R"({"conversationId":"conversation-x","input":{"id":"c","status":"running"}})").text,
            "invalid terminal tool status");
  EXPECT_EQ(call("ensure_timeline_conversation", R"({"boardId":"  ","issues":[]})").text, "timeline board id is required");
  EXPECT_THAT(call("get_conversation", R"({"id":"../../project"})").text, HasSubstr("invalid conversation id"));
  Answer missing_field = call("update_conversation_model_context",
                              R"({"conversationId":"conversation-x","input":{"modelContextSummary":"s"}})");
  EXPECT_FALSE(missing_field.ok);
  EXPECT_THAT(missing_field.text, HasSubstr("input"));
}

TEST_F(ConversationCommandsTest, TheMemoryCommandsAnswerTheSummaryAndThePassReport) {
  EXPECT_EQ(call("get_project_memory_summary").text, "\"\"");
  EXPECT_EQ(call("run_project_memory_pass").text, R"({"extracted":0,"skipped":0})");
  ASSERT_TRUE(ai::remember_project_fact(*workspace_, "main", "Past tense"));
  EXPECT_EQ(call("get_project_memory_summary", "{}", kOther).text, R"("Preferences:\n- Past tense")");
  Answer created = call("create_conversation", R"({"input":{"title":"Plans"}})");
  ASSERT_TRUE(created.ok);
  EXPECT_EQ(call("run_project_memory_pass").text, R"({"extracted":0,"skipped":1})");
  EXPECT_EQ(call("get_project_memory_summary").text, R"("Project memory (preferences and decisions):\n- Past tense")");
}

TEST_F(ConversationCommandsTest, AWindowWithoutAProjectTouchesNothing) {
  app_.add_window("card-c9");
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"list_conversations", "{}"},
      {"get_conversation", R"({"id":"c"})"},
      {"create_conversation", "{}"},
      {"ensure_timeline_conversation", R"({"boardId":"t1","issues":[]})"},
      {"append_conversation_message", R"({"conversationId":"c","message":{"role":"user","content":"x"}})"},
      {"update_conversation_model_context", R"({"conversationId":"c","input":["a","b"]})"},
      {"append_conversation_tool_call",
       R"({"conversationId":"c","input":{"id":"i","runId":"r","toolName":"t","displayName":"T","arguments":null}})"},
      {"update_conversation_tool_call", R"({"conversationId":"c","input":{"id":"i","status":"failed"}})"},
      {"rename_conversation", R"({"id":"c","title":"t"})"},
      {"delete_conversation", R"({"id":"c"})"},
      {"get_project_memory_summary", "{}"},
      {"run_project_memory_pass", "{}"},
  };
  for (const auto& [command, args] : calls) {
    const Answer answer = call(command, args, "card-c9");
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.text, "no project is open in this window") << command;
  }
  EXPECT_EQ(ai::search_project_memory(*workspace_, "card-c9", "x").message(), "no project is open in this window");
  EXPECT_EQ(ai::read_project_memory(*workspace_, "card-c9", "summary").message(), "no project is open in this window");
  EXPECT_EQ(ai::remember_project_fact(*workspace_, "card-c9", "x").message(), "no project is open in this window");
  EXPECT_EQ(ai::forget_project_fact(*workspace_, "card-c9", "x").message(), "no project is open in this window");
  EXPECT_FALSE(fs::exists(root_ / ".norvi" / "conversations"));
  EXPECT_FALSE(fs::exists(root_ / ".norvi" / "memories"));
}

}  // namespace
}  // namespace norvi::ipc::testing
