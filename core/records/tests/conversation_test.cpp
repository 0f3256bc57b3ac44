/*
 * Checks how conversations, their items, the conversation index, the inputs of the conversation
 * commands and the memory state are written and read. A stored conversation goes through
 * parse_stored_conversation_json, which reads the text and also brings older schema versions to
 * the current form, so its tests compare what is written back after reading. The item tests use
 * both roads, text and parsed value, and expect the same messages from each; the command inputs
 * are read from values only. sample_conversation and kConversationFile are two sides of one record
 * and must be changed together.
 */
#include "core/records/conversation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::expect_failures_on_both_roads;
using side_testing::expect_text_failures;
using side_testing::expect_value_failures;
using side_testing::read_value;

// Holds one item of each kind, a timeline context and both model context members, so the golden
// text shows them all. The tool call leaves its arguments, error summary and completion time
// unset, to show which absent members are still written.
StoredConversation sample_conversation() {
  StoredConversation c;
  c.id = "c1";
  c.title = "Timeline";
  c.type = "timeline";
  // The kind is a plain string held in the context itself, so it has to be given here along with
  // the board id.
  c.context = TimelineConversationContext{"timeline", "b1"};
  c.updated_at = "2026-01-12T09:30:05.042Z";
  // Nested from the outside in: one message, one attachment, one issue, one card id. The order of
  // the two emplace_back calls is the order of the items in the file.
  c.items.emplace_back(ConversationMessage{
      "m1", "assistant", "Two issues", "2026-01-12T09:30:00.000Z",
      {TimelineIssueReportAttachment{"timelineIssueReport", "b1", {{"Out of order", {"c2"}}}}}});
  ConversationToolCall call;
  call.id = "t1";
  call.run_id = "r1";
  call.tool_name = "search_cards";
  call.display_name = "Search cards";
  call.status = "completed";
  // Given as ok, count but written as count, ok: the members of a free JSON value come out sorted
  // by name, while those of the records keep a fixed order.
  call.result_summary = json::Value(json::Object::from_members({{"ok", true}, {"count", 2}}));
  call.started_at = "2026-01-12T09:30:01.000Z";
  call.duration_ms = 12;
  c.items.emplace_back(std::move(call));
  c.model_context_summary = "Earlier: setup";
  // Names the message added above by its id.
  c.model_context_summary_through_item_id = "m1";
  return c;
}

// Compared byte for byte, so the two-space indentation counts and no newline may follow the last
// brace. The unset arguments are written as null, whereas the unset errorSummary and completedAt
// do not appear.
constexpr std::string_view kConversationFile = R"({
  "schemaVersion": 4,
  "id": "c1",
  "title": "Timeline",
  "type": "timeline",
  "context": {
    "kind": "timeline",
    "boardId": "b1"
  },
  "updatedAt": "2026-01-12T09:30:05.042Z",
  "items": [
    {
      "kind": "message",
      "id": "m1",
      "role": "assistant",
      "content": "Two issues",
      "createdAt": "2026-01-12T09:30:00.000Z",
      "attachments": [
        {
          "kind": "timelineIssueReport",
          "boardId": "b1",
          "issues": [
            {
              "message": "Out of order",
              "cardIds": [
                "c2"
              ]
            }
          ]
        }
      ]
    },
    {
      "kind": "toolCall",
      "id": "t1",
      "runId": "r1",
      "toolName": "search_cards",
      "displayName": "Search cards",
      "status": "completed",
      "arguments": null,
      "resultSummary": {
        "count": 2,
        "ok": true
      },
      "startedAt": "2026-01-12T09:30:01.000Z",
      "durationMs": 12
    }
  ],
  "modelContextSummary": "Earlier: setup",
  "modelContextSummaryThroughItemId": "m1"
})";

TEST(StoredConversation, FileGoldenAndRoundTrip) {
  EXPECT_EQ(write_conversation(sample_conversation()), kConversationFile);
  // The second argument is the file name that the message for an unsupported version quotes; it
  // plays no part in a successful reading.
  auto back = parse_stored_conversation_json(kConversationFile, "c1.json");
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, sample_conversation());
}

