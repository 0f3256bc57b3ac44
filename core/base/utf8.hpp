#pragma once

// UTF-8 helpers: walking, checking and encoding characters, and counting UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvi::base {

// Byte length of the character starting at `at` (1 for a stray continuation or invalid lead
// byte, so that a walk over malformed text always advances and never runs past the end).
std::size_t utf8_char_length(std::string_view text, std::size_t at);

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the bytes there are not a
// well-formed character (overlong forms, surrogates, values above U+10FFFF, truncation).
std::size_t utf8_valid_length(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with every byte that does not start a well-formed character replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

// The text after every byte-order mark (U+FEFF) at its start: another editor or a copy from
// another system may put one or more before a file's text.
std::string_view without_byte_order_marks(std::string_view text);

// Appends the UTF-8 encoding of the scalar value `cp`.
void append_utf8(std::string& out, std::uint32_t cp);

// The value of a hexadecimal digit of either case, or -1.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Number of UTF-16 code units the UTF-8 text needs.
std::size_t utf16_length(std::string_view text);

}  // namespace norvi::base
