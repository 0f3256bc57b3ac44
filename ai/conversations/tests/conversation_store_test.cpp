// The conversation store on real project folders: files written byte for byte, older versions
// read, the list, the title rule, tool-call redaction and the id check.

#include "ai/conversations/conversation_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <variant>

#include "ai/conversations/tests/support.hpp"
#include "core/json/read.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"

#include <fmt/format.h>

namespace norvi::ai::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the store's operations on a real project folder and compares what they answer with the
// bytes on disk. Files are also planted by hand with `write_bytes`, to stand for older versions,
// damage and edits made outside the store.
class ConversationStoreTest : public ProjectFolderTest {
 protected:
  // A failed create is recorded as a test failure and answered with an empty conversation, so that
  // the caller does not dereference a missing value.
  StoredConversation create(std::optional<std::string> title = std::nullopt,
                            std::optional<std::string> type = std::nullopt) {
    Result<StoredConversation> made = create_stored_conversation(root_, title, type);
    EXPECT_TRUE(made) << made.message();
    return made ? *made : StoredConversation{};
  }
  std::string file_of(const std::string& id) { return read_bytes(conversations() / (id + ".json")); }
  // The file holds exactly the pretty form of what the operation answered.
  void expect_file_is(const StoredConversation& answered) {
    // Compares all bytes, so a member that is answered but not stored, or stored but not answered,
    // shows up. The file is found through the answered id.
    EXPECT_EQ(file_of(answered.id), records::write_conversation(answered));
  }
};

TEST_F(ConversationStoreTest, AProjectWithoutConversationsReadsEmptyAndCreatesNothing) {
  Result<std::vector<ConversationSummary>> listed = list_stored_conversations(root_);
  ASSERT_TRUE(listed);
  EXPECT_THAT(*listed, IsEmpty());
  Result<std::optional<StoredConversation>> read = read_conversation(root_, "conversation-x");
  // A conversation without a file is a successful read of nothing; the append below turns the same
  // state into an error.
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  Result<StoredConversation> appended = append_message_to_conversation(root_, "conversation-x", "user", "hi");
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.message(), "conversation not found");
  // Neither the reads nor the refused append may leave a folder behind.
  EXPECT_FALSE(fs::exists(root_ / ".norvi"));
}

TEST_F(ConversationStoreTest, CreatingWritesTheFileAndTheIndexInTheirExactLayout) {
  const StoredConversation first = create();
  const StoredConversation second = create("  Plot ideas  ", "analyze_story");
  // The random part is 21 characters, all of which the id check accepts as part of a file name.
  EXPECT_THAT(first.id, ::testing::MatchesRegex("conversation-[-_0-9a-zA-Z]{21}"));
  EXPECT_EQ(first.title, "New chat");
  EXPECT_EQ(first.type, "chat");
  // The title given is trimmed, while the blanks inside it stay.
  EXPECT_EQ(second.title, "Plot ideas");
  EXPECT_EQ(second.type, "analyze_story");
  // Ids stand in the order of creation, indented by two spaces, without a line end after the last
  // brace.
  EXPECT_EQ(read_bytes(conversations() / "index.json"),
            "{\n  \"ids\": [\n    \"" + first.id + "\",\n    \"" + second.id + "\"\n  ]\n}");
  // Members without a value, such as the context and the summary, are left out instead of being
  // written as null.
  EXPECT_EQ(file_of(first.id), "{\n  \"schemaVersion\": 4,\n  \"id\": \"" + first.id +
                                   "\",\n  \"title\": \"New chat\",\n  \"type\": \"chat\",\n  \"updatedAt\": \"" +
                                   first.updated_at + "\",\n  \"items\": []\n}");
  // The exact list of names also shows that no temporary file or backup outlives a successful
  // write.
  EXPECT_THAT(names_in(conversations()), UnorderedElementsAre(first.id + ".json", second.id + ".json", "index.json"));
}

