#pragma once

// JSON form of a timeline board's state, written the same way in the compact board form, in the
// board file and as a value (the timeline job's drafts are declared with the AI records):
//
//   TimelineState  {"orientation":"vertical"|"horizontal","zoom":1.0,"fieldFilter":{..},
//                   "items":[..],"issuesReport":[..]}    every member defaulted; fieldFilter
//                                                        only when present
//   TimelineItem   {"kind":"label","id":..,"text":..} | {"kind":"card","cardId":..}
//   TimelineIssue  {"message":..,"cardIds":[..]}         cardIds defaults to [], always written
//   TimelineFieldFilter {"fieldKey":..,"selectedValues":[..]}   both required

#include <string_view>
#include <tuple>

#include "core/json/record.hpp"
#include "core/model/timeline.hpp"

namespace norvi::json {

template <>
struct EnumDecl<model::TimelineOrientation> {
  static constexpr std::array<std::string_view, 2> names = {"vertical", "horizontal"};
};

template <>
struct RecordDecl<model::TimelineFieldFilter> {
  static constexpr std::string_view name = "TimelineFieldFilter";
  static constexpr auto fields = std::tuple{
      field("fieldKey", &model::TimelineFieldFilter::field_key),
      field("selectedValues", &model::TimelineFieldFilter::selected_values),
  };
};

template <>
struct RecordDecl<model::TimelineIssue> {
  static constexpr std::string_view name = "TimelineIssue";
  static constexpr auto fields = std::tuple{
      field("message", &model::TimelineIssue::message),
      field("cardIds", &model::TimelineIssue::card_ids).defaulted(),
  };
};

template <>
struct RecordDecl<model::TimelineLabel> {
  static constexpr std::string_view name = "Label";
  static constexpr auto fields = std::tuple{
      field("id", &model::TimelineLabel::id),
      field("text", &model::TimelineLabel::text),
  };
};

template <>
struct RecordDecl<model::TimelineCardItem> {
  static constexpr std::string_view name = "Card";
  static constexpr auto fields = std::tuple{field("cardId", &model::TimelineCardItem::card_id)};
};

template <>
struct TaggedDecl<model::TimelineItem> {
  static constexpr std::string_view name = "TimelineItem";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> spellings = {"label", "card"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Label", "Card"};
};

template <>
struct RecordDecl<model::TimelineState> {
  static constexpr std::string_view name = "TimelineState";
  static constexpr auto fields = std::tuple{
      field("orientation", &model::TimelineState::orientation).defaulted(),
      field("zoom", &model::TimelineState::zoom).defaulted(),
      field("fieldFilter", &model::TimelineState::field_filter).defaulted(),
      field("items", &model::TimelineState::items).defaulted(),
      field("issuesReport", &model::TimelineState::issues_report).defaulted(),
  };
};

}  // namespace norvi::json
