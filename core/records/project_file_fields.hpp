#pragma once

// The field catalogue file ".norvi/fields.json" and a card's field values read from a value.

#include <string>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/card.hpp"
#include "core/model/fields.hpp"
#include "core/records/project_file_model_forms.hpp"

namespace norvi::records {

struct FieldsCatalogDto {
  std::vector<model::FieldSchema> fields;  // in the project's field order
  bool operator==(const FieldsCatalogDto&) const = default;
};

// Appends the catalogue object at the writer's current level.
void write_fields_catalog_pretty(json::Writer& out, const FieldsCatalogDto& catalog);
// The file's text without the final line feed.
std::string fields_catalog_to_pretty_text(const FieldsCatalogDto& catalog);

// Reads the catalogue from the file's parsed value: an object, or the array form.
Result<FieldsCatalogDto> fields_catalog_from_value(const json::Value& value);
// One field definition: an object, or the array form [key, label, kind].
Result<model::FieldSchema> field_schema_from_value(const json::Value& value);

// A card's field values from an object value, held in byte order of the keys.
Result<model::CardFields> field_values_from_value(const json::Value& value);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::FieldsCatalogDto> {
  static constexpr std::string_view name = "FieldsCatalogDto";
  static constexpr auto fields = std::tuple{field("fields", &records::FieldsCatalogDto::fields).defaulted()};
};

}  // namespace norvi::json
