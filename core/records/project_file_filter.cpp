/*
 * Converts saved filters between the model's form and the file record, and the record to and from
 * JSON.
 */
#include "core/records/project_file_filter.hpp"

#include <utility>

namespace norvi::records {

void write_filter_dto_pretty(json::Writer& out, const FilterDto& filter) { json::write(out, filter); }

std::string filter_dto_to_pretty_text(const FilterDto& filter) { return json::to_pretty(filter); }

Result<FilterDto> filter_dto_from_value(const json::Value& value) { return json::from_value<FilterDto>(value); }

FilterDto filter_dto_from_saved_filter(const model::SavedFilter& filter) {
  // Filled by position: `id` and `name` are both texts, so swapping them would compile and go
  // unnoticed.
  return FilterDto{filter.id, filter.name, filter.criteria};
}

model::SavedFilter saved_filter_from_dto(FilterDto filter) {
  return model::SavedFilter{std::move(filter.id), std::move(filter.name), std::move(filter.criteria)};
}

}  // namespace norvi::records
