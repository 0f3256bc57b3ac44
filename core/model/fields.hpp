#pragma once

// The field catalogue's records and the rules for field keys.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvi::model {

struct FieldKind {
  enum class Type { Text, LongText, Number, Flag, List, Select };

  Type type = Type::Text;
  std::vector<std::string> options;  // the choices of a Select field, in order; empty otherwise

  static FieldKind text() { return FieldKind{Type::Text, {}}; }
  static FieldKind long_text() { return FieldKind{Type::LongText, {}}; }
  static FieldKind number() { return FieldKind{Type::Number, {}}; }
  static FieldKind flag() { return FieldKind{Type::Flag, {}}; }
  static FieldKind list() { return FieldKind{Type::List, {}}; }
  static FieldKind select(std::vector<std::string> options) {
    return FieldKind{Type::Select, std::move(options)};
  }

  bool operator==(const FieldKind&) const = default;
};

struct FieldSchema {
  std::string key;    // unique in the catalogue; cards hold their values under it
  std::string label;  // shown to the author
  FieldKind kind;

  bool operator==(const FieldSchema&) const = default;
};

// A card's value for a field: a flag, a number, a text or a list of texts. Build text values
// from std::string (a string literal would choose the flag).
using FieldValue = std::variant<bool, double, std::string, std::vector<std::string>>;

// Whether a field of the list has exactly this key.
bool has_field_key(const std::vector<FieldSchema>& fields, std::string_view key);

// Whether a value of this shape may be held for a field of this kind: a flag for Flag, a
// number for Number, a text for Text, LongText and Select (options unchecked), a list for List.
bool field_value_fits_kind(const FieldValue& value, const FieldKind& kind);

// A key for a new field with this label that no field of the catalogue has: the label's ASCII
// letters and digits lower-cased ("field" when there are none), followed by the smallest
// number from 2 upwards when that key is taken.
std::string unique_field_key(std::string_view label, const std::vector<FieldSchema>& catalogue);

// Appends a copy of each schema whose key the list does not hold yet; the first occurrence of a
// key wins.
void merge_board_field_schemas(std::vector<FieldSchema>& fields,
                               const std::vector<FieldSchema>& board_schemas);

}  // namespace norvi::model
