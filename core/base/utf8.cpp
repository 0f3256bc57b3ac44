/*
 * Measures, checks, repairs and writes UTF-8. utf8_valid_length alone decides what a well-formed
 * sequence is, and the functions that walk a text advance by its answer. They differ in how they
 * treat a 0: is_valid_utf8 gives up, replace_invalid_utf8 substitutes, and utf8_char_length turns
 * it into a step of one byte.
 */
#include "core/base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace norvi::base {

std::size_t utf8_char_length(std::string_view text, std::size_t at) {
  std::size_t len = utf8_valid_length(text, at);
  return len == 0 ? 1 : len;
}

// Returns 0 when no well-formed sequence starts at `at`. The first byte is read unchecked, so `at`
// must be below text.size().
std::size_t utf8_valid_length(std::string_view text, std::size_t at) {
  const std::size_t left = text.size() - at;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  // 80 to BF are continuation bytes, and C0 and C1 could only begin overlong forms of ASCII.
  if (b0 < 0xC2) return 0;
  // `left` is tested before `cont`, so a sequence cut short is refused without reading past the
  // end.
  if (b0 < 0xE0) return left >= 2 && cont(1) ? 2 : 0;
  if (b0 < 0xF0) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    // E0 9F BF would spell U+07FF, which fits in two bytes.
    if (b0 == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    // ED A0 80 would spell U+D800, the first surrogate.
    if (b0 == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b0 < 0xF5) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if (b0 == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// `cp` is not checked, so the caller must pass a Unicode scalar value. For U+00E9, cp >> 6 is 3
// and the low six bits are 29 hex, giving C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t len = utf8_char_length(text, at);
    // Four-byte characters lie above U+FFFF and need a surrogate pair in UTF-16; everything else,
    // a malformed byte included, counts as one unit.
    units += len == 4 ? 2 : 1;
    at += len;
  }
  return units;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Runs of ASCII, eight bytes at a time.
    std::uint64_t eight = 0;
    if (text.size() - at >= sizeof eight) {
      // memcpy reads the eight bytes at any alignment.
      std::memcpy(&eight, text.data() + at, sizeof eight);
      // The mask picks the top bit of each byte, so byte order does not matter. If one is set, a
      // single character is checked below and the fast path is tried again after it.
      if ((eight & 0x8080808080808080ull) == 0) {
        at += sizeof eight;
        continue;
      }
    }
    const std::size_t length = utf8_valid_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_valid_length(text, at);
    if (length == 0) {
      // Each bad byte becomes its own U+FFFD: "a\xE2\x82" gives "a" and two of them. That is three
      // bytes for one, so `out` may outgrow its reservation.
      out += "\xEF\xBF\xBD";
      at += 1;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string_view without_byte_order_marks(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  // The result is a view into the caller's bytes, with repeated marks at the front removed too.
  return text;
}

}  // namespace norvi::base