TEST_F(ConversationStoreTest, EveryChangeIsWrittenAsItIsAnswered) {
  const StoredConversation created = create();
  Result<StoredConversation> changed = append_message_to_conversation(root_, created.id, "user", "  Keep it\nshort  ");
  ASSERT_TRUE(changed) << changed.message();
  // The first user message renames a "New chat": the outer blanks go and the line break becomes a
  // space. The title then has to survive the changes below.
  EXPECT_EQ(changed->title, "Keep it short");
  expect_file_is(*changed);

  AppendToolCallInput call{"call-1", "run-1", "search_cards", "Search cards", json::Value(json::Object{})};
  call.arguments.as_object().set("query", json::Value("lamp"));
  changed = append_tool_call_to_conversation(root_, created.id, call);
  ASSERT_TRUE(changed) << changed.message();
  expect_file_is(*changed);

  // Its id must match the call appended above; result, error summary and duration are all given,
  // so that each optional member is written once.
  UpdateToolCallInput done{"call-1", "completed", json::Value(json::Array{json::Value(1)}), std::string("none"), 42u};
  changed = update_tool_call_in_conversation(root_, created.id, done);
  ASSERT_TRUE(changed) << changed.message();
  expect_file_is(*changed);
  // Item 0 is the user's message, so the call is item 1. `std::get` throws if the item is of
  // another kind.
  const auto& tool = std::get<records::ConversationToolCall>(changed->items[1]);
  EXPECT_EQ(tool.status, "completed");
  EXPECT_EQ(tool.duration_ms, 42u);
  // The input has no completion time; the update sets it.
  ASSERT_TRUE(tool.completed_at);

  changed = set_model_context_summary(root_, created.id, "Earlier talk", "call-1");
  ASSERT_TRUE(changed) << changed.message();
  expect_file_is(*changed);

  // A blank title is no error: the present title stays and the conversation is still answered and
  // stored.
  changed = rename_stored_conversation(root_, created.id, "   ");
  ASSERT_TRUE(changed) << changed.message();
  EXPECT_EQ(changed->title, "Keep it short");
  expect_file_is(*changed);

  Result<std::optional<StoredConversation>> read = read_conversation(root_, created.id);
  ASSERT_TRUE(read && read->has_value());
  // Reading back gives a value equal to the last answer, so nothing is lost between memory and
  // file.
  EXPECT_EQ(**read, *changed);
}

// One conversation with every member, written in full: the layout of nested values included.
TEST_F(ConversationStoreTest, AFullConversationIsWrittenInItsExactLayout) {
  StoredConversation conversation;
  conversation.id = "conversation-a";
  conversation.title = "Timeline";
  conversation.type = "timeline";
  conversation.context = records::TimelineConversationContext{"timeline", "b1"};
  conversation.updated_at = "2026-01-12T09:05:03.042Z";
  records::ConversationMessage message{"message-1", "assistant", "Hi", "2026-01-12T09:05:03.042Z", {}};
  message.attachments.push_back({"timelineIssueReport", "b1", {model::TimelineIssue{"Too early", {"c1"}}}});
  conversation.items.emplace_back(message);
  json::Object arguments;
  // Set as "b" before "a", but the file shows "a" first: free-form objects are written in key
  // order, whereas the conversation's own members keep a fixed order of their own.
  arguments.set("b", json::Value(json::Array{}));
  arguments.set("a", json::Value(1));
  // The two empty optionals are the result and the completion time. Both are absent from the
  // expected text, while the error summary and the duration around them are present.
  conversation.items.emplace_back(records::ConversationToolCall{"call-1", "run-1", "list_boards", "List boards",
                                                                "completed", json::Value(arguments), std::nullopt,
                                                                std::string("x"), "2026-01-12T09:05:04.000Z",
                                                                std::nullopt, 5u});
  conversation.model_context_summary = "S";
  conversation.model_context_summary_through_item_id = "message-1";
  // Writes the one file and no index, so the test reads it directly by its name.
  ASSERT_TRUE(write_conversation(root_, conversation));
  EXPECT_EQ(file_of("conversation-a"), R"({
  "schemaVersion": 4,
  "id": "conversation-a",
  "title": "Timeline",
  "type": "timeline",
  "context": {
    "kind": "timeline",
    "boardId": "b1"
  },
  "updatedAt": "2026-01-12T09:05:03.042Z",
  "items": [
    {
      "kind": "message",
      "id": "message-1",
      "role": "assistant",
      "content": "Hi",
      "createdAt": "2026-01-12T09:05:03.042Z",
      "attachments": [
        {
          "kind": "timelineIssueReport",
          "boardId": "b1",
          "issues": [
            {
              "message": "Too early",
              "cardIds": [
                "c1"
              ]
            }
          ]
        }
      ]
    },
    {
      "kind": "toolCall",
      "id": "call-1",
      "runId": "run-1",
      "toolName": "list_boards",
      "displayName": "List boards",
      "status": "completed",
      "arguments": {
        "a": 1,
        "b": []
      },
      "errorSummary": "x",
      "startedAt": "2026-01-12T09:05:04.000Z",
      "durationMs": 5
    }
  ],
  "modelContextSummary": "S",
  "modelContextSummaryThroughItemId": "message-1"
})");
}