TEST(StoredConversation, NewConversationCompactForms) {
  StoredConversation c;
  c.id = "c2";
  c.title = "Chat";
  c.type = "chat";
  c.updated_at = "U";
  // Without a context or summaries those members are left out, but the empty items list is still
  // written. The version is written as 4 although the test never sets it.
  EXPECT_EQ(json::to_compact(c), R"({"schemaVersion":4,"id":"c2","title":"Chat","type":"chat","updatedAt":"U","items":[]})");
  // The summary keeps id, title, type, context and updatedAt, and drops the version, the items and
  // the model context members.
  EXPECT_EQ(json::to_compact(conversation_summary(sample_conversation())),
            R"({"id":"c1","title":"Timeline","type":"timeline","context":{"kind":"timeline","boardId":"b1"},)"
            R"("updatedAt":"2026-01-12T09:30:05.042Z"})");
  EXPECT_EQ(json::to_compact(std::optional<StoredConversation>()), "null");
}

// Each file is read and brought to the current form; the outcome is its compact text or the
// failure.
TEST(StoredConversation, UpgradeTable) {
  // Members without their braces, so that each case can append its own. The text is 51 characters
  // long and the failure columns below count on it: the opening brace, these 51 and the 19 of
  // ,"schemaVersion":-1 end at column 71. Changing a value here to one of another length moves
  // both columns in the table.
  constexpr std::string_view head = R"("id":"c1","title":"T","type":"chat","updatedAt":"U")";
  const std::string written_head = std::string(R"({"schemaVersion":4,)") + std::string(head);
  // A version 1 message has no kind; m1_item is the same message as it is written after the
  // upgrade, with kind put first.
  const std::string m1 = R"({"id":"m1","role":"user","content":"Hi","createdAt":"A"})";
  const std::string m1_item = R"({"kind":"message","id":"m1","role":"user","content":"Hi","createdAt":"A"})";
  const std::string m2_item = R"({"kind":"message","id":"m2","role":"assistant","content":"Yo","createdAt":"B"})";
  // Builds both the stored and the expected call, so a row using it shows that the upgrade changes
  // the status and nothing else.
  auto tool = [](std::string_view status) {
    return std::string(R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":")") +
           std::string(status) + R"(","arguments":{"q":1},"startedAt":"S"})";
  };
  // The outcome is either the whole compact text or the whole failure message, so one comparison
  // serves accepted and refused files alike.
  struct Case {
    std::string members;  // after the common head
    std::string outcome;
  };
  // In version 1 the items member is ignored even when messages is absent, which is why the null
  // version with only items ends up empty. A call still "running" in the file is read as
  // "stopped", while "failed" stays. The blank board id is made of a space, a tab and U+3000,
  // written as JSON escapes, so blank is wider than ASCII. A context of another kind is dropped
  // quietly, but a timeline context without boardId refuses the whole file, at column 100, where
  // the context object closes.
  const Case cases[] = {
      // Version 1 (absent, 0, 1 or null) takes its items from "messages".
      {",\"messages\":[" + m1 + "]", written_head + ",\"items\":[" + m1_item + "]}"},
      {",\"schemaVersion\":0,\"messages\":[" + m1 + "]", written_head + ",\"items\":[" + m1_item + "]}"},
      {",\"schemaVersion\":1,\"messages\":[" + m1 + "],\"items\":[" + m2_item + "]",
       written_head + ",\"items\":[" + m1_item + "]}"},
      {",\"schemaVersion\":null,\"items\":[" + m2_item + "]", written_head + ",\"items\":[]}"},
      // Versions 2 to 4 keep "items" and drop "messages".
      {",\"schemaVersion\":3,\"messages\":[" + m1 + "],\"items\":[" + m2_item + "]",
       written_head + ",\"items\":[" + m2_item + "]}"},
      {",\"schemaVersion\":2,\"items\":[" + tool("running") + "," + tool("failed") + "]",
       written_head + ",\"items\":[" + tool("stopped") + "," + tool("failed") + "]}"},
      // Contexts other than a timeline context with a non-blank board are dropped.
      {R"(,"schemaVersion":4,"context":{"kind":"timeline","boardId":"b1"})",
       std::string(R"({"schemaVersion":4,"id":"c1","title":"T","type":"chat","context":{"kind":"timeline","boardId":"b1"},"updatedAt":"U","items":[]})")},
      {R"(,"schemaVersion":4,"context":{"kind":"timeline","boardId":" \t\u3000"})", written_head + ",\"items\":[]}"},
      {R"(,"schemaVersion":4,"context":{"kind":"board","boardId":"b1"})", written_head + ",\"items\":[]}"},
      {R"(,"schemaVersion":4,"context":null)", written_head + ",\"items\":[]}"},
      // Empty summaries are absent.
      {R"(,"schemaVersion":4,"modelContextSummary":"","modelContextSummaryThroughItemId":"m1")",
       written_head + R"(,"items":[],"modelContextSummaryThroughItemId":"m1"})"},
      // Refused files.
      {R"(,"schemaVersion":5,"items":[])", "conversation /p/c1.json uses unsupported schema version 5"},
      {R"(,"schemaVersion":-1)", "invalid value: integer `-1`, expected u32 at line 1 column 71"},
      {R"(,"schemaVersion":4,"context":{"kind":"timeline"})", "missing field `boardId` at line 1 column 100"},
  };
  for (const Case& c : cases) {
    const std::string text = "{" + std::string(head) + c.members + "}";
    auto read = parse_stored_conversation_json(text, "/p/c1.json");
    // The input text is printed on a mismatch, since the rows carry no names.
    EXPECT_EQ(read ? json::to_compact(*read) : read.message(), c.outcome) << text;
  }
}

