#include "core/base/foreign_text.hpp"

#include <cstdint>

#include "core/base/utf8.hpp"

namespace norvi::base {

namespace {

constexpr std::size_t kLookedAtBytes = 4096;  // enough of a file to tell its encoding

// The byte order of UTF-16 text without a mark: most of its characters are ASCII, one byte of
// each two-byte unit then being zero (the second in little-endian order, the first in big-endian).
std::optional<std::string_view> utf16_order_without_mark(std::string_view head) {
  std::size_t even_zeros = 0;
  std::size_t odd_zeros = 0;
  for (std::size_t at = 0; at < head.size(); ++at) {
    if (head[at] != '\0') continue;
    (at % 2 == 0 ? even_zeros : odd_zeros) += 1;
  }
  const std::size_t units = head.size() / 2;
  if (units < 2) return std::nullopt;
  if (odd_zeros * 4 >= units * 3 && even_zeros * 8 < units) return "little-endian";
  if (even_zeros * 4 >= units * 3 && odd_zeros * 8 < units) return "big-endian";
  return std::nullopt;
}

// The first byte that does not start a well-formed character, with its line (1-based).
struct BadByte {
  unsigned char value = 0;
  std::size_t line = 1;
};
std::optional<BadByte> first_bad_byte(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_valid_length(text, at);
    if (length == 0) return BadByte{static_cast<unsigned char>(text[at]), line};
    if (text[at] == '\n') ++line;
    at += length;
  }
  return std::nullopt;
}

std::string hex_byte(unsigned char value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0xF];
}

}  // namespace

std::optional<std::string> foreign_text_trait(std::string_view bytes) {
  // The marks of UTF-32 begin as those of UTF-16 do, so they are told first.
  struct Mark {
    std::string_view bytes;
    std::string_view words;
  };
  constexpr Mark kMarks[] = {
      {std::string_view("\xFF\xFE\0\0", 4), "it is UTF-32 text (little-endian, with a byte-order mark)"},
      {std::string_view("\0\0\xFE\xFF", 4), "it is UTF-32 text (big-endian, with a byte-order mark)"},
      {"\xFF\xFE", "it is UTF-16 text (little-endian, with a byte-order mark)"},
      {"\xFE\xFF", "it is UTF-16 text (big-endian, with a byte-order mark)"},
  };
  for (const Mark& mark : kMarks) {
    if (bytes.substr(0, mark.bytes.size()) == mark.bytes) return std::string(mark.words);
  }
  const std::string_view head = bytes.substr(0, kLookedAtBytes);
  if (std::optional<std::string_view> order = utf16_order_without_mark(head)) {
    return "it looks like UTF-16 text (" + std::string(*order) + ")";
  }
  if (bytes.find('\0') != std::string_view::npos) return std::string("it holds NUL bytes, which no text holds");
  if (std::optional<BadByte> bad = first_bad_byte(bytes)) {
    return "it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte " +
           hex_byte(bad->value) + " on line " + std::to_string(bad->line) + " is not UTF-8)";
  }
  if (bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos) {
    return std::string("its lines end in a carriage return alone, as older Mac programs wrote them");
  }
  return std::nullopt;
}

std::string not_utf8_message(std::string_view bytes) {
  std::string message(kNotUtf8);
  if (std::optional<std::string> trait = foreign_text_trait(bytes)) {
    message.append(": ").append(*trait).append("; save it as UTF-8 text");
  }
  return message;
}

}  // namespace norvi::base