TEST_F(ConversationStoreTest, OlderVersionsAreReadAndTheNextChangeWritesVersionFour) {
  // The oldest form: no "schemaVersion", and "messages" where later versions have "items". The
  // blank board id and the empty summary are there to be dropped while reading.
  write_bytes(conversations() / "conversation-old.json", R"({
  "id": "conversation-old", "title": "Old", "type": "chat", "updatedAt": "2025-01-01T00:00:00.000Z",
  "messages": [{"id": "m1", "role": "user", "content": "Hello", "createdAt": "2025-01-01T00:00:00.000Z"}],
  "context": {"kind": "timeline", "boardId": "   "},
  "modelContextSummary": ""
})");
  // Holds a call that was still "running" when the file was written, with explicit nulls for the
  // optional members.
  write_bytes(conversations() / "conversation-v3.json", R"({"schemaVersion": 3, "id": "conversation-v3",
  "title": "T", "type": "chat", "updatedAt": "2025-01-01T00:00:00.000Z", "items": [
  {"kind": "toolCall", "id": "c1", "runId": "r", "toolName": "t", "displayName": "T", "status": "running",
   "arguments": null, "startedAt": "2025-01-01T00:00:00.000Z", "durationMs": null, "completedAt": null}]})");
  // One version above what the store writes, which must be refused and not read on a guess.
  write_bytes(conversations() / "conversation-v5.json",
              R"({"schemaVersion": 5, "id": "conversation-v5", "title": "T", "type": "chat", "updatedAt": "x"})");
  // Has the current version but lacks required members such as "updatedAt", so it fails in
  // decoding and not in the version check.
  write_bytes(conversations() / "conversation-bad.json", R"({"schemaVersion": 4, "id": "x", "title": "T", "type": "chat"})");

  Result<std::optional<StoredConversation>> old = read_conversation(root_, "conversation-old");
  ASSERT_TRUE(old && old->has_value()) << old.message();
  ASSERT_EQ((*old)->items.size(), 1u);
  EXPECT_EQ(std::get<records::ConversationMessage>((*old)->items[0]).content, "Hello");
  // A timeline context whose board id is only blanks names no board and reads as no context.
  EXPECT_FALSE((*old)->context);
  EXPECT_FALSE((*old)->model_context_summary);
  // Reading upgraded the value in memory alone; this change is what brings the file to the current
  // form. The old "messages" key must vanish, or the file would hold the messages under two names.
  Result<StoredConversation> renamed = rename_stored_conversation(root_, "conversation-old", "Older");
  ASSERT_TRUE(renamed);
  const std::string written = file_of("conversation-old");
  EXPECT_THAT(written, HasSubstr("\"schemaVersion\": 4"));
  EXPECT_THAT(written, HasSubstr("\"kind\": \"message\""));
  EXPECT_THAT(written, ::testing::Not(HasSubstr("messages")));
  EXPECT_THAT(written, ::testing::Not(HasSubstr("modelContextSummary")));

  Result<std::optional<StoredConversation>> v3 = read_conversation(root_, "conversation-v3");
  ASSERT_TRUE(v3 && v3->has_value()) << v3.message();
  const auto& call = std::get<records::ConversationToolCall>((*v3)->items[0]);
  // The run that made the call is not resumed from a file, so a call stored as "running" reads as
  // "stopped".
  EXPECT_EQ(call.status, "stopped");
  EXPECT_FALSE(call.duration_ms);

  Result<std::optional<StoredConversation>> v5 = read_conversation(root_, "conversation-v5");
  ASSERT_FALSE(v5);
  // Version errors and decode errors have different wording, and both name the full path, so that
  // a user can find the file.
  EXPECT_EQ(v5.message(), "conversation " + (conversations() / "conversation-v5.json").string() +
                              " uses unsupported schema version 5");
  Result<std::optional<StoredConversation>> bad = read_conversation(root_, "conversation-bad");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.message(), ::testing::StartsWith("conversation decode " +
                                                   (conversations() / "conversation-bad.json").string() + ": "));
}

TEST_F(ConversationStoreTest, TheListIsNewestFirstSkipsMissingFilesAndLogsUnreadableOnes) {
  // Writes the smallest file the store reads: no version and no items.
  auto stamp = [&](const std::string& id, const std::string& at) {
    write_bytes(conversations() / (id + ".json"), "{\"id\":\"" + id + "\",\"title\":\"" + id +
                                                      "\",\"type\":\"chat\",\"updatedAt\":\"" + at + "\"}");
  };
  stamp("a", "2026-01-01T00:00:00.000Z");
  stamp("b", "2026-03-01T00:00:00.000Z");
  stamp("c", "2026-01-01T00:00:00.000Z");
  // Has the latest stamp of all, so it would head the list if files outside a readable index were
  // listed.
  stamp("unlisted", "2027-01-01T00:00:00.000Z");
  write_bytes(conversations() / "broken.json", "{");
  // Mixes an id without a file ("gone") and one with cut JSON ("broken") among the good ones, so
  // that neither may stop the ids after it.
  write_bytes(conversations() / "index.json", R"({"ids": ["a", "gone", "broken", "b", "c"]})");
  RecordingLog log;
  Result<std::vector<ConversationSummary>> listed = list_stored_conversations(root_, &log);
  ASSERT_TRUE(listed) << listed.message();
  std::vector<std::string> ids;
  for (const ConversationSummary& summary : *listed) ids.push_back(summary.id);
  // "b" is from March and comes first; "a" and "c" share a stamp and keep the order of the index.
  EXPECT_THAT(ids, ElementsAre("b", "a", "c"));
  // The single line is for "broken"; the missing file of "gone" is passed over in silence.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], HasSubstr("broken.json"));
  // A summary carries four members here and no items.
  EXPECT_EQ(json::to_compact((*listed)[0]),
            R"({"id":"b","title":"b","type":"chat","updatedAt":"2026-03-01T00:00:00.000Z"})");
}

