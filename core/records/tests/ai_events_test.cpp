/*
 * Pins the exact compact JSON that story job events turn into. Two small record types are
 * declared, described to the JSON layer through RecordDecl specialisations, and then passed as
 * template arguments to the event types. Each case builds a payload, wraps it in the event type
 * and compares the whole text, so the tag, the key order and the empty lists are all fixed.
 */
#include "core/records/ai_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/json/read.hpp"

namespace norvi::records::event_samples {

// Stand-ins for the story jobs' own records, declared the way the jobs declare theirs.
struct Finding {
  std::string id;
  std::string title;
};
struct Beat {
  std::string card_id;
};

}  // namespace norvi::records::event_samples

namespace norvi::json {
// The specialisation must be declared before anything writes a Finding, because the event
// templates look it up when they are instantiated.
template <>
struct RecordDecl<records::event_samples::Finding> {
  static constexpr std::string_view name = "Finding";
  static constexpr auto fields = std::tuple{field("id", &records::event_samples::Finding::id),
                                            field("title", &records::event_samples::Finding::title)};
};
template <>
struct RecordDecl<records::event_samples::Beat> {
  static constexpr std::string_view name = "Beat";
  // The JSON key is given apart from the member name, so card_id is written as cardId.
  static constexpr auto fields = std::tuple{field("cardId", &records::event_samples::Beat::card_id)};
};
}  // namespace norvi::json

namespace norvi::records {
namespace {

using event_samples::Beat;
using event_samples::Finding;

TEST(StoryJobEvents, ReviewPayloads) {
  using Analyze = AnalyzeStoryEvent<Finding>;
  EXPECT_EQ(json::to_compact(Analyze(FindingsReview<Finding>{})), R"({"type":"review","findings":[]})");
  // The braces nest three deep: the review, its list of findings, then the members of one finding
  // in declaration order.
  EXPECT_EQ(json::to_compact(Analyze(FindingsReview<Finding>{{{"f1", "Gap"}, {"f2", "Echo"}}})),
            R"({"type":"review","findings":[{"id":"f1","title":"Gap"},{"id":"f2","title":"Echo"}]})");
  EXPECT_EQ(json::to_compact(Analyze(JobCancelled{})), R"({"type":"cancelled"})");

  using Outline = GenerateOutlineEvent<Beat, Beat>;
  // Beat stands for both record types here. The second list is empty and is still written, as
  // "gaps":[].
  EXPECT_EQ(json::to_compact(Outline(OutlineReview<Beat, Beat>{"three-act", {{"c1"}}, {}})),
            R"({"type":"review","style":"three-act","assignments":[{"cardId":"c1"}],"gaps":[]})");
  EXPECT_EQ(json::to_compact(Outline(JobProgress{"mapping"})), R"({"type":"progress","phase":"mapping"})");
  EXPECT_EQ(json::to_compact(Outline(JobError{"The model did not answer."})),
            R"({"type":"error","message":"The model did not answer."})");
}

}  // namespace
}  // namespace norvi::records
