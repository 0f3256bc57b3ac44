/*
 * Turns bytes into base64 text and back, carrying three bytes or four symbols at a time through
 * one 24-bit group. Both directions rest on the same alphabet string: encoding indexes it, and
 * decoding uses a table inverted from it at compile time. Decoding stops at the first fault and
 * answers an error instead of the partial output.
 */
#include "core/base/base64.hpp"

#include <array>
#include <cstdint>

namespace norvi::base {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet keep -1, "=" among them, so padding in a wrong place is refused as an
// invalid byte.
constexpr std::array<int, 256> decoding_table() {
  std::array<int, 256> table{};
  for (int& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr std::array<int, 256> kDecoding = decoding_table();

Error invalid_byte(std::string_view text, std::size_t at) {
  return make_error("invalid byte " + std::to_string(static_cast<unsigned char>(text[at])) + " at offset " +
                    std::to_string(at));
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: the single byte 0xFF gives symbols 63 and 48, so
    // "/w==".
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return make_error("invalid length " + std::to_string(text.size()));
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Stays 0 before the last group; "A===" counts as 2, and its second symbol then fails the
    // lookup.
    std::size_t padding = 0;
    if (last) {
      if (text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    }
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (k >= 4 - padding) continue;
      const int value = kDecoding[static_cast<unsigned char>(text[i + k])];
      if (value < 0) return invalid_byte(text, i + k);
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
    }
    out += static_cast<char>((group >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
    // Bits beyond the last byte must be zero in canonical text.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
      // Names the last symbol before the padding: "/x==" leaves 0x1000 set, reported at offset 0 +
      // 3 - 2 = 1.
      return make_error("invalid last symbol at offset " + std::to_string(i + 3 - padding));
    }
  }
  return out;
}

}  // namespace norvi::base
