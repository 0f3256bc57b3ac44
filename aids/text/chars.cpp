/*
 * Steps through UTF-8 text in either direction and classifies or lower-cases what it finds, using
 * ICU beyond ASCII. Both directions rely on base::utf8_valid_length, so malformed bytes count as
 * one character each whichever way a walk goes.
 */
#include "aids/text/chars.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "core/base/utf8.hpp"

namespace norvi::aids {

namespace {
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

// `at` must be less than the text's size, since the lead byte is read unchecked.
std::pair<char32_t, std::size_t> decode_char(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = base::utf8_valid_length(text, at);
  if (length == 0) return {0xFFFD, 1};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
  UChar32 c = 0;
  std::int32_t i = 0;
  // This macro checks neither bounds nor validity, so it may run only after the length test above.
  U8_NEXT_UNSAFE(bytes, i, c);
  return {static_cast<char32_t>(c), length};
}

std::size_t previous_char_start(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  // A UTF-8 character has at most three continuation bytes, so three steps back are enough.
  for (int back = 0; back < 3 && start > 0 && is_continuation(static_cast<unsigned char>(text[start])); ++back) {
    --start;
  }
  // A run of stray continuation bytes counts one character per byte.
  if (start + base::utf8_valid_length(text, start) != at) return at - 1;
  return start;
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0;
}

std::string full_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

char32_t fold_char(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // The single-character mapping of U+0130 is "i", which would make it equal to "I" and "i".
  if (c == 0x130) return c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

}  // namespace norvi::aids
