#pragma once

// Saved-filter files "filters/<stem>.json": one `FilterDto`, written pretty by the project store
// (which appends the final line feed) and read back from the file's parsed value. The criteria
// are written as everywhere else.

#include <string>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/project.hpp"
#include "core/records/project_file_model_forms.hpp"

namespace norvi::records {

struct FilterDto {
  std::string id;
  std::string name;
  std::vector<model::FilterCriterion> criteria;
  bool operator==(const FilterDto&) const = default;
};

// Appends the filter object at the writer's current level.
void write_filter_dto_pretty(json::Writer& out, const FilterDto& filter);
// The file's text without the final line feed.
std::string filter_dto_to_pretty_text(const FilterDto& filter);

// Reads the filter from the file's parsed value: an object, or the array form.
Result<FilterDto> filter_dto_from_value(const json::Value& value);

FilterDto filter_dto_from_saved_filter(const model::SavedFilter& filter);
model::SavedFilter saved_filter_from_dto(FilterDto filter);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::FilterDto> {
  using F = records::FilterDto;
  static constexpr std::string_view name = "FilterDto";
  static constexpr auto fields = std::tuple{
      field("id", &F::id),
      field("name", &F::name),
      field("criteria", &F::criteria).defaulted(),
  };
};

}  // namespace norvi::json
