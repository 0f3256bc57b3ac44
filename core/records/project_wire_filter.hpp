#pragma once

// JSON form of saved filters and their criteria, shared by the project sent to the windows,
// history snapshots, filter files and the `criteria` argument of `create_filter` and
// `update_filter`:
//
//   SavedFilter      {"id":..,"name":..,"criteria":[..]}   criteria defaults to [] and is
//                                                          always written
//   FilterCriterion  {"type":"fieldMatch","field":..,"kind":"exact"|"contains"|"startsWith",
//                     "value":..} | {"type":"onBoard","boardId":..} | {"type":"notOnAnyBoard"}

#include <string_view>
#include <tuple>

#include "core/json/record.hpp"
#include "core/model/project.hpp"

namespace norvi::json {

template <>
struct EnumDecl<model::FieldMatchKind> {
  static constexpr std::array<std::string_view, 3> names = {"exact", "contains", "startsWith"};
};

template <>
struct RecordDecl<model::criterion::FieldMatch> {
  static constexpr std::string_view name = "FieldMatch";
  static constexpr auto fields = std::tuple{
      field("field", &model::criterion::FieldMatch::field),
      field("kind", &model::criterion::FieldMatch::kind),
      field("value", &model::criterion::FieldMatch::value),
  };
};

template <>
struct RecordDecl<model::criterion::OnBoard> {
  static constexpr std::string_view name = "OnBoard";
  static constexpr auto fields = std::tuple{field("boardId", &model::criterion::OnBoard::board_id)};
};

template <>
struct TaggedDecl<model::FilterCriterion> {
  static constexpr std::string_view name = "FilterCriterion";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 3> spellings = {"fieldMatch", "onBoard",
                                                                "notOnAnyBoard"};
  static constexpr std::array<std::string_view, 3> variant_names = {"FieldMatch", "OnBoard",
                                                                    "NotOnAnyBoard"};
};

template <>
struct RecordDecl<model::SavedFilter> {
  static constexpr std::string_view name = "SavedFilter";
  static constexpr auto fields = std::tuple{
      field("id", &model::SavedFilter::id),
      field("name", &model::SavedFilter::name),
      field("criteria", &model::SavedFilter::criteria).defaulted(),
  };
};

}  // namespace norvi::json
