/*
 * Moves card values from field labels to field keys and renders values as text. Both work on the
 * model's own types and keep no state between calls.
 */
#include "store/store_fields.hpp"

#include <charconv>
#include <optional>
#include <utility>

namespace norvi::store {

void normalize_card_fields(const std::vector<model::FieldSchema>& fields, model::CardFields& values) {
  // Moves are collected first because erasing and inserting entries would disturb the loop over
  // the same map.
  std::vector<std::pair<std::string, std::string>> moves;  // entry name -> target key
  for (const auto& [name, value] : values) {
    // A name that is some field's key stays put, even if it is also another field's label.
    if (model::has_field_key(fields, name)) continue;
    for (const model::FieldSchema& field : fields) {
      if (field.label == name) {
        moves.emplace_back(name, field.key);
        break;
      }
    }
  }
  for (const auto& [name, key] : moves) {
    // The value is copied out before its entry is erased. With label "Due" and key "due", an entry
    // "Due" becomes "due"; if "due" already exists, try_emplace leaves it untouched.
    model::FieldValue value = values.at(name);
    values.erase(name);
    values.try_emplace(key, std::move(value));
  }
}

void merge_field_schemas(std::vector<model::FieldSchema>& fields,
                         const std::vector<model::FieldSchema>& schemas) {
  model::merge_board_field_schemas(fields, schemas);
}

namespace {

std::string number_text(double number) {
  char buffer[400];  // the longest fixed form of a double is 309 integer digits plus fraction
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

struct ValueText {
  std::string operator()(bool flag) const { return flag ? "true" : "false"; }
  std::string operator()(double number) const { return number_text(number); }
  std::string operator()(const std::string& text) const { return text; }
  std::string operator()(const std::vector<std::string>& items) const {
    std::string joined;
    for (const std::string& item : items) {
      // The address test matters after an empty first item, when joined is still empty: the items
      // "" and "a" give ", a".
      if (!joined.empty() || &item != &items.front()) joined.append(", ");
      joined.append(item);
    }
    return joined;
  }
};

}  // namespace

std::string field_value_text(const model::FieldValue& value) { return std::visit(ValueText{}, value); }

}  // namespace norvi::store
