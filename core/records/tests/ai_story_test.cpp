/*
 * Checks how model answers about findings and outlines are read from text into raw records.
 * Reading is lenient about which members are present and about two spellings of some keys, but
 * strict about types: one wrong value fails the whole answer. Object and array forms are both
 * covered, and the array form has its own rules on what may be left off. Each refused answer is
 * matched with its message.
 */
#include "core/records/ai_story.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::expect_text_failures;
using side_testing::read_text;

// issueType and issue_type fill the same member, while Issue_Type matches neither and is skipped.
// Evidence has no such second spelling for its card: cardId beside card_id is an unknown key, so
// it neither overrides "c1" nor counts as a duplicate.
TEST(FindingsAnswer, ReadsLenientlyWithSecondSpellings) {
  auto answer = parse_findings_json(R"({
    "findings": [
      {"fingerprint": "f1", "title": null, "issueType": "continuity", "issue_type_other": "x",
       "Issue_Type": "skipped", "severity": "high",
       "evidence": [{"card_id": "c1", "cardId": "ignored", "excerpt": "He left", "wiki_link": "[[A]]"}]},
      {"body": "only a body"}
    ],
    "notes": ["n1"],
    "summary": {"any": [1, 2]}
  })");
  ASSERT_TRUE(answer.ok()) << answer.message();
  ASSERT_EQ(answer->findings.size(), 2u);
  const RawFinding& first = answer->findings[0];
  EXPECT_EQ(first.fingerprint, "f1");
  EXPECT_EQ(first.title, std::nullopt);
  EXPECT_EQ(first.issue_type, "continuity");
  EXPECT_EQ(first.issue_type_other, "x");
  EXPECT_EQ(first.severity, "high");
  ASSERT_EQ(first.evidence.size(), 1u);
  EXPECT_EQ(first.evidence[0], (RawEvidence{"c1", std::nullopt, "He left", "[[A]]"}));
  EXPECT_EQ(answer->findings[1], (RawFinding{std::nullopt, std::nullopt, "only a body", std::nullopt, std::nullopt, std::nullopt, {}}));
  EXPECT_EQ(answer->notes, std::vector<std::string>{"n1"});
  EXPECT_EQ(read_text<FindingsEnvelope>("{}"), FindingsEnvelope{});
}

// Two spellings of one member in the same object count as a duplicate, and the message names one
// fixed spelling whichever was used. Five array values stop before severity and are refused,
// although an object may leave severity out. A wrong type deep inside one finding is enough to
// lose the whole list.
TEST(FindingsAnswer, WrongTypesFailTheWholeAnswer) {
  expect_text_failures<FindingsEnvelope>({
      {R"({"findings":null})", "invalid type: null, expected a sequence"},
      {R"({"findings":[{"severity":3}]})", "invalid type: integer `3`, expected a string"},
      {R"({"findings":[{"issueType":"a","issue_type":"b"}]})", "duplicate field `issue_type`"},
      {R"({"findings":[{"issueTypeOther":"a","issue_type_other":"b"}]})", "duplicate field `issue_type_other`"},
      {R"({"findings":[{"evidence":null}]})", "invalid type: null, expected a sequence"},
      {R"({"findings":[["f","t","b","i","o"]]})", "invalid length 5, expected struct RawFinding with 7 elements"},
      {R"({"findings":[{"evidence":[["c","t","e"]]}]})", "invalid length 3, expected struct RawEvidence with 4 elements"},
      {R"({"findings":["a finding"]})", "invalid type: string \"a finding\", expected struct RawFinding"},
  });
  // The array form of a finding may leave off its evidence.
  auto answer = parse_findings_json(R"({"findings":[["f",null,null,"i",null,"low"]]})");
  ASSERT_TRUE(answer.ok()) << answer.message();
  EXPECT_EQ(answer->findings[0].issue_type, "i");
}

// Members of an object may come in any order, but array values go by position: a gap is beat,
// card, message. So ["b3", null, "m"] has no card, and ["c3"] leaves the beat label absent.
TEST(OutlineAnswer, ReadsBothSpellings) {
  auto answer = parse_outline_draft_json(R"({
    "assignments": [{"source_card_id": "c1", "beatLabel": "Hook"}, {"sourceCardId": "c2", "beat_label": null},
                    ["c3"]],
    "gaps": [{"source_card_id": "c4", "beat_id": "b2", "message": "Missing midpoint"}, ["b3", null, "m"]]
  })");
  ASSERT_TRUE(answer.ok()) << answer.message();
  ASSERT_EQ(answer->assignments.size(), 3u);
  EXPECT_EQ(answer->assignments[0], (RawAssignment{"c1", "Hook"}));
  EXPECT_EQ(answer->assignments[1], (RawAssignment{"c2", std::nullopt}));
  EXPECT_EQ(answer->assignments[2], (RawAssignment{"c3", std::nullopt}));
  ASSERT_EQ(answer->gaps.size(), 2u);
  EXPECT_EQ(answer->gaps[0], (RawGap{"b2", "c4", "Missing midpoint"}));
  EXPECT_EQ(answer->gaps[1], (RawGap{"b3", std::nullopt, "m"}));
  EXPECT_EQ(read_text<DraftEnvelope>("{}"), DraftEnvelope{});
}

// The order of the two spellings does not change the message: both orders report `sourceCardId`. A
// two-value gap is refused, since the array form needs a place for the message even though a null
// is accepted for the card.
TEST(OutlineAnswer, RefusedAnswers) {
  expect_text_failures<DraftEnvelope>({
      {R"({"assignments":[{"sourceCardId":"a","source_card_id":"b"}]})", "duplicate field `sourceCardId`"},
      {R"({"assignments":[{"source_card_id":"a","sourceCardId":"b"}]})", "duplicate field `sourceCardId`"},
      {R"({"gaps":[{"beat_id":"a","beatId":"b"}]})", "duplicate field `beatId`"},
      {R"({"gaps":[["b","c"]]})", "invalid length 2, expected struct RawGap with 3 elements"},
      {R"({"gaps":null})", "invalid type: null, expected a sequence"},
      {R"({"assignments":[{"beatLabel":4}]})", "invalid type: integer `4`, expected a string"},
  });
  // An empty object is a complete answer, so the error points at the x, the fourth character,
  // after the blank has been passed over.
  auto trailing = parse_outline_draft_json("{} x");
  ASSERT_FALSE(trailing.ok());
  EXPECT_EQ(trailing.message(), "trailing characters at line 1 column 4");
}

}  // namespace
}  // namespace norvi::records
