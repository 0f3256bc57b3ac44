#pragma once

// List arguments built by the user interface: the cards of a generated board and the file-type
// choices of an open-file dialog. The other list arguments of the same commands need no record
// of their own: a saved filter's criteria are read as std::vector<model::FilterCriterion>
// (core/records/project_wire_filter.hpp), a file's bytes as std::vector<std::uint8_t> (each element
// "u8"), a timeline draft as model::TimelineDraft (core/records/ai_timeline.hpp).

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"
#include "core/model/card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"

namespace norvi::records {

// One card of a board generated from a story.
struct GeneratedBoardApplyCard {
  std::string title;
  std::string column;  // the target board's column that receives the card
  std::optional<std::string> body_markdown;
  model::CardFields field_values;
  friend bool operator==(const GeneratedBoardApplyCard&, const GeneratedBoardApplyCard&) = default;
};

// One file-type choice of an open-file dialog.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::GeneratedBoardApplyCard> {
  using R = records::GeneratedBoardApplyCard;
  static constexpr std::string_view name = "GeneratedBoardApplyCard";
  static constexpr auto fields = std::tuple{
      field("title", &R::title),
      field("column", &R::column),
      field("bodyMarkdown", &R::body_markdown).optional(),
      field("fieldValues", &R::field_values),
  };
};

template <>
struct RecordDecl<records::DialogFilter> {
  static constexpr std::string_view name = "DialogFilter";
  static constexpr auto fields = std::tuple{
      field("name", &records::DialogFilter::name),
      field("extensions", &records::DialogFilter::extensions),
  };
};

}  // namespace norvi::json
