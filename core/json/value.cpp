/*
 * Implements lookup and change of JSON objects, number handling of Value and the entry points that
 * parse text. An object's members lie in a vector sorted by key without duplicates, and the binary
 * searches in find, set and erase depend on that order. Code that fills the vector directly must
 * restore it through ObjectAccess::normalize, as from_members and the sorted parse do.
 */
#include "core/json/value.hpp"

#include <algorithm>

#include "core/json/codec.hpp"
#include "core/json/detail/messages.hpp"
#include "core/json/detail/text_src.hpp"
#include "core/json/detail/value_access.hpp"

namespace norvi::json {
namespace {

bool key_less(const Object::Member& a, const Object::Member& b) { return a.first < b.first; }

}  // namespace

void ObjectAccess::normalize(std::vector<Object::Member>& members) {
  const std::size_t n = members.size();
  if (n < 2) return;
  bool sorted_unique = true;
  // The strict comparison rejects equal neighbours as well as wrong order, so members that pass
  // need neither sorting nor removal of duplicates.
  for (std::size_t i = 1; i < n && sorted_unique; ++i) sorted_unique = members[i - 1].first < members[i].first;
  if (sorted_unique) return;
  if (n <= 16) {
    // Stable insertion sort: equal keys keep document order.
    for (std::size_t i = 1; i < n; ++i) {
      std::size_t j = i;
      while (j > 0 && members[i].first < members[j - 1].first) --j;
      // Moves member i down to position j and shifts those between up by one.
      if (j != i) std::rotate(members.begin() + static_cast<std::ptrdiff_t>(j), members.begin() + static_cast<std::ptrdiff_t>(i),
                              members.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  } else {
    // Stability matters: the step below takes the last of equal keys as the latest given.
    std::stable_sort(members.begin(), members.end(), key_less);
  }
  // Of equal neighbours keep the last, the one given latest.
  std::size_t out = 0;
  // Keys b, a, b with values 1, 2, 3 are sorted to a=2, b=1, b=3; the first b is skipped, leaving
  // a=2, b=3.
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && members[i].first == members[i + 1].first) continue;
    // The test avoids moving a member onto itself.
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
}

// Returns null when the key is absent. The pointer refers into the member vector, so a later
// insertion or erasure can invalidate it.
const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

// Replaces the value of an existing key, or inserts at the position the search found, which keeps
// the order. The returned reference is subject to the same invalidation as a pointer from find.
Value& Object::set(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, const std::string& k) { return m.first < k; });
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  return members_.emplace(it, std::move(key), std::move(value))->second;
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

// Compares members pairwise, which ignores the order in the source text because both sides are
// sorted.
bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

Object Object::from_members(std::vector<Member> members) {
  ObjectAccess::normalize(members);
  Object o;
  o.members_ = std::move(members);
  return o;
}

// Non-negative values are stored as unsigned, as the parser does, so a given integer has one
// representation whichever way it was made.
Value::Value(std::int64_t v) {
  if (v >= 0) {
    data_ = static_cast<std::uint64_t>(v);
  } else {
    data_ = v;
  }
}

// Integers beyond 2^53 may be rounded. A value that is no number gives 0, so callers that must
// tell the two apart check the kind first.
double Value::number_as_double() const {
  switch (kind()) {
    case Kind::unsigned_int: return static_cast<double>(as_unsigned());
    case Kind::signed_int: return static_cast<double>(as_signed());
    case Kind::floating: return as_double();
    default: return 0;
  }
}

const Value* Value::find(std::string_view key) const { return is_object() ? as_object().find(key) : nullptr; }

Result<Value> parse_json_value(std::string_view text) {
  detail::TextSrc src(text);
  Value out;
  // finish_document runs only after the value has parsed; if either fails, the partly built value
  // is discarded.
  if (!src.parse_value(out, true) || !src.finish_document()) return make_error(src.failure.text());
  return out;
}

Result<Value> parse_json_value_bytes(const void* data, std::size_t size) {
  return parse_json_value(std::string_view(static_cast<const char*>(data), size));
}

Result<std::string> string_from_json_value(const Value& value) {
  if (!value.is_string()) return make_error(detail::invalid_type(detail::found_value(value), "a string"));
  return value.as_string();
}

Result<std::string> string_from_json_value(Value&& value) {
  // Takes the content first, so the argument is moved from even when the result is an error.
  Value taken = std::move(value);
  if (!taken.is_string()) return make_error(detail::invalid_type(detail::found_value(taken), "a string"));
  // The explicit move is needed because as_string() gives a reference, which a return would
  // otherwise copy.
  return std::move(taken.as_string());
}

Value string_array_value(const std::vector<std::string>& items) {
  Array out;
  out.reserve(items.size());
  for (const auto& s : items) out.emplace_back(s);
  return Value(std::move(out));
}

// Rebuilds arrays and objects from the innermost outwards, so objects at every depth end up
// sorted, with the last of duplicate keys kept. Other kinds are copied as they are, and `v` itself
// is not changed.
Value Codec<Value>::normalized_copy(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::array: {
      Array out;
      out.reserve(v.as_array().size());
      for (const Value& item : v.as_array()) out.push_back(normalized_copy(item));
      return Value(std::move(out));
    }
    case Value::Kind::object: {
      std::vector<Object::Member> members;
      members.reserve(v.as_object().size());
      for (const auto& [k, item] : v.as_object()) members.emplace_back(k, normalized_copy(item));
      return Value(Object::from_members(std::move(members)));
    }
    default:
      return v;
  }
}

}  // namespace norvi::json
