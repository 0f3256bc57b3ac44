#pragma once

// Small helpers shared by the application-data and history record declarations.

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/json/record.hpp"

namespace norvi::records {

// The position, in declaration order, of the member of T that `key` names (exact, byte for
// byte); none for a key the record does not declare, whose value a reader skips.
template <class T>
std::optional<std::size_t> record_field_key(std::string_view key) {
  using Table = json::detail::FieldTable<T>;
  std::size_t index = Table::match(key);
  if (index == Table::n) return std::nullopt;
  return index;
}

// omit_when predicate: a list member left out of the written forms when empty.
template <class List>
bool is_empty_list(const List& list) {
  return list.empty();
}

}  // namespace norvi::records
