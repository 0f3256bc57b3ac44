/*
 * Checks the timeline draft, the records attached to a conversation about a timeline, and the
 * events of the job that produces a draft. One sample draft and its compact text are shared by the
 * round trip, the batch and the review event, so a change in the written form shows up in all
 * three. Draft items carry a kind tag that selects label or card, and many cases turn on where
 * that tag stands and what is counted after it. Messages are checked for text, for parsed values
 * and for a command argument.
 */
#include "core/records/ai_timeline.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/ai_events.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::expect_failures_on_both_roads;
using side_testing::expect_text_failures;

// The two cards leave out different optional members, one the summary and the other the story
// date, so each is seen both present and absent. The quotes in the last summary make the writer
// escape.
model::TimelineDraft sample_draft() {
  model::TimelineDraft draft;
  draft.items.emplace_back(model::TimelineDraftLabel{"Act One"});
  draft.items.emplace_back(model::TimelineDraftCard{"c1", "Spring 1850", std::nullopt});
  draft.items.emplace_back(model::TimelineDraftCard{"c2", std::nullopt, "Meets \"her\""});
  draft.issues.push_back({"c2 contradicts c1", {"c1", "c2"}});
  return draft;
}

// Absent optional members of a card are left out altogether, not written as null, and the kind tag
// comes first in each item.
constexpr std::string_view kDraftCompact =
    R"({"items":[{"kind":"label","text":"Act One"},{"kind":"card","sourceCardId":"c1","storyDate":"Spring 1850"},)"
    R"({"kind":"card","sourceCardId":"c2","summary":"Meets \"her\""}],)"
    R"("issues":[{"message":"c2 contradicts c1","cardIds":["c1","c2"]}]})";

// Both readers are checked by writing their result again and comparing it with the text they
// started from.
TEST(TimelineDraft, CompactGoldenAndRoundTripOnBothRoads) {
  EXPECT_EQ(json::to_compact(sample_draft()), kDraftCompact);
  auto from_text = parse_timeline_draft_json(kDraftCompact);
  ASSERT_TRUE(from_text.ok()) << from_text.message();
  EXPECT_EQ(json::to_compact(*from_text), kDraftCompact);
  auto value = json::parse_json_value(kDraftCompact);
  ASSERT_TRUE(value.ok());
  auto from_value = json::from_value<model::TimelineDraft>(*value);
  ASSERT_TRUE(from_value.ok()) << from_value.message();
  EXPECT_EQ(json::to_compact(*from_value), kDraftCompact);
}

// The second column is the normal form: whatever shape was read, writing it again gives the tag
// first, no nulls, no unknown keys and both lists present.
TEST(TimelineDraft, LenientShapesReadToTheSameEntries) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      {"{}", R"({"items":[],"issues":[]})"},
      {"[]", R"({"items":[],"issues":[]})"},
      // The tag may stand last; null and missing optional members are absent; extra keys go.
      {R"({"items":[{"sourceCardId":"c1","storyDate":null,"kind":"card"},{"id":"x","text":"L","kind":"label"}]})",
       R"({"items":[{"kind":"card","sourceCardId":"c1"},{"kind":"label","text":"L"}],"issues":[]})"},
      // Array forms: the card's optional members may be left off the end.
      {R"({"items":[["card","c1"],["card","c2","May",null],["label","L"]]})",
       R"({"items":[{"kind":"card","sourceCardId":"c1"},{"kind":"card","sourceCardId":"c2","storyDate":"May"},)"
       R"({"kind":"label","text":"L"}],"issues":[]})"},
      {R"({"issues":[{"message":"m"}]})", R"({"items":[],"issues":[{"message":"m","cardIds":[]}]})"},
  };
  for (const Case& c : cases) {
    auto draft = parse_timeline_draft_json(c.text);
    ASSERT_TRUE(draft.ok()) << c.text << ": " << draft.message();
    EXPECT_EQ(json::to_compact(*draft), c.written) << c.text;
  }
}

// The tag is matched with its exact case. In the array form it is taken off before the rest is
// counted, which is why ["label"] reports length 0 and not 1. cardId is no second spelling of
// sourceCardId, so it is skipped and the required member is reported as missing.
TEST(TimelineDraft, RefusedItems) {
  expect_failures_on_both_roads<model::TimelineDraftItem>({
      {R"({"text":"L"})", "missing field `kind`"},
      {R"({"kind":"Card","sourceCardId":"c"})", "unknown variant `Card`, expected `label` or `card`"},
      {R"({"kind":"label"})", "missing field `text`"},
      {R"({"kind":"card","cardId":"c"})", "missing field `sourceCardId`"},
      {R"({"kind":"card","sourceCardId":"c","summary":3})", "invalid type: integer `3`, expected a string"},
      {R"(["label"])", "invalid length 0, expected struct variant TimelineDraftItem::Label with 1 element"},
      {R"({"kind":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"("card")", "invalid type: string \"card\", expected internally tagged enum TimelineDraftItem"},
  });
  // Repeated keys are checked on text. The first case repeats a key inside a tagged item, the
  // second at the top of the draft, and both are errors instead of the last one winning.
  expect_text_failures<model::TimelineDraft>({
      {R"({"items":[{"kind":"card","sourceCardId":"a","sourceCardId":"b"}]})", "duplicate field `sourceCardId`"},
      {R"({"items":[{"kind":"label","text":"L"}],"items":[]})", "duplicate field `items`"},
  });
  auto draft = parse_timeline_draft_json(R"({"items":[{"kind":"label"}]})");
  ASSERT_FALSE(draft.ok());
  // The missing text is noticed at the item's closing brace: ten characters lead up to the item,
  // which is sixteen long, giving column 26.
  EXPECT_EQ(draft.message(), "missing field `text` at line 1 column 26");
}

