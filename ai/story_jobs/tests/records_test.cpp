// The readers and merges of the three jobs' answers.
#include <gtest/gtest.h>

#include "ai/story_jobs/outline_generation.hpp"
#include "ai/story_jobs/story_analysis.hpp"
#include "ai/story_jobs/timeline_generation.hpp"
#include "core/json/read.hpp"
#include "core/records/ai_timeline.hpp"

namespace norvi::ai {
namespace {

// Returns a value, so the fatal ASSERT macros cannot be used here. On a bad answer it records the
// failure and hands back an empty finding, which lets the caller's loop go on to the remaining
// cases.
AnalysisFinding one_finding(std::string_view answer) {
  auto read = parse_analysis_findings(answer);
  EXPECT_TRUE(read) << read.message();
  if (!read || read->findings.size() != 1) {
    ADD_FAILURE() << answer;
    return {};
  }
  return read->findings.front();
}

TEST(AnalysisFindings, TypesSeveritiesAndFingerprintsAreMapped) {
  struct Case {
    std::string finding;
    std::string issue_type;
    std::string severity;
    std::string fingerprint;
    // Stays empty where the detail is expected to be missing or discarded.
    std::optional<std::string> detail = std::nullopt;
  };
  // Severity is trimmed and matched without regard to case, and an unknown one such as urgent
  // becomes Medium. An unknown type becomes Other. The extra detail is kept just for Other and
  // when not blank, so "drop" vanishes next to continuity. A missing or blank fingerprint is made
  // from the title: lower case, hyphens between words, cut to 48 characters after the prefix. A
  // title without ASCII letters or digits leaves the bare prefix.
  const Case cases[] = {
      {R"("title":"Eye colour changes!","severity":" HIGH ")", "Other", "High", "finding-eye-colour-changes"},
      {R"("title":"x","severity":"urgent","issue_type":"POV and Tense","fingerprint":"fp")", "POV/Tense", "Medium",
       "fp"},
      {R"("title":"x","issueType":"Naming and Location","fingerprint":"  ")", "Naming", "Medium", "finding-x"},
      {R"("title":"x","issue_type":"Plot holes","issue_type_other":"holes")", "Other", "Medium", "finding-x",
       "holes"},
      {R"("title":"x","issue_type":"Other","issueTypeOther":"  ")", "Other", "Medium", "finding-x"},
      {R"("title":"x","issue_type":"continuity","issue_type_other":"drop")", "Continuity", "Medium", "finding-x"},
      {R"("title":"\u00e9\u00e9","severity":"low","issue_type":"plot_hole")", "Plot hole", "Low", "finding-"},
      {R"("title":"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij")", "Other", "Medium",
       "finding-abcdefghijabcdefghijabcdefghijabcdefghijabcdefgh"},
  };
  for (const Case& c : cases) {
    const AnalysisFinding finding = one_finding(R"({"findings":[{)" + c.finding + "}]}");
    EXPECT_EQ(finding.issue_type, c.issue_type) << c.finding;
    EXPECT_EQ(finding.severity, c.severity) << c.finding;
    EXPECT_EQ(finding.fingerprint, c.fingerprint) << c.finding;
    EXPECT_EQ(finding.issue_type_other, c.detail) << c.finding;
  }
}

TEST(AnalysisFindings, UntitledFindingsAreDroppedAndNotesCut) {
  std::string notes;
  // Makes one blank note and 149 notes of 300 characters, which is over both limits: 100 notes are
  // kept, at 240 characters each.
  for (int i = 0; i < 150; ++i) notes += std::string(i ? "," : "") + (i == 0 ? "\"  \"" : "\"" + std::string(300, 'n') + "\"");
  // Both findings lack a usable title, one blank and one missing, and are dropped without making
  // the answer fail.
  auto read = parse_analysis_findings(R"({"findings":[{"title":"  "},{"body":"b"}],"notes":[)" + notes + "]}");
  ASSERT_TRUE(read) << read.message();
  EXPECT_TRUE(read->findings.empty());
  ASSERT_EQ(read->notes.size(), 100u);
  // The first kept note is a full one, so the blank note was skipped and did not take up a place.
  EXPECT_EQ(read->notes[0].size(), 240u);
  // An empty object is a valid answer with nothing to report, in contrast to text without any
  // JSON.
  auto empty = parse_analysis_findings("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->findings.empty() && empty->notes.empty());
  auto broken = parse_analysis_findings("nothing");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.message(), "Could not parse analysis findings: The model response did not include a JSON value.");
}

TEST(AnalysisFindings, FindingsMergeByFingerprintAndRankBySeverityThenTitle) {
  // The fingerprint is derived from the title, so two findings with the same title here are the
  // same finding to the merge.
  auto finding = [](std::string title, std::string severity, std::vector<FindingEvidence> evidence = {}) {
    return AnalysisFinding{"fp-" + title, title, "", "Other", std::nullopt, severity, std::move(evidence)};
  };
  const FindingEvidence a{"c1", std::nullopt, std::nullopt, std::nullopt};
  const FindingEvidence b{"c2", std::nullopt, "x", std::nullopt};
  // The finding named shared comes twice. It keeps the Low of its first appearance although the
  // second says Critical, and therefore ranks last. Its evidence is joined without repeats: a,
  // then a, b, b gives a, b. Within High the titles decide, and an unknown severity ranks below
  // High and above Low.
  const auto merged = merge_and_rank_findings({
      {finding("b", "High"), finding("shared", "Low", {a})},
      {finding("z", "Critical"), finding("shared", "Critical", {a, b, b})},
      {finding("a", "High"), finding("ab", "Whatever")},
  });
  std::vector<std::string> order;
  for (const AnalysisFinding& f : merged) order.push_back(f.title + "/" + f.severity);
  EXPECT_EQ(order, (std::vector<std::string>{"z/Critical", "a/High", "b/High", "ab/Whatever", "shared/Low"}));
  EXPECT_EQ(merged.back().evidence, (std::vector<FindingEvidence>{a, b}));
  EXPECT_EQ(json::to_compact(merged.back().evidence), R"([{"cardId":"c1"},{"cardId":"c2","excerpt":"x"}])");
  // An event built on its own carries no job id or project root, and the absent fields are left
  // out of the text.
  EXPECT_EQ(json::to_compact(AnalyzeStoryEvent(records::FindingsReview<AnalysisFinding>{})),
            R"({"type":"review","findings":[]})");
}

TEST(OutlineStyles, BeatLabelsAreReadFromTheTemplates) {
  auto seven = outline_style_template("seven-point");
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, (std::vector<std::string>{"Hook", "Plot Turn 1", "Pinch 1", "Midpoint", "Pinch 2", "Plot Turn 2",
                                              "Resolution"}));
  auto novel = outline_style_template("story-beats-novel");
  auto screen = outline_style_template("story-beats-screenplay");
  ASSERT_TRUE(novel && screen);
  // The two styles have their own names but share one list of beats.
  EXPECT_EQ(*novel, *screen);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(novel->size(), 15u);
  EXPECT_EQ((*novel)[2], "Set-Up");
  EXPECT_EQ((*novel)[6], "B Story");
  EXPECT_EQ(outline_style_template("heros-journey")->size(), 17u);
  EXPECT_EQ(outline_style_template("dramatic-pyramid")->size(), 5u);
  // Names must match exactly: another letter case, a slightly different spelling and the empty
  // name are all refused, by the text lookup as well as the template lookup.
  for (std::string_view unknown : {"Seven-Point", "heroes-journey", ""}) {
    EXPECT_FALSE(outline_style_text(unknown));
    EXPECT_EQ(outline_style_template(unknown).message(), "Unknown outline style: " + std::string(unknown));
  }
  for (std::string_view style : {"story-beats-novel", "story-beats-screenplay", "heros-journey", "seven-point",
                                 "dramatic-pyramid"}) {
    const std::string_view text = *outline_style_text(style);
    EXPECT_GE(text.size(), 350u) << style;
    EXPECT_LE(text.size(), 750u) << style;
    // Requires the first line break to be CRLF. A bare newline fails, and so does a text without
    // any line break, because npos + 1 wraps to 0 and no longer equals npos.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << style;
  }
  // An id is the label in lower case with hyphens for spaces; blanks and punctuation at the ends
  // leave no hyphen behind.
  EXPECT_EQ(outline_beat_id("Crossing the First Threshold"), "crossing-the-first-threshold");
  EXPECT_EQ(outline_beat_id(" All Is Lost! "), "all-is-lost");
}

// Written out here so that the assignment tests do not depend on the template texts. Order
// matters, as gaps for unused beats are reported in this order.
const std::vector<std::string> kPyramid = {"Exposition", "Rising Action", "Climax", "Falling Action", "Denouement"};

TEST(OutlineAssignments, ABatchAnswerIsCheckedAgainstItsCardsAndBeats) {
  struct Case {
    std::string answer;
    std::vector<std::string> ids;
    std::string outcome;  // the assignments as "id=label" or the failure text
  };
  // Results follow the order of the batch's ids, not of the answer, so a comes out at 0 though b
  // was answered first. Ids are compared strictly except in a batch of one card, where a wrong id
  // can only mean that card. For a repeated card the first assignment counts and the later one is
  // not even checked for its beat. Labels are trimmed but case matters. A repeated id in the batch
  // counts once, so a, b, a with no assignments omits two cards.
  const Case cases[] = {
      {R"({"assignments":[{"source_card_id":"b","beat_label":"Climax"},{"sourceCardId":"a","beatLabel":" Exposition "}]})",
       {"a", "b"}, "a=Exposition/0 b=Climax/1"},
      {R"({})", {"a"}, "Outline assignment omitted 1 Story card from this batch. Try again."},
      {R"({"assignments":[{"sourceCardId":"wrong","beatLabel":"Climax"}]})", {"a"}, "a=Climax/0"},
      {R"({"assignments":[{"sourceCardId":"a","beatLabel":"Climax"},{"sourceCardId":"a","beatLabel":"Denouement"}]})",
       {"a", "b"}, "Outline assignment omitted 1 Story card from this batch. Try again."},
      {R"({"assignments":[{"sourceCardId":"a","beatLabel":"Climax"},{"sourceCardId":"a","beatLabel":"Nope"}]})",
       {"a"}, "a=Climax/0"},
      {R"({"assignments":[{"sourceCardId":"a","beatLabel":"climax"}]})", {"a"},
       "Outline assignment uses an unknown beat: climax"},
      {R"({"assignments":[]})", {"a", "b", "a"}, "Outline assignment omitted 2 Story cards from this batch. Try again."},
      {"not json", {"a"}, "Could not parse outline assignments: The model response did not include a JSON value."},
  };
  for (const Case& c : cases) {
    auto result = parse_outline_assignments(c.answer, c.ids, kPyramid);
    std::string outcome;
    if (!result) {
      outcome = result.message();
    } else {
      for (const OutlineAssignment& a : result->assignments) {
        outcome += (outcome.empty() ? "" : " ") + a.source_card_id + "=" + a.beat_label + "/" +
                   std::to_string(a.source_order);
      }
    }
    EXPECT_EQ(outcome, c.outcome) << c.answer;
  }
}

TEST(OutlineAssignments, GapsAreKeptAndUnusedBeatsReported) {
  // The second gap names a card outside the batch: it loses the id but keeps its message. The
  // third has a blank message and is dropped.
  auto result = parse_outline_assignments(
      R"({"assignments":[{"sourceCardId":"a","beatLabel":"Exposition"}],)"
      R"("gaps":[{"beat_id":"climax","message":" No climax yet "},{"sourceCardId":"zz","message":"m"},{"message":" "}]})",
      {"a"}, kPyramid);
  ASSERT_TRUE(result) << result.message();
  // The model's gaps come first, then one for each unused beat. Climax gets no generated entry
  // because the model already reported it, and Exposition none because it is used.
  EXPECT_EQ(json::to_compact(result->gaps),
            R"([{"beatId":"climax","message":"No climax yet"},{"message":"m"},)"
            R"({"beatId":"rising-action","message":"Rising Action is not supported by the current Story cards."},)"
            R"({"beatId":"falling-action","message":"Falling Action is not supported by the current Story cards."},)"
            R"({"beatId":"denouement","message":"Denouement is not supported by the current Story cards."}])");
}

TEST(OutlineAssignments, BatchesMergeIntoOneBeatPerPlacement) {
  // Numbers each batch from 0 again, as separate answers would be, so the merge has to work out
  // positions over the whole board itself.
  auto batch = [](std::vector<std::pair<std::string, std::string>> picks, std::vector<OutlineGap> gaps = {}) {
    OutlineBatchResult result;
    std::uint32_t order = 0;
    for (auto& [id, label] : picks) result.assignments.push_back({id, outline_beat_id(label), label, order++});
    result.gaps = std::move(gaps);
    return result;
  };
  // True for the first batch alone but not for the board, since later batches do use Climax. The
  // merge has to drop it.
  const OutlineGap unsupported_climax{"climax", std::nullopt, "Climax is not supported by the current Story cards."};
  // The id list gives the board order, in which y stands twice. The card named long is split over
  // two batches that disagree about its beat.
  auto merged = merge_outline_batches(
      {batch({{"long", "Rising Action"}}, {unsupported_climax}), batch({{"long", "Climax"}}),
       batch({{"x", "Climax"}, {"y", "Exposition"}})},
      {"y", "long", "x", "y"}, kPyramid);
  ASSERT_TRUE(merged) << merged.message();
  std::string picks;
  for (const OutlineAssignment& a : merged->assignments) {
    picks += a.source_card_id + "=" + a.beat_label + "/" + std::to_string(a.source_order) + " ";
  }
  // Both places of y are filled, at 0 and 3, from its one assignment. The card named long appears
  // once, with the Climax of the later batch.
  EXPECT_EQ(picks, "y=Exposition/0 long=Climax/1 x=Climax/2 y=Exposition/3 ");
  // The disagreement over long is reported as a gap of its own. Rising Action counts as unused,
  // because its one assignment gave way to Climax.
  EXPECT_EQ(json::to_compact(merged->gaps),
            R"([{"beatId":"climax","sourceCardId":"long","message":"Different parts of this card suggest different outline beats."},)"
            R"({"beatId":"rising-action","message":"Rising Action is not supported by the current Story cards."},)"
            R"({"beatId":"falling-action","message":"Falling Action is not supported by the current Story cards."},)"
            R"({"beatId":"denouement","message":"Denouement is not supported by the current Story cards."}])");
  // The card b is on the board but in no batch, which fails the merge instead of producing an
  // outline with a hole in it.
  EXPECT_EQ(merge_outline_batches({batch({{"a", "Climax"}})}, {"a", "b"}, kPyramid).message(),
            "Outline omitted a Story card while merging batches. Try again.");
  // Without cards nothing can be missing, so the merge succeeds and reports all five beats as
  // gaps.
  auto none = merge_outline_batches({}, {}, kPyramid);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->gaps.size(), 5u);
}

