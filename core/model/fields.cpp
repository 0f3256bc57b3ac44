/*
 * Decides which keys, labels and values the field catalogue takes. Schemas added here pass
 * has_field_key, directly or by way of unique_field_key, so a list whose keys are unique stays
 * that way. Creating and renaming both trim the label and check it before they touch the
 * catalogue.
 */
#include "core/model/fields.hpp"

#include "core/base/text.hpp"
#include "core/model/creatable_field_kinds.hpp"
#include "core/model/project.hpp"
#include "core/model/text_rules.hpp"

#include <algorithm>
#include <string>

namespace norvi::model {
bool has_field_key(const std::vector<FieldSchema>& fields, std::string_view key) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const FieldSchema& field) { return field.key == key; });
}

bool field_value_fits_kind(const FieldValue& value, const FieldKind& kind) {
  using Type = FieldKind::Type;
  switch (kind.type) {
    case Type::Flag: return std::holds_alternative<bool>(value);
    case Type::Number: return std::holds_alternative<double>(value);
    case Type::Text:
    case Type::LongText:
    case Type::Select: return std::holds_alternative<std::string>(value);
    case Type::List: return std::holds_alternative<std::vector<std::string>>(value);
  }
  // The cases above cover the whole enumeration, so only a type value outside it gets here, and it
  // fits nothing.
  return false;
}

std::string unique_field_key(std::string_view label, const std::vector<FieldSchema>& catalogue) {
  std::string base = base::key_from_label(label);
  if (base.empty()) base = "field";
  std::string candidate = base;
  for (unsigned long n = 2; has_field_key(catalogue, candidate); ++n) {
    // The number follows the base, not the last candidate: with "mood" and "mood2" taken, the loop
    // tries those two and settles on "mood3".
    candidate = base + std::to_string(n);
  }
  return candidate;
}

void merge_board_field_schemas(std::vector<FieldSchema>& fields,
                               const std::vector<FieldSchema>& board_schemas) {
  for (const FieldSchema& schema : board_schemas) {
    // Looks in the growing list, so a key repeated within board_schemas is also added just once.
    if (!has_field_key(fields, schema.key)) fields.push_back(schema);
  }
}

Result<FieldSchema> Project::create_field(std::string_view label, const FieldKind& kind) {
  std::string_view trimmed = trim_white_space(label);
  if (trimmed.empty()) return make_error("field name is required");
  if (Status bounded = check_typed_name_length(trimmed, "field name"); !bounded) return bounded.error();
  if (std::none_of(kCreatableFieldKinds.begin(), kCreatableFieldKinds.end(),
                   [&](const CreatableFieldKind& creatable) { return creatable.type == kind.type; })) {
    return make_error("only Text, Flag, and List fields are supported");
  }
  FieldSchema schema{unique_field_key(trimmed, fields), std::string(trimmed), kind};
  // The catalogue gets a copy; the schema returned to the caller does not follow later renames.
  fields.push_back(schema);
  return schema;
}

Status Project::rename_field(std::string_view key, std::string_view label) {
  std::string_view trimmed = trim_white_space(label);
  if (trimmed.empty()) return make_error("field name is required");
  if (Status bounded = check_typed_name_length(trimmed, "field name"); !bounded) return bounded;
  auto found = std::find_if(fields.begin(), fields.end(),
                            [&](const FieldSchema& field) { return field.key == key; });
  if (found == fields.end()) return make_error("field not found");
  // Only the label changes: cards hold their values under the key, so a new key would cut them off
  // from the field.
  found->label = std::string(trimmed);
  return {};
}

}  // namespace norvi::model
