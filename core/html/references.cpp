/*
 * Resolves HTML character references, looking names up in a table and computing numbers. Decoding
 * copies text up to each "&", asks whether a reference starts there, and goes on after it or, when
 * none does, after the "&" alone. What cannot be read is therefore kept as written.
 */
#include "core/html/references.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/base/utf8.hpp"

namespace norvi::html {

namespace {

struct EntityRow {
  std::string_view name;
  std::array<std::uint32_t, 2> points;
};

// The rows have to be sorted by name in byte order, because find_entity uses a binary search. A
// second point of 0 means that the name stands for one code point only.
constexpr EntityRow kEntities[] = {
#include "core_html5_entities.inc"
};

const EntityRow* find_entity(std::string_view name) {
  const auto* end = std::end(kEntities);
  const auto* found = std::lower_bound(std::begin(kEntities), end, name,
                                       [](const EntityRow& row, std::string_view key) { return row.name < key; });
  return found == end || found->name != name ? nullptr : found;
}

// The longest name in the table has 31 characters; numbers have at most 8 digits that matter.
constexpr std::size_t kLongestReference = 34;

}  // namespace

std::optional<std::string> named_reference(std::string_view name) {
  const EntityRow* row = find_entity(name);
  if (row == nullptr) return std::nullopt;
  std::string out;
  base::append_utf8(out, row->points[0]);
  if (row->points[1] != 0) base::append_utf8(out, row->points[1]);
  return out;
}

std::optional<CharacterReference> read_character_reference(std::string_view at) {
  if (at.empty() || at.front() != '&') return std::nullopt;
  // Looking only at the first 35 bytes keeps an "&" in long prose from being searched for a
  // distant semicolon. An index below 2 means "&;", and refusing it guarantees that body is not
  // empty.
  const std::size_t semicolon = at.substr(0, kLongestReference + 1).find(';');
  if (semicolon == std::string_view::npos || semicolon < 2) return std::nullopt;
  const std::string_view body = at.substr(1, semicolon - 1);
  CharacterReference reference;
  reference.length = semicolon + 1;
  if (body.front() == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
      const int digit = hex ? base::hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) return std::nullopt;
      value = value * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
      // Stopping here also keeps the next multiplication from overflowing, however many digits
      // follow. For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, the letter A.
      if (value > 0x10FFFF) return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    reference.code = static_cast<char32_t>(value);
    base::append_utf8(reference.text, static_cast<std::uint32_t>(value));
    return reference;
  }
  const EntityRow* row = find_entity(body);
  if (row == nullptr) return std::nullopt;
  reference.code = row->points[0];
  base::append_utf8(reference.text, row->points[0]);
  if (row->points[1] != 0) base::append_utf8(reference.text, row->points[1]);
  return reference;
}

std::string decode_character_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, amp - at));
    if (std::optional<CharacterReference> reference = read_character_reference(text.substr(amp))) {
      // The replacement is not read again, so "&amp;lt;" gives "&lt;" and not "<".
      out += reference->text;
      at = amp + reference->length;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  return out;
}

}  // namespace norvi::html
