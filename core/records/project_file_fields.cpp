/*
 * Reads and writes the field catalogue through the generic JSON code, and reads single field
 * definitions and a card's field values from parsed JSON.
 */
#include "core/records/project_file_fields.hpp"

#include <utility>

namespace norvi::records {

void write_fields_catalog_pretty(json::Writer& out, const FieldsCatalogDto& catalog) {
  json::write(out, catalog);
}

std::string fields_catalog_to_pretty_text(const FieldsCatalogDto& catalog) { return json::to_pretty(catalog); }

Result<FieldsCatalogDto> fields_catalog_from_value(const json::Value& value) {
  return json::from_value<FieldsCatalogDto>(value);
}

Result<model::FieldSchema> field_schema_from_value(const json::Value& value) {
  return json::from_value<model::FieldSchema>(value);
}

Result<model::CardFields> field_values_from_value(const json::Value& value) {
  json::detail::ValueRoad src(value);
  model::CardFields out;
  // Calls the codec directly, so the failure text must be fetched from `src`. Values read before a
  // failure stay in the local `out` and never reach the caller.
  if (!json::Codec<model::CardFields>::read(src, out)) return make_error(std::move(src.failure.message));
  return out;
}

}  // namespace norvi::records
