#pragma once

// Payloads of the events the AI story jobs send to the windows.
//
// The three story jobs ("analyze-story", "generate-outline", "generate-timeline") share one
// event shape tagged on "type": commentary, progress, review, error, cancelled. Only the review
// differs, so the event is a template over its review record. The analysis and outline reviews
// carry the job's own records (findings, assignments, gaps), which the job declares; their
// events are instantiated there.

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/record.hpp"
#include "core/model/timeline.hpp"
#include "core/records/ai_timeline.hpp"

namespace norvi::records {

struct JobCommentary {
  std::string text;
};
struct JobProgress {
  std::string phase;  // e.g. "reading"
};
struct JobError {
  std::string message;
};
struct JobCancelled {};

template <class Review>
struct JobEvent : std::variant<JobCommentary, JobProgress, Review, JobError, JobCancelled> {
  using std::variant<JobCommentary, JobProgress, Review, JobError, JobCancelled>::variant;
};

struct TimelineReview {
  model::TimelineDraft draft;
};

template <class Finding>
struct FindingsReview {
  std::vector<Finding> findings;
};

template <class Assignment, class Gap>
struct OutlineReview {
  std::string style;  // the outline style's id
  std::vector<Assignment> assignments;
  std::vector<Gap> gaps;
};

using GenerateTimelineEvent = JobEvent<TimelineReview>;
template <class Finding>
using AnalyzeStoryEvent = JobEvent<FindingsReview<Finding>>;
template <class Assignment, class Gap>
using GenerateOutlineEvent = JobEvent<OutlineReview<Assignment, Gap>>;

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::JobCommentary> {
  static constexpr std::string_view name = "Commentary";
  static constexpr auto fields = std::tuple{field("text", &records::JobCommentary::text)};
};
template <>
struct RecordDecl<records::JobProgress> {
  static constexpr std::string_view name = "Progress";
  static constexpr auto fields = std::tuple{field("phase", &records::JobProgress::phase)};
};
template <>
struct RecordDecl<records::JobError> {
  static constexpr std::string_view name = "Error";
  static constexpr auto fields = std::tuple{field("message", &records::JobError::message)};
};
template <>
struct RecordDecl<records::TimelineReview> {
  static constexpr std::string_view name = "Review";
  static constexpr auto fields = std::tuple{field("draft", &records::TimelineReview::draft)};
};
template <class F>
struct RecordDecl<records::FindingsReview<F>> {
  static constexpr std::string_view name = "Review";
  static constexpr auto fields = std::tuple{field("findings", &records::FindingsReview<F>::findings)};
};
template <class A, class G>
struct RecordDecl<records::OutlineReview<A, G>> {
  using R = records::OutlineReview<A, G>;
  static constexpr std::string_view name = "Review";
  static constexpr auto fields = std::tuple{
      field("style", &R::style),
      field("assignments", &R::assignments),
      field("gaps", &R::gaps),
  };
};

template <class Review>
struct TaggedDecl<records::JobEvent<Review>> {
  static constexpr std::string_view name = "JobEvent";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 5> spellings = {"commentary", "progress", "review", "error",
                                                                "cancelled"};
  static constexpr std::array<std::string_view, 5> variant_names = {"Commentary", "Progress", "Review", "Error",
                                                                    "Cancelled"};
};

}  // namespace norvi::json