TEST(StoredConversation, ArrayFormAndMissingMembers) {
  // The places are schemaVersion, id, title, type, context and updatedAt. The context needs its
  // null to hold the place, while the four elements after updatedAt may be left off.
  auto read = parse_stored_conversation_json(R"([4,"c1","T","chat",null,"U"])", "c1.json");
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->id, "c1");
  // Four elements fail at place 4, so even the optional context must be present in the array form.
  // A repeated member is refused instead of the last one winning.
  expect_text_failures<StoredConversationFile>({
      {R"([4,"c1","T","chat"])", "invalid length 4, expected struct StoredConversation with 10 elements"},
      {R"({"title":"T","type":"chat"})", "missing field `id`"},
      {R"({"id":"c","title":"T","type":"chat"})", "missing field `updatedAt`"},
      {R"({"id":"c","title":"T","type":"chat","updatedAt":"U","id":"d"})", "duplicate field `id`"},
  });
}

TEST(AiConversationItem, ReadingRules) {
  // The tag may stand last; it is written first; an empty attachment list is left out.
  auto item = side_testing::read_both<AiConversationItem>(
      R"({"id":"m","role":"user","content":"","createdAt":"A","attachments":[],"kind":"message"})");
  // An empty content is kept although an empty attachment list is not.
  EXPECT_EQ(json::to_compact(item), R"({"kind":"message","id":"m","role":"user","content":"","createdAt":"A"})");
  // resultSummary null is absent; arguments null is kept.
  auto call = side_testing::read_both<AiConversationItem>(
      R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"completed",)"
      R"("arguments":null,"resultSummary":null,"errorSummary":null,"startedAt":"S","completedAt":null,"durationMs":null})");
  EXPECT_EQ(json::to_compact(call),
            R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"completed",)"
            R"("arguments":null,"startedAt":"S"})");
  // The kind is matched with its exact letter case. In the array form it is taken off before
  // counting: ["message","m","user","x"] leaves three elements of the five, hence length 3. For
  // durationMs a negative integer is an invalid value, but a fraction is an invalid type.
  expect_failures_on_both_roads<AiConversationItem>({
      {R"({"id":"m"})", "missing field `kind`"},
      {R"({"kind":"tool_call"})", "unknown variant `tool_call`, expected `message` or `toolCall`"},
      {R"({"kind":"Message"})", "unknown variant `Message`, expected `message` or `toolCall`"},
      {R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"s","startedAt":"S"})",
       "missing field `arguments`"},
      {R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"s","arguments":1})",
       "missing field `startedAt`"},
      {R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"s","arguments":1,"startedAt":"S","durationMs":-3})",
       "invalid value: integer `-3`, expected u64"},
      {R"({"kind":"toolCall","id":"t","runId":"r","toolName":"n","displayName":"N","status":"s","arguments":1,"startedAt":"S","durationMs":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"(["message","m","user","x"])", "invalid length 3, expected struct variant AiConversationItem::Message with 5 elements"},
      {R"({"kind":"message","id":"m","role":"user","content":"x","createdAt":"A","attachments":[{"kind":"k"}]})",
       "missing field `boardId`"},
      {"7", "invalid type: integer `7`, expected internally tagged enum AiConversationItem"},
  });
  // The repeated tag is checked on the text road alone, so nothing here settles what the value
  // road makes of it.
  expect_text_failures<AiConversationItem>({{R"({"kind":"message","kind":"message"})", "duplicate field `kind`"}});
}