TEST(OutlineAssignments, ThePriorStateCountsBeatsAndListsRecentAssignmentsNewestFirst) {
  // Both keys are present even before the first batch has been answered.
  EXPECT_EQ(outline_request_context({}), R"({"beatCounts":{},"recentAssignmentsNewestFirst":[]})");
  OutlineBatchResult first;
  for (std::uint32_t i = 0; i < 15; ++i) first.assignments.push_back({"a", "climax", "Climax", i});
  OutlineBatchResult second;
  for (std::uint32_t i = 0; i < 10; ++i) second.assignments.push_back({"b", "exposition", "Exposition", i});
  // Of 25 assignments the counts cover all, but the list stops at 20: the ten for Exposition from
  // 9 down to 0, then ten for Climax from 14 down to 5. The entries name beat and position without
  // the card id.
  const std::string state = outline_request_context({first, second});
  EXPECT_TRUE(state.starts_with(R"({"beatCounts":{"Climax":15,"Exposition":10},"recentAssignmentsNewestFirst":[)"
                                R"({"beatLabel":"Exposition","sourceOrder":9},)"))
      << state;
  EXPECT_TRUE(state.ends_with(R"({"beatLabel":"Climax","sourceOrder":5}]})")) << state;
}

TEST(TimelineDrafts, AnswersAreCheckedAgainstTheAllowedCards) {
  struct Case {
    std::string answer;
    std::string outcome;  // the draft's compact JSON or the failure text
  };
  const std::vector<std::string> allowed = {"A", "B"};
  // In the long case, text is trimmed and a blank date or summary is left out. Card A is proposed
  // three times: the first stays and each of the other two adds an issue. Ids within an issue are
  // listed once. The issue with a blank message is dropped before its unknown id can fail the
  // draft, whereas an issue with a message and the unknown id C does fail it. Ids are case
  // sensitive, so a is not A.
  const Case cases[] = {
      {R"({"items":[]})", R"({"items":[],"issues":[]})"},
      {R"({"items":[{"kind":"label","text":"  Spring "},{"kind":"card","sourceCardId":"A","storyDate":"  ","summary":""},)"
       R"({"kind":"card","sourceCardId":"B","storyDate":" day one "},{"kind":"card","sourceCardId":"A"},)"
       R"({"kind":"card","sourceCardId":"A"}],"issues":[{"message":" gap ","cardIds":["A","A","B"]},)"
       R"({"message":"  ","cardIds":["nope"]},{"message":"lonely"}]})",
       R"({"items":[{"kind":"label","text":"Spring"},{"kind":"card","sourceCardId":"A"},)"
       R"({"kind":"card","sourceCardId":"B","storyDate":"day one"}],"issues":[{"message":"gap","cardIds":["A","B"]},)"
       R"({"message":"lonely","cardIds":[]},)"
       R"({"message":"This Story card was proposed more than once; it is placed once at the first supported position.","cardIds":["A"]},)"
       R"({"message":"This Story card was proposed more than once; it is placed once at the first supported position.","cardIds":["A"]}]})"},
      {R"({"items":[{"kind":"label","text":"   "}]})", "The timeline draft contains a blank label."},
      {R"({"items":[{"kind":"card","sourceCardId":"a"}]})", "The timeline draft referenced foreign card a."},
      {R"({"issues":[{"message":"m","cardIds":["C"]}]})", "The timeline issue referenced foreign card C."},
  };
  for (const Case& c : cases) {
    auto draft = parse_timeline_draft(c.answer, allowed);
    // One string stands for either result, so a case that succeeds where it should fail shows the
    // draft it produced.
    EXPECT_EQ(draft ? json::to_compact(*draft) : draft.message(), c.outcome) << c.answer;
  }
  // An unknown kind of item is refused while reading. The rest of the message comes from the JSON
  // reader, so just the prefix is compared.
  auto event = parse_timeline_draft(R"({"items":[{"kind":"event","text":"x"}]})", allowed);
  ASSERT_FALSE(event);
  EXPECT_TRUE(event.message().starts_with("Could not parse the timeline draft: ")) << event.message();
  // An empty list of allowed cards allows none; it does not switch the check off.
  EXPECT_EQ(parse_timeline_draft(R"({"items":[{"kind":"card","sourceCardId":"A"}]})", {}).message(),
            "The timeline draft referenced foreign card A.");
}

}  // namespace
}  // namespace norvi::ai
