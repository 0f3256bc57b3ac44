// The enumeration and union-tag readers of the three roads.

#include "core/json/record.hpp"

namespace norvi::json::detail {
namespace {

// Returns `n` when nothing matches, which callers test for before using the index. The comparison
// is byte for byte, so case matters, and the first of equal names wins.
std::size_t find_name(std::string_view text, const std::string_view* names, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (names[i].size() == text.size() && names[i] == text) return i;
  }
  return n;
}

}  // namespace

// From text: the spelling as a string, or an object of one member whose value is null.
bool read_enum_index(TextSrc& src, const std::string_view* names, std::size_t n, std::size_t& idx) {
  // A negative result from peek means the input has ended, so each check below picks an
  // end-of-input message for it first.
  int c = src.peek();
  if (c == '"') {
    src.bump();
    std::string_view text;
    if (!src.parse_str(text)) return false;
    idx = find_name(text, names, n);
    return idx < n ? true : src.fail_last(unknown_variant(text, names, n));
  }
  if (c != '{') return src.fail_peek(c < 0 ? kEofValue : kExpectedValue);
  if (!src.enter(c)) return false;
  c = src.peek();
  // An empty object gets its own message, apart from a key that isn't a string.
  if (c != '"') return src.fail_peek(c < 0 ? kEofValue : c == '}' ? kExpectedValue : kKeyMustBeString);
  src.bump();
  std::string_view text;
  if (!src.parse_str(text)) return false;
  // The name is checked before the colon is looked at, so an unknown variant is reported ahead of
  // a malformed remainder.
  idx = find_name(text, names, n);
  if (idx == n) return src.fail_last(unknown_variant(text, names, n));
  c = src.peek();
  if (c != ':') return src.fail_peek(c < 0 ? kEofObject : kExpectedColon);
  src.bump();
  // Three outcomes: negative is a failure, 0 means some other value stands here, and anything else
  // means null was consumed.
  int null = src.take_null();
  if (null < 0) return false;
  if (null == 0) return src.fail_invalid_type("unit");
  c = src.peek();
  // A comma fails here as well, which is what limits the object to one member.
  if (c != '}') return src.fail_peek(c < 0 ? kEofObject : kExpectedValue);
  src.bump();
  src.leave();
  return true;
}

// From a value or buffered members: a string, or an object of exactly one member whose value is
// null (from buffered members also an empty object).
template <bool B>
bool read_enum_index(ValueSrc<B>& src, const std::string_view* names, std::size_t n, std::size_t& idx) {
  const Value& v = src.current();
  if (v.is_string()) {
    idx = find_name(v.as_string(), names, n);
    return idx < n ? true : src.fail(unknown_variant(v.as_string(), names, n));
  }
  if (!v.is_object()) return src.fail_invalid_type("string or map");
  const auto& members = ObjectAccess::members(v.as_object());
  // Rejects an empty object as well as one with several members, so members[0] exists below.
  if (members.size() != 1) return src.fail(invalid_value(found_map(), "map with a single key"));
  idx = find_name(members[0].first, names, n);
  if (idx == n) return src.fail(unknown_variant(members[0].first, names, n));
  const Value& unit = members[0].second;
  if (unit.is_null()) return true;
  // With B true, {"story": {}} is read like {"story": null}.
  if (B && unit.is_object() && unit.as_object().empty()) return true;
  return src.fail(invalid_type(found_value(unit), "unit"));
}

// The header only declares this template, so both values of B are instantiated here for other
// sources to link against.
template bool read_enum_index<false>(ValueSrc<false>&, const std::string_view*, std::size_t, std::size_t&);
template bool read_enum_index<true>(ValueSrc<true>&, const std::string_view*, std::size_t, std::size_t&);

bool read_tag_index(TextSrc& src, const std::string_view* spellings, std::size_t n, std::size_t& idx) {
  std::string_view text;
  if (!src.expect_string_view(text, "variant identifier")) return false;
  idx = find_name(text, spellings, n);
  return idx < n ? true : src.fail_last(unknown_variant(text, spellings, n));
}

// A tag is a string; among buffered members also the variant's index.
template <bool B>
bool read_tag_index(ValueSrc<B>& src, const std::string_view* spellings, std::size_t n, std::size_t& idx) {
  const Value& v = src.current();
  if (v.is_string()) {
    idx = find_name(v.as_string(), spellings, n);
    return idx < n ? true : src.fail(unknown_variant(v.as_string(), spellings, n));
  }
  if (B && v.kind() == Value::Kind::unsigned_int) {
    // The range is checked before the cast, so a large number can't be cut down to a valid index.
    // With n = 2, 1 selects the second variant and 2 fails with "variant index 0 <= i < 2".
    if (v.as_unsigned() < n) {
      idx = static_cast<std::size_t>(v.as_unsigned());
      return true;
    }
    return src.fail(invalid_value(found_value(v), "variant index 0 <= i < " + std::to_string(n)));
  }
  return src.fail_invalid_type("variant identifier");
}

template bool read_tag_index<false>(ValueSrc<false>&, const std::string_view*, std::size_t, std::size_t&);
template bool read_tag_index<true>(ValueSrc<true>&, const std::string_view*, std::size_t, std::size_t&);

// read_alternative turns a nonzero result into an invalid length error. Anything but an array
// counts as 0, so leftover object members beside the tag are accepted.
std::size_t unit_variant_surplus(const BufferedRoad& src) {
  // The cursor is opened on a copy, since `src` is const and the caller's road should stay as it
  // was.
  BufferedRoad probe = src;
  if (!probe.current().is_array()) return 0;
  BufferedRoad::ArrayCursor cursor(probe);
  return cursor.size_hint();
}

}  // namespace norvi::json::detail
