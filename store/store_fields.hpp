#pragma once

// Field keys and card field values where fields meet: values stored under a field's label move
// to its key, older board-level field schemas merge into the catalogue, values render as text.

#include <string>
#include <vector>

#include "core/model/card.hpp"
#include "core/model/fields.hpp"

namespace norvi::store {

// A new field's key from its label (the model's rule).
using model::unique_field_key;

// Moves every value held under a field's label (and under no field's key) to that field's key;
// a value already under the key wins and the label's value is dropped. Other entries stay.
void normalize_card_fields(const std::vector<model::FieldSchema>& fields, model::CardFields& values);

// Appends a copy of every schema whose key no field of the list has yet.
void merge_field_schemas(std::vector<model::FieldSchema>& fields,
                         const std::vector<model::FieldSchema>& schemas);

// "true"/"false", the shortest decimal digits of a number (never an exponent), the text, or
// the list's items joined with ", ".
std::string field_value_text(const model::FieldValue& value);

}  // namespace norvi::store