// A conversation file copied (or renamed) by hand still holds the id it was written with: its
// name decides which conversation it is. Each change of the copy is written to the copy alone,
// which then holds its own id, and the original's file stays byte for byte.
TEST_F(ConversationStoreTest, ACopiedConversationFileIsAConversationOfItsOwn) {
  using Change = std::function<Result<StoredConversation>(const std::string& id)>;
  // The operations that read a conversation, change it and write it back. Each takes the id as an
  // argument, so that the loop can aim it at the copy.
  const std::vector<std::pair<std::string, Change>> changes = {
      {"a message", [&](const std::string& id) { return append_message_to_conversation(root_, id, "user", "more"); }},
      {"a rename", [&](const std::string& id) { return rename_stored_conversation(root_, id, "Copy"); }},
      {"a tool call",
       [&](const std::string& id) {
         return append_tool_call_to_conversation(root_, id, {"call-2", "run-2", "search_cards", "Search cards", {}});
       }},
      {"a tool call's outcome",
       [&](const std::string& id) {
         // "call-1" can be found in the copy because its bytes are those of the original, taken
         // after that call was appended.
         return update_tool_call_in_conversation(root_, id, {"call-1", "completed", std::nullopt, std::nullopt, 1u});
       }},
      {"a context summary", [&](const std::string& id) { return set_model_context_summary(root_, id, "s", "m"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Starts over for each change, so that a file damaged by one cannot hide or cause the failure
    // of the next.
    fs::remove_all(root_ / ".norvi");
    const StoredConversation original = create();
    ASSERT_TRUE(append_message_to_conversation(root_, original.id, "user", "Chat of its own"));
    ASSERT_TRUE(append_tool_call_to_conversation(root_, original.id, {"call-1", "run-1", "search_cards", "Search", {}}));
    // Taken before the copy exists; any later write to the original, even of equal content with a
    // new stamp, would differ from it.
    const std::string original_bytes = file_of(original.id);
    const std::string copy = "conversation-copy";
    write_bytes(conversations() / (copy + ".json"), original_bytes);
    // The index names both, and the copy twice (an index edited by hand).
    write_bytes(conversations() / "index.json", "{\"ids\":[\"" + original.id + "\",\"" + copy + "\",\"" + copy + "\"]}");

    Result<std::vector<ConversationSummary>> listed = list_stored_conversations(root_);
    ASSERT_TRUE(listed) << listed.message();
    std::vector<std::string> ids;
    for (const ConversationSummary& summary : *listed) ids.push_back(summary.id);
    // Two entries from three index ids: the repeated copy counts once, and the original is not
    // taken for the same conversation although both files hold its id.
    EXPECT_THAT(ids, UnorderedElementsAre(original.id, copy));
    Result<std::optional<StoredConversation>> read = read_conversation(root_, copy);
    ASSERT_TRUE(read && read->has_value());
    // The bytes still say the original's id at this point; the answer already has the id of the
    // file name.
    EXPECT_EQ((*read)->id, copy);

    Result<StoredConversation> changed = change(copy);
    ASSERT_TRUE(changed) << changed.message();
    EXPECT_EQ(changed->id, copy);
    // If the id inside the file were used for the write, the change would land here.
    EXPECT_EQ(file_of(original.id), original_bytes);
    // Looks the file up by the answered id, so this is the copy's file, which now also holds that
    // id inside.
    expect_file_is(*changed);
  }
}

// Files saved by another editor or synced from another system: a byte-order mark before the
// JSON and CRLF line ends, in the conversation and in the index, read as the file the store
// wrote; one that cannot be read is named in the log and left as it is.
TEST_F(ConversationStoreTest, FilesWithAByteOrderMarkOrCrlfLineEndsAreRead) {
  // Puts a carriage return before each line feed; the store's own files have line feeds alone.
  auto crlf = [](std::string text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  // The three bytes of the UTF-8 byte-order mark.
  const std::string bom = "\xEF\xBB\xBF";
  // Each form is applied to the conversation, to the cut file and to the index alike. The doubled
  // mark shows that more than one may stand before the JSON.
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> forms = {
      {"a byte-order mark", [&](const std::string& text) { return bom + text; }},
      {"two byte-order marks", [&](const std::string& text) { return bom + bom + text; }},
      {"CRLF line ends", crlf},
      {"both", [&](const std::string& text) { return bom + crlf(text); }},
  };
  for (const auto& [what, form] : forms) {
    SCOPED_TRACE(what);
    fs::remove_all(root_ / ".norvi");
    const StoredConversation created = create();
    Result<StoredConversation> written = append_message_to_conversation(root_, created.id, "user", "Windows chat");
    ASSERT_TRUE(written);
    const fs::path file = conversations() / (created.id + ".json");
    write_bytes(file, form(read_bytes(file)));
    // Forty bytes end inside the text of the "id" value: its opening quote is byte 33 in the plain
    // layout and byte 39 at most with the marks or carriage returns in front. The string stays
    // open, so this file is malformed in all four forms.
    write_bytes(conversations() / "conversation-cut.json", form(file_of(created.id).substr(0, 40)));
    // The cut file has to be in the index, or the list would not try to read it and nothing would
    // be logged.
    write_bytes(conversations() / "index.json", form("{\n  \"ids\": [\"" + created.id + "\", \"conversation-cut\"]\n}"));
    const std::string cut = read_bytes(conversations() / "conversation-cut.json");

    RecordingLog log;
    Result<std::vector<ConversationSummary>> listed = list_stored_conversations(root_, &log);
    ASSERT_TRUE(listed) << listed.message();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].title, "Windows chat");
    Result<std::optional<StoredConversation>> read = read_conversation(root_, created.id);
    ASSERT_TRUE(read && read->has_value()) << (read ? "" : read.message());
    // Equality with the answered value shows that no mark or carriage return ended up in a text.
    EXPECT_EQ(**read, *written);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], HasSubstr("conversation-cut.json"));
    // Listing must not repair, move or rewrite what it cannot read.
    EXPECT_EQ(read_bytes(conversations() / "conversation-cut.json"), cut);
  }
}