TEST(ConversationIndex, FormsAndReading) {
  // The outer braces build the index, the inner ones its list of ids.
  EXPECT_EQ(write_conversation_index({{"c1", "c2"}}), "{\n  \"ids\": [\n    \"c1\",\n    \"c2\"\n  ]\n}");
  EXPECT_EQ(write_conversation_index({}), "{\n  \"ids\": []\n}");
  auto read = parse_conversation_index_json(R"({"ids":[]})");
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->ids.empty());
  // An empty list is fine but an absent one is refused, so an empty object does not stand for an
  // empty index. Column 2 is the closing brace, where the absence is noticed.
  auto refused = parse_conversation_index_json("{}");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "missing field `ids` at line 1 column 2");
}

TEST(ConversationInputs, ReadFromArguments) {
  // Both members may be absent from an object. The array form needs both places filled, if only
  // with null; the table below refuses [] and a lone title.
  EXPECT_EQ(read_value<CreateConversationInput>("{}"), CreateConversationInput{});
  EXPECT_EQ(read_value<CreateConversationInput>("[null,null]"), CreateConversationInput{});
  EXPECT_EQ(read_value<CreateConversationInput>(R"({"type":"chat"})"), (CreateConversationInput{std::nullopt, "chat"}));
  // An empty content is accepted; only an absent one is refused.
  EXPECT_EQ(read_value<AppendMessageInput>(R"({"role":"assistant","content":""})"), (AppendMessageInput{"assistant", ""}));
  // The arguments are kept as free JSON of any depth and are not checked against a shape.
  auto call = read_value<AppendToolCallInput>(
      R"({"id":"t","runId":"r","toolName":"n","displayName":"N","arguments":{"a":{"b":{"c":[1]}}}})");
  EXPECT_EQ(json::to_compact(call.arguments), R"({"a":{"b":{"c":[1]}}})");
  // A null is a given value here: it satisfies the required arguments, whereas leaving them out
  // fails in the table below.
  EXPECT_TRUE(read_value<AppendToolCallInput>(R"(["t","r","n","N",null])").arguments.is_null());
  // The one record expected from three spellings: optional members absent, null in an object, and
  // null in an array.
  const UpdateToolCallInput bare{"t1", "done", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(read_value<UpdateToolCallInput>(R"({"id":"t1","status":"done"})"), bare);
  EXPECT_EQ(read_value<UpdateToolCallInput>(
                R"({"id":"t1","status":"done","resultSummary":null,"errorSummary":null,"durationMs":null})"),
            bare);
  EXPECT_EQ(read_value<UpdateToolCallInput>(R"(["t1","done",null,null,null])"), bare);
  // The highest u64. A reading that passed through a double could not keep this number exactly.
  EXPECT_EQ(read_value<UpdateToolCallInput>(R"({"id":"t1","status":"done","durationMs":18446744073709551615})").duration_ms,
            18446744073709551615u);
  // The result summary takes any JSON value, here a plain string, while errorSummary in the table
  // below must be a string.
  EXPECT_EQ(read_value<UpdateToolCallInput>(R"({"id":"t1","status":"done","resultSummary":"done"})").result_summary,
            json::Value("done"));
  // The unknown member extra is ignored.
  EXPECT_EQ(read_value<UpdateConversationModelContextInput>(
                R"({"modelContextSummary":"s","modelContextSummaryThroughItemId":"m9","extra":1})"),
            (UpdateConversationModelContextInput{"s", "m9"}));

  expect_value_failures<CreateConversationInput>({
      {R"({"type":3})", "invalid type: integer `3`, expected a string"},
      {"[]", "invalid length 0, expected struct CreateConversationInput with 2 elements"},
      {R"(["title"])", "invalid length 1, expected struct CreateConversationInput with 2 elements"},
  });
  // With both members absent, role is named, as it comes first in the record.
  expect_value_failures<AppendMessageInput>({
      {R"({"role":"user"})", "missing field `content`"},
      {"{}", "missing field `role`"},
      {"5", "invalid type: integer `5`, expected struct AppendMessageInput"},
  });
  expect_value_failures<AppendToolCallInput>({
      {R"({"id":"t","runId":"r","toolName":"n","displayName":"N"})", "missing field `arguments`"},
      {R"(["t","r","n","N"])", "invalid length 4, expected struct AppendToolCallInput with 5 elements"},
  });
  // Too few elements report the place where reading stopped, 2 here, and too many report the full
  // length, 6.
  expect_value_failures<UpdateToolCallInput>({
      {R"({"id":"t1"})", "missing field `status`"},
      {R"({"id":"t1","status":"done","durationMs":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":"t1","status":"done","durationMs":12.5})", "invalid type: floating point `12.5`, expected u64"},
      {R"({"id":"t1","status":"done","errorSummary":4})", "invalid type: integer `4`, expected a string"},
      {R"(["t1","done"])", "invalid length 2, expected struct UpdateToolCallInput with 5 elements"},
      {R"(["t1","done",null,null,null,null])", "invalid length 6, expected fewer elements in array"},
  });
  // The summary itself is required, even when the item id is given.
  expect_value_failures<UpdateConversationModelContextInput>({
      {R"({"modelContextSummaryThroughItemId":"m"})", "missing field `modelContextSummary`"},
  });

  auto args = json::parse_json_value(R"({"input":{"id":"t1"}})");
  ASSERT_TRUE(args.ok());
  // The same failure as in the table above, now through the command layer, which puts the argument
  // and command names in front of it. The request points at args, which must have parsed.
  auto read = json::command_arg<UpdateToolCallInput>({"update_conversation_tool_call", "input", &*args});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid args `input` for command `update_conversation_tool_call`: missing field `status`");
}

