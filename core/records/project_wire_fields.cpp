/*
 * Converts field kinds between the model's type with options and the variant that the JSON codec
 * reads and writes.
 */
#include "core/records/project_wire_fields.hpp"

#include <utility>

namespace norvi::records {

namespace {
using Type = model::FieldKind::Type;
}  // namespace

// Options held by a kind other than Select are dropped here.
FieldKindForm field_kind_form_of(const model::FieldKind& kind) {
  switch (kind.type) {
    case Type::Text: return field_kind_form::Text{};
    case Type::LongText: return field_kind_form::LongText{};
    case Type::Number: return field_kind_form::Number{};
    case Type::Flag: return field_kind_form::Flag{};
    case Type::List: return field_kind_form::List{};
    case Type::Select: break;
  }
  return field_kind_form::Select{kind.options};
}

// Reordering either list would still compile but mix up kinds: Flag, at index 3, must stay the
// fourth type.
model::FieldKind field_kind_from_form(FieldKindForm&& form) {
  // The alternatives stand in the order of model::FieldKind::Type.
  const auto type = static_cast<Type>(form.index());
  if (auto* select = std::get_if<field_kind_form::Select>(&form)) {
    return model::FieldKind{type, std::move(select->options)};
  }
  return model::FieldKind{type, {}};
}

}  // namespace norvi::records