TEST_F(ConversationStoreTest, DeletingRemovesTheFileItsBackupAndItsIndexEntry) {
  const StoredConversation kept = create();
  const StoredConversation removed = create();
  // A backup as an interrupted write would leave it; if it stayed, the deleted text would still be
  // in the folder.
  write_bytes(conversations() / (removed.id + ".json.backup"), "old");
  ASSERT_TRUE(delete_stored_conversation(root_, removed.id));
  EXPECT_THAT(names_in(conversations()), ElementsAre(kept.id + ".json", "index.json"));
  EXPECT_THAT(read_conversation_index(root_), ElementsAre(kept.id));
  // An id whose file was removed by hand leaves the index without an error.
  write_bytes(conversations() / "index.json", "{\"ids\":[\"" + kept.id + "\",\"ghost\"]}");
  // There is no file to remove, but the index is still rewritten without the id.
  ASSERT_TRUE(delete_stored_conversation(root_, "ghost"));
  EXPECT_THAT(read_conversation_index(root_), ElementsAre(kept.id));
}

TEST_F(ConversationStoreTest, IdsThatAreNoFileNamePartAreRefusedBeforeAnyPathIsFormed) {
  // Lies one folder above the conversations and is itself a well-formed conversation, so
  // "../secret" would read, rename or delete it if the id were joined to the path unchecked.
  write_bytes(root_ / ".norvi" / "secret.json", R"({"id":"x","title":"t","type":"chat","updatedAt":"u"})");
  // Separators of both kinds, a parent step, a blank and the empty id: each has a character
  // outside the allowed set or no character at all.
  for (std::string id : {"../secret", "", "a/b", "..", "a b", "x\\y"}) {
    Result<std::optional<StoredConversation>> read = read_conversation(root_, id);
    ASSERT_FALSE(read) << id;
    EXPECT_THAT(read.message(), HasSubstr("invalid conversation id")) << id;
    EXPECT_FALSE(delete_stored_conversation(root_, id)) << id;
    EXPECT_FALSE(rename_stored_conversation(root_, id, "x")) << id;
  }
  // The loop also asked to delete "../secret", so the file's presence shows that the refusal came
  // before the removal.
  EXPECT_TRUE(fs::exists(root_ / ".norvi" / "secret.json"));
}

TEST_F(ConversationStoreTest, AnUnreadableIndexIsKeptAsideAndNoConversationDropsOut) {
  const StoredConversation first = create();
  // Exists but does not parse, which is a different case from a missing index: it must not be
  // taken for an empty one and overwritten.
  write_bytes(conversations() / "index.json", "{not json");
  RecordingLog log;
  Result<StoredConversation> second = create_stored_conversation(root_, std::nullopt, std::nullopt, &log);
  ASSERT_TRUE(second);
  // The damaged bytes are kept unchanged under the new name, for a repair by hand.
  EXPECT_EQ(read_bytes(conversations() / "index.json.corrupt"), "{not json");
  // The rebuilt part follows file names, and the ids are random, so the order cannot be foretold;
  // both sides are sorted before they are compared.
  std::vector<std::string> expected{first.id, second->id};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> ids = read_conversation_index(root_);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(log.lines().size(), 1u);
}