TEST(TimelineDraft, ConfirmArgumentMessage) {
  auto args = json::parse_json_value(R"({"draft":{"items":[["label"]]}})");
  ASSERT_TRUE(args.ok());
  // The failure inside the nested item comes through with its own wording, and the argument and
  // command names are put in front. There is no position, because the argument was already parsed.
  auto read = json::command_arg<model::TimelineDraft>({"confirm_generate_timeline_apply", "draft", &*args});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(),
            "invalid args `draft` for command `confirm_generate_timeline_apply`: invalid length 0, expected struct "
            "variant TimelineDraftItem::Label with 1 element");
}

// Each draft in the list is written just as it is alone, so the golden can be put together from
// kDraftCompact. An empty draft still holds its place in the list.
TEST(TimelineDraft, BatchDraftsForTheMergeStep) {
  EXPECT_EQ(write_timeline_drafts_compact({}), "[]");
  EXPECT_EQ(write_timeline_drafts_compact({model::TimelineDraft{}, sample_draft()}),
            std::string(R"([{"items":[],"issues":[]},)") + std::string(kDraftCompact) + "]");
}

TEST(TimelineIssueReport, FormsAndReading) {
  // The inner braces make one issue with the message "gap" and no card ids. Its empty list is
  // written as [] in the compact form.
  TimelineIssueReportAttachment report{"timelineIssueReport", "b1", {{"gap", {}}}};
  EXPECT_EQ(json::to_compact(report),
            R"({"kind":"timelineIssueReport","boardId":"b1","issues":[{"message":"gap","cardIds":[]}]})");
  EXPECT_EQ(json::to_pretty(TimelineIssueReportAttachment{"timelineIssueReport", "b1", {}}),
            "{\n  \"kind\": \"timelineIssueReport\",\n  \"boardId\": \"b1\",\n  \"issues\": []\n}");
  // The reader takes kind as ordinary text and does not compare it with "timelineIssueReport", so
  // a caller that cares has to check it. Missing issues read as an empty list.
  auto other_kind = side_testing::read_both<TimelineIssueReportAttachment>(R"({"kind":"anything","boardId":"b"})");
  EXPECT_EQ(other_kind, (TimelineIssueReportAttachment{"anything", "b", {}}));
  expect_failures_on_both_roads<TimelineIssueReportAttachment>({
      {R"({"boardId":"b"})", "missing field `kind`"},
      {R"({"kind":"k"})", "missing field `boardId`"},
      {R"(["k"])", "invalid length 1, expected struct TimelineIssueReportAttachment with 3 elements"},
  });
}

// Neither member has a default, so leaving one out fails in the object form and in the array form
// alike. As in the report above, kind is written from the record's own member.
TEST(TimelineConversationContext, FormsAndReading) {
  TimelineConversationContext context{"timeline", "b1"};
  EXPECT_EQ(json::to_compact(context), R"({"kind":"timeline","boardId":"b1"})");
  EXPECT_EQ(json::to_pretty(context), "{\n  \"kind\": \"timeline\",\n  \"boardId\": \"b1\"\n}");
  EXPECT_EQ(side_testing::read_both<TimelineConversationContext>(R"(["timeline","b1"])"), context);
  expect_failures_on_both_roads<TimelineConversationContext>({
      {R"({"boardId":"b"})", "missing field `kind`"},
      {R"(["timeline"])", "invalid length 1, expected struct TimelineConversationContext with 2 elements"},
  });
}

// The type tag comes from which payload the event holds, not from a member of the payload. A
// review keeps its draft under its own key, so the draft's members do not mix with the tag, and a
// cancelled job writes the tag alone.
TEST(GenerateTimelineEvent, Payloads) {
  EXPECT_EQ(json::to_compact(GenerateTimelineEvent(JobCommentary{"Reading the board"})),
            R"({"type":"commentary","text":"Reading the board"})");
  EXPECT_EQ(json::to_compact(GenerateTimelineEvent(JobProgress{"reading"})), R"({"type":"progress","phase":"reading"})");
  EXPECT_EQ(json::to_compact(GenerateTimelineEvent(TimelineReview{sample_draft()})),
            std::string(R"({"type":"review","draft":)") + std::string(kDraftCompact) + "}");
  EXPECT_EQ(json::to_compact(GenerateTimelineEvent(JobError{"no cards"})), R"({"type":"error","message":"no cards"})");
  EXPECT_EQ(json::to_compact(GenerateTimelineEvent(JobCancelled{})), R"({"type":"cancelled"})");
}

}  // namespace
}  // namespace norvi::records
