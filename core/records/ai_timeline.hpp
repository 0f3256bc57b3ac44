#pragma once

// The timeline job's draft (read from a model's answer, sent for review and handed back by the
// user interface), the timeline issue report a conversation message carries, and the context
// that ties a conversation to a timeline board.

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/model/timeline.hpp"
#include "core/records/project_wire_timeline.hpp"

namespace norvi::records {

// A report about a timeline board's chronology. `kind` is free text; the job writes
// "timelineIssueReport".
struct TimelineIssueReportAttachment {
  std::string kind;
  std::string board_id;
  std::vector<model::TimelineIssue> issues;
  friend bool operator==(const TimelineIssueReportAttachment&, const TimelineIssueReportAttachment&) = default;
};

// Which timeline board a conversation belongs to. `kind` is free text; a timeline conversation
// carries "timeline".
struct TimelineConversationContext {
  std::string kind;
  std::string board_id;
  friend bool operator==(const TimelineConversationContext&, const TimelineConversationContext&) = default;
};

// The whole text of a model's answer as one draft.
Result<model::TimelineDraft> parse_timeline_draft_json(std::string_view text);
// The merge step's input: the batch drafts as one compact JSON array.
std::string write_timeline_drafts_compact(const std::vector<model::TimelineDraft>& drafts);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<model::TimelineDraftLabel> {
  static constexpr std::string_view name = "TimelineDraftLabel";
  static constexpr auto fields = std::tuple{field("text", &model::TimelineDraftLabel::text)};
};

template <>
struct RecordDecl<model::TimelineDraftCard> {
  using R = model::TimelineDraftCard;
  static constexpr std::string_view name = "TimelineDraftCard";
  static constexpr auto fields = std::tuple{
      field("sourceCardId", &R::source_card_id),
      field("storyDate", &R::story_date).defaulted(),
      field("summary", &R::summary).defaulted(),
  };
};

template <>
struct TaggedDecl<model::TimelineDraftItem> {
  static constexpr std::string_view name = "TimelineDraftItem";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> spellings = {"label", "card"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Label", "Card"};
};

template <>
struct RecordDecl<model::TimelineDraft> {
  static constexpr std::string_view name = "TimelineDraft";
  static constexpr auto fields = std::tuple{
      field("items", &model::TimelineDraft::items).defaulted(),
      field("issues", &model::TimelineDraft::issues).defaulted(),
  };
};

template <>
struct RecordDecl<records::TimelineIssueReportAttachment> {
  using R = records::TimelineIssueReportAttachment;
  static constexpr std::string_view name = "TimelineIssueReportAttachment";
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind),
      field("boardId", &R::board_id),
      field("issues", &R::issues).defaulted(),
  };
};

template <>
struct RecordDecl<records::TimelineConversationContext> {
  using R = records::TimelineConversationContext;
  static constexpr std::string_view name = "TimelineConversationContext";
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind),
      field("boardId", &R::board_id),
  };
};

}  // namespace norvi::json