// An index that is a FIFO, a link to an endless device or one byte past its bound holds no
// reader: the index reads as none, the list shows the conversation files of the folder instead,
// and a new conversation moves the index aside and lists every file.
TEST_F(ConversationStoreTest, AnIndexThatIsNoRegularFileOrTooLargeIsReadAsNoneAndKeptAside) {
  // Taken from the model and not written as a number, so that the test follows the bound when it
  // changes.
  const std::uint64_t bound = model::read_budget(model::ProjectFileKind::conversation_index);
  // `place` puts an unusable index at the path it is given; nothing may exist there yet.
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> place;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
      {"a file one byte past its bound",
       [&](const fs::path& file) {
         // Only the size matters: the file grows to one byte more than the bound, and the added
         // bytes are zeros.
         write_bytes(file, "{");
         fs::resize_file(file, bound + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(conversations());
    const StoredConversation first = create();
    // `mkfifo` and `create_symlink` both fail on a name that is taken, so the index just written
    // has to go first.
    fs::remove(conversations() / "index.json");
    c.place(conversations() / "index.json");
    // A plain open of a FIFO waits for a writer and /dev/zero never ends, so a regression in the
    // first two cases would show as a test that hangs and not as a failed comparison.
    EXPECT_THAT(read_conversation_index(root_), IsEmpty());
    RecordingLog log;
    Result<std::vector<ConversationSummary>> listed = list_stored_conversations(root_, &log);
    ASSERT_TRUE(listed) << listed.message();
    ASSERT_EQ(listed->size(), 1u);
    // The list falls back on the files of the folder, so the user still sees the conversation
    // before any change has repaired the index.
    EXPECT_EQ((*listed)[0].id, first.id);
    Result<StoredConversation> second = create_stored_conversation(root_, std::nullopt, std::nullopt, &log);
    ASSERT_TRUE(second) << second.message();
    // Looks at the entry itself without following it, so that a link which was moved aside counts
    // as a link.
    EXPECT_TRUE(fs::exists(fs::symlink_status(conversations() / "index.json.corrupt")));
    // The new index holds the old conversation as well as the new one, although the old id could
    // come only from its file name.
    EXPECT_THAT(read_conversation_index(root_), UnorderedElementsAre(first.id, second->id));
    // The list and the create share this log: the one line is the create's note of the kept index,
    // and the list adds none.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], HasSubstr("index.json.corrupt"));
  }
}

// Drops the conversation and keeps the outcome, so that steps which answer a conversation and the
// delete, which answers a plain status, fit one signature.
Status status_of(const Result<StoredConversation>& outcome) {
  if (outcome) return {};
  return make_error(outcome.message());
}

// Each conversation step that writes, renames or deletes a file of the folder.
struct ConversationStep {
  const char* name;
  // A plain function pointer, so the lambdas of the table must not capture anything; what they
  // need comes in as the root and the id.
  Status (*run)(const fs::path& root, const std::string& id);
};
// Create makes an id of its own and ignores the one passed. A new operation that changes files of
// the folder belongs in this table, as both link tests below run over it.
const ConversationStep kConversationSteps[] = {
    {"create", [](const fs::path& root, const std::string&) { return status_of(create_stored_conversation(root, "t", std::nullopt)); }},
    {"rename", [](const fs::path& root, const std::string& id) { return status_of(rename_stored_conversation(root, id, "new")); }},
    {"append", [](const fs::path& root, const std::string& id) { return status_of(append_message_to_conversation(root, id, "user", "hi")); }},
    {"delete", [](const fs::path& root, const std::string& id) { return delete_stored_conversation(root, id); }},
};

using ConversationLinkTest = OutsideFolderTest;

TEST_F(ConversationLinkTest, AConversationsFolderThatLeadsOutsideReceivesAndLosesNothing) {
  for (const ConversationStep& step : kConversationSteps) {
    // Removes the link of the previous round and not the folder it leads to.
    fs::remove_all(root_ / ".norvi");
    // The folder as it came from elsewhere: a link to a folder outside with a conversation and an index.
    write_bytes(outside_ / "conversation-a.json", R"({"id":"conversation-a","title":"t","type":"chat","updatedAt":"u"})");
    // Lists the conversation, so that each step would find all it needs if the link were followed.
    write_bytes(outside_ / "index.json", R"({"ids":["conversation-a"]})");
    fs::create_directories(root_ / ".norvi");
    fs::create_symlink(outside_, conversations());
    // Taken after the set-up, which writes to the outside folder itself in each round.
    const std::map<std::string, std::string> before = outside_tree();
    Status done = step.run(root_, "conversation-a");
    // Compared before the outcome is asserted, so a change outside is reported even when the step
    // claims success.
    EXPECT_EQ(outside_tree(), before) << step.name;
    // Each step has to fail here: an answer of success would claim a change that was not made.
    ASSERT_FALSE(done) << step.name;
  }
}

TEST_F(ConversationLinkTest, ALinkAtAConversationFileIsReplacedNeverWrittenThrough) {
  for (const ConversationStep& step : kConversationSteps) {
    // The three names a step may write, rename or remove. With four steps this makes twelve
    // rounds, each from a fresh folder with exactly one link in it.
    for (const char* linked : {"index.json", "conversation-a.json", "conversation-a.json.backup"}) {
      fs::remove_all(root_ / ".norvi");
      write_bytes(conversations() / "conversation-a.json",
                  R"({"id":"conversation-a","title":"t","type":"chat","updatedAt":"u"})");
      write_bytes(conversations() / "index.json", R"({"ids":["conversation-a"]})");
      // The backup does not exist yet; removing a missing file is no error, so one line serves all
      // three names.
      fs::remove(conversations() / linked);
      fs::create_symlink(outside_ / "victim", conversations() / linked);
      const std::map<std::string, std::string> before = outside_tree();
      (void)step.run(root_, "conversation-a");
      // The step's own outcome is ignored, since a link may make it fail or be replaced by a
      // regular file. What counts is that nothing outside was created, changed or removed.
      EXPECT_EQ(outside_tree(), before) << step.name << " " << linked;
    }
  }
}

// One conversation of the given type and title, and one message appended to it. An empty
// `expected` stands for the trimmed content itself.
struct TitleCase {
  std::string type;
  std::string title;
  std::string role;
  std::string content;
  std::string expected;
};

TEST_F(ConversationStoreTest, ANewChatTakesItsTitleFromTheAuthorsFirstMessage) {
  // The limit from both sides: 48 characters are taken whole, while 49 are cut to 45 and an
  // ellipsis. The four "z" lie behind the cut, so none of them may show in the title.
  const std::string s48(48, 'x');
  const std::string s49 = std::string(45, 'y') + "zzzz";
  // After the length cases: 16 + 20 + 3 = 39 characters stay whole, with the inner blanks as they
  // are. The last four keep their title, because the message is blank, is not the user's, belongs
  // to another type, or meets a title already chosen.
  const std::vector<TitleCase> cases = {
      {"chat", "New chat", "user", "  two\nwords  ", "two words"},
      {"chat", "New chat", "user", s48, s48},
      {"chat", "New chat", "user", s49, std::string(45, 'y') + "\u2026"},
      {"chat", "New chat", "user", std::string(16, 'e') + std::string(20, ' ') + "\u00e9\u00e9\u00e9", ""},
      {"chat", "New chat", "user", " \n\t ", "New chat"},
      {"chat", "New chat", "assistant", "hello", "New chat"},
      {"timeline", "New chat", "user", "hello", "New chat"},
      {"chat", "Plot", "user", "hello", "Plot"},
  };
  for (const TitleCase& c : cases) {
    // "New chat" is reached by giving no title, the way a new chat gets it; other titles are
    // passed in.
    StoredConversation conversation = create(c.title == "New chat" ? std::nullopt : std::optional(c.title), c.type);
    Result<StoredConversation> changed = append_message_to_conversation(root_, conversation.id, c.role, c.content);
    ASSERT_TRUE(changed);
    const std::string expected = c.expected.empty() ? std::string(model::trim_white_space(c.content)) : c.expected;
    EXPECT_EQ(changed->title, expected) << c.content;
  }
}

// Calls of three runs that share one id: an update of a run's call reaches that run's latest call
// of the id; one that names no run reaches the first call of the id.
TEST_F(ConversationStoreTest, AToolCallIdSharedByRunsIsUpdatedWithinTheNamedRun) {
  struct Case {
    std::string run;
    std::size_t updated;  // the item that changes
  };
  // "run-2" made items 1 and 2, so its latest is 2. With no run named, the first call of the id is
  // item 0, even though item 3 is the latest of all.
  const std::vector<Case> cases = {{"run-1", 0}, {"run-2", 2}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    // A fresh conversation for each case, since an update changes the status that the next case
    // would look at.
    const StoredConversation conversation = create();
    for (const char* run : {"run-1", "run-2", "run-2", "run-3"}) {
      ASSERT_TRUE(append_tool_call_to_conversation(root_, conversation.id, {"call_0", run, "list_boards", "List", {}}));
    }
    Result<StoredConversation> changed = update_tool_call_in_conversation(
        root_, conversation.id, {"call_0", "completed", std::nullopt, std::nullopt, 7u}, c.run);
    ASSERT_TRUE(changed) << changed.message();
    for (std::size_t at = 0; at < changed->items.size(); ++at) {
      const auto& call = std::get<records::ConversationToolCall>(changed->items[at]);
      // The other calls got no outcome and read as "stopped", so a second call touched by the
      // update would stand out.
      EXPECT_EQ(call.status, at == c.updated ? "completed" : "stopped") << at;
    }
    // The search on its own has to choose the same item as the update did, as callers use it to
    // find the call that was changed.
    const auto found = find_tool_call(changed->items, "call_0", c.run);
    EXPECT_EQ(found - changed->items.begin(), static_cast<std::ptrdiff_t>(c.updated));
  }
  const StoredConversation other = create();
  ASSERT_TRUE(append_tool_call_to_conversation(root_, other.id, {"call_0", "run-1", "list_boards", "List", {}}));
  // A call "call_0" exists, but of "run-1". With a run named there is no falling back on another
  // run's call; the outcome would otherwise be stored with the wrong one.
  Result<StoredConversation> missing = update_tool_call_in_conversation(
      root_, other.id, {"call_0", "completed", std::nullopt, std::nullopt, std::nullopt}, "run-9");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "tool call not found");
}

TEST_F(ConversationStoreTest, ToolCallsAreUpdatedOnlyToATerminalStatus) {
  // The conversation "nowhere" does not exist either, yet the error is about the status: it is
  // checked before the conversation is looked up.
  Result<StoredConversation> running = update_tool_call_in_conversation(root_, "nowhere", {"c", "running", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_FALSE(running);
  EXPECT_EQ(running.message(), "invalid terminal tool status");
  const StoredConversation conversation = create();
  // "failed" is a terminal status and the conversation exists, so the search for the call is what
  // fails.
  Result<StoredConversation> missing = update_tool_call_in_conversation(root_, conversation.id, {"c", "failed", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "tool call not found");
}

TEST(ToolArguments, SecretsAndBodiesAreBlankedAndLongValuesCut) {
  json::Array sixty;
  for (int i = 1; i <= 60; ++i) sixty.emplace_back(i);
  // Key names in several spellings: upper case, camel case, with hyphens, inside a nested object,
  // and with "Body" as the end of a longer name.
  Result<json::Value> given = json::from_text<json::Value>(
      R"({"Authorization": "x", "nested": {"apiKey": "y", "X-Refresh-Token": "z"}, "body": "long text", "numberedBody": "b"})");
  ASSERT_TRUE(given);
  json::Value arguments = *given;
  arguments.as_object().set("items", json::Value(sixty));
  std::string expected_items;
  // Fifty of the sixty numbers stay, and a marker text follows them as the 51st element.
  for (int i = 1; i <= 50; ++i) expected_items += std::to_string(i) + ",";
  // Secrets become "[redacted]" and bodies "[omitted]", so a reader can tell which rule applied.
  // The keys come out in byte order, upper case before lower case.
  EXPECT_EQ(json::to_compact(redacted_arguments_json(arguments)),
            R"({"Authorization":"[redacted]","body":"[omitted]","items":[)" + expected_items +
                R"("[truncated: items]"],"nested":{"X-Refresh-Token":"[redacted]","apiKey":"[redacted]"},"numberedBody":"[omitted]"})");

  // The outer object is depth 0 and the objects under "a" to "d" are depths 1 to 4. The value of
  // "e" would be depth 5, so it is replaced, even though it is a mere number.
  Result<json::Value> deep = json::from_text<json::Value>(R"({"a": {"b": {"c": {"d": {"e": 1}}}}})");
  ASSERT_TRUE(deep);
  EXPECT_EQ(json::to_compact(redact_tool_arguments(*deep)), R"({"a":{"b":{"c":{"d":{"e":"[truncated: depth]"}}}}})");

  json::Object wide;
  for (int i = 0; i < 60; ++i) wide.set(fmt::format("k{:02}", i), json::Value(i));
  // Sixty members become exactly fifty; unlike the array above, an object gets no marker on top of
  // them.
  EXPECT_EQ(redact_tool_arguments(json::Value(wide)).as_object().size(), 50u);

  const json::Value long_text(std::string(4990, 'a'));  // 4992 characters of compact JSON with its quotes
  // The brackets bring the compact text to 4994 characters, beyond the limit of 4096.
  const json::Value cut = redacted_arguments_json(json::Value(json::Array{long_text}));
  ASSERT_TRUE(cut.is_string());
  // The bracket and the quote take 2 of the 4096 characters, which leaves 4094 letters. The result
  // is a string holding broken-off JSON, so it cannot be parsed back into the array.
  EXPECT_EQ(cut.as_string(), "[\"" + std::string(4094, 'a') + "\u2026 [truncated]");
  // With its two quotes this is exactly 4096 characters of compact text: it stays the value it was
  // and gains no marker.
  const json::Value fits(std::string(4094, 'a'));
  EXPECT_EQ(redacted_arguments_json(fits), fits);
}

TEST(ToolArguments, ErrorSummariesAreCutBeyond4096Characters) {
  EXPECT_EQ(truncate_error_summary(std::string(4096, 'e')), std::string(4096, 'e'));
  EXPECT_EQ(truncate_error_summary(std::string(4097, 'e')), std::string(4096, 'e') + "\u2026 [truncated]");
  std::string accented;
  // Each of these characters takes two bytes in UTF-8, so 4097 of them are 8194 bytes. The cut
  // keeps 4096 characters, or 8192 bytes; a limit counted in bytes would keep just 2048.
  for (int i = 0; i < 4097; ++i) accented += "\u00e9";
  std::string expected;
  for (int i = 0; i < 4096; ++i) expected += "\u00e9";
  EXPECT_EQ(truncate_error_summary(accented), expected + "\u2026 [truncated]");
}

}  // namespace
}  // namespace norvi::ai::testing
