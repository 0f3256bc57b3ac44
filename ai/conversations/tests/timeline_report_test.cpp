// The timeline issue report on real project folders.

#include "ai/conversations/timeline_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "ai/conversations/conversation_store.hpp"
#include "ai/conversations/tests/support.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::ElementsAre;

// Adds nothing to ProjectFolderTest but a suite name; each test still gets its own empty project
// folder, so no index or conversation exists until the test makes one.
class TimelineReportTest : public ProjectFolderTest {};

TEST_F(TimelineReportTest, TheFirstReportCreatesTheBoardsConversation) {
  const std::vector<model::TimelineIssue> issues = {{"Too early", {"c1"}}, {"Twice", {}}};
  // Two issues, one of them with an empty list, so the message takes the plural form with "2" and
  // the attachment has to carry both entries unchanged.
  Result<StoredConversation> made = post_timeline_issue_report(root_, "b1", issues);
  ASSERT_TRUE(made) << made.message();
  EXPECT_EQ(made->title, "Timeline");
  EXPECT_EQ(made->type, "timeline");
  ASSERT_TRUE(made->context);
  EXPECT_EQ(made->context->board_id, "b1");
  ASSERT_EQ(made->items.size(), 1u);
  const auto& message = std::get<records::ConversationMessage>(made->items[0]);
  EXPECT_EQ(message.role, "assistant");
  EXPECT_EQ(message.content, "I found 2 chronology issues to discuss on this Timeline.");
  // Both times come from a single clock reading in the call, so they can be compared for equality.
  EXPECT_EQ(message.created_at, made->updated_at);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0], (records::TimelineIssueReportAttachment{"timelineIssueReport", "b1", issues}));
  EXPECT_THAT(read_conversation_index(root_), ElementsAre(made->id));
  // The bytes on disk must be the serialized form of the returned value, so a caller can go on
  // with the result without reading the file again.
  EXPECT_EQ(read_bytes(conversations() / (made->id + ".json")), records::write_conversation(*made));

  // A second call answers the same conversation unchanged, whatever the issues.
  Result<StoredConversation> again = post_timeline_issue_report(root_, "b1", {});
  ASSERT_TRUE(again);
  // Equality covers the items and updated_at too, so the empty issue list has neither rewritten
  // the message nor added a "looks consistent" one.
  EXPECT_EQ(*again, *made);
  EXPECT_THAT(read_conversation_index(root_), ElementsAre(made->id));
}

TEST(TimelineReportSentence, CountsTheIssues) {
  EXPECT_EQ(timeline_report_sentence(0), "The Timeline chronology looks consistent. No chronology issues were found.");
  EXPECT_EQ(timeline_report_sentence(1), "I found 1 chronology issue to discuss on this Timeline.");
  EXPECT_EQ(timeline_report_sentence(3), "I found 3 chronology issues to discuss on this Timeline.");
}

TEST_F(TimelineReportTest, AConversationFileTheIndexLacksIsFoundAndIndexed) {
  // Only the file is written, not an index, so the conversation can be found by the folder scan
  // alone. Its board id keeps the spaces around "b1" for the exact comparison below.
  write_bytes(conversations() / "conversation-t.json",
              R"({"schemaVersion":4,"id":"conversation-t","title":"Timeline","type":"timeline",
                  "context":{"kind":"timeline","boardId":" b1 "},"updatedAt":"2026-01-01T00:00:00.000Z","items":[]})");
  // The extension is compared as ".json" exactly, so this name is passed over and its unparsable
  // text is never read as a conversation.
  write_bytes(conversations() / "index.JSON", "not a conversation");
  Result<StoredConversation> found = post_timeline_issue_report(root_, " b1 ", {});
  ASSERT_TRUE(found) << found.message();
  EXPECT_EQ(found->id, "conversation-t");
  EXPECT_THAT(read_conversation_index(root_), ElementsAre("conversation-t"));
  // The trimmed id is another board.
  Result<StoredConversation> other = post_timeline_issue_report(root_, "b1", {});
  ASSERT_TRUE(other);
  // " b1 " and "b1" differ in the comparison, so the search ends without a match and a second
  // conversation is created.
  EXPECT_NE(other->id, "conversation-t");
  EXPECT_EQ(std::get<records::ConversationMessage>(other->items[0]).content,
            "The Timeline chronology looks consistent. No chronology issues were found.");
}

TEST_F(TimelineReportTest, BlankBoardsAndUnreadableCandidatesAreRefused) {
  Result<StoredConversation> blank = post_timeline_issue_report(root_, "   ", {});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.message(), "timeline board id is required");
  // The file is a chat and in no index, yet it still stops the call: its board cannot be known
  // until it has been read.
  write_bytes(conversations() / "conversation-v9.json",
              R"({"schemaVersion":9,"id":"conversation-v9","title":"T","type":"chat","updatedAt":"x"})");
  Result<StoredConversation> refused = post_timeline_issue_report(root_, "b1", {});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.message(), ::testing::HasSubstr("uses unsupported schema version 9"));
  // The error returns before anything is written, so neither a new conversation nor an index
  // appears beside the file.
  EXPECT_THAT(names_in(conversations()), ElementsAre("conversation-v9.json"));
}

}  // namespace
}  // namespace norvi::ai::testing