TEST(MemoryState, FileGoldenAndReading) {
  MemoryState state;
  // The writer does not pass this on: the text below has version 1. Reading does keep the number
  // it finds, as the 9 further down shows, so this state would not survive a round trip unchanged.
  state.schema_version = 7;
  // Added before Alpha but written after it, so the file does not depend on the order in which
  // records were added.
  state.extracted["zeta"] = {"skipped_short", "1700000001"};
  state.extracted["Alpha"] = {"extracted", "1700000000"};
  state.dirty_for_consolidate = true;
  // Unlike the conversation file and the index, this text ends with a newline, which is why the
  // raw literal closes on a line of its own.
  EXPECT_EQ(write_memory_state(state), R"({
  "schemaVersion": 1,
  "extracted": {
    "Alpha": {
      "status": "extracted",
      "at": "1700000000"
    },
    "zeta": {
      "status": "skipped_short",
      "at": "1700000001"
    }
  },
  "dirtyForConsolidate": true
}
)");
  // All three members are written even at their defaults, with the empty map on one line.
  EXPECT_EQ(write_memory_state(MemoryState{}),
            "{\n  \"schemaVersion\": 1,\n  \"extracted\": {},\n  \"dirtyForConsolidate\": false\n}\n");

  auto empty = parse_memory_state_json("{}");
  ASSERT_TRUE(empty.ok());
  // An empty object reads as the default state, so each member may be absent.
  EXPECT_EQ(*empty, MemoryState{});
  // A key repeated in the map is accepted and the later record replaces the earlier one, leaving
  // one entry with status b. A repeated member of a conversation record is refused instead.
  auto repeated = parse_memory_state_json(
      R"({"schemaVersion":9,"extracted":{"c":{"status":"a","at":"1"},"c":{"status":"b","at":"2"}}})");
  ASSERT_TRUE(repeated.ok()) << repeated.message();
  EXPECT_EQ(repeated->schema_version, 9u);
  ASSERT_EQ(repeated->extracted.size(), 1u);
  EXPECT_EQ(repeated->extracted.at("c").status, "b");
  // Absent members take defaults, but an explicit null is refused. The time in at is a string even
  // when it holds only digits, so the number 5 fails.
  expect_text_failures<MemoryState>({
      {R"({"extracted":{"c":{"status":"a"}}})", "missing field `at`"},
      {R"({"extracted":{"c":{"status":"a","at":5}}})", "invalid type: integer `5`, expected a string"},
      {R"({"extracted":null})", "invalid type: null, expected a map"},
      {R"({"dirtyForConsolidate":null})", "invalid type: null, expected a boolean"},
      {R"({"extracted":{"c":["a"]}})", "invalid length 1, expected struct ExtractRecord with 2 elements"},
  });
}

}  // namespace
}  // namespace norvi::records
