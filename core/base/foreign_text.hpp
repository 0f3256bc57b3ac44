#pragma once

// What the bytes of a file that should be UTF-8 text look like instead, for the messages of the
// readers of such files (card, board and project files, imported documents).

#include <optional>
#include <string>
#include <string_view>

namespace norvi::base {

// The words a reader of a text file gives for bytes that are not UTF-8.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// What a file's bytes look like when they are not the plain UTF-8 text with LF or CR LF line ends
// that the program reads, in words its author can act on, or none when they look like such text:
// "it is UTF-16 text (little-endian, with a byte-order mark)", "it looks like UTF-16 text
// (big-endian)", "it looks like text in a single-byte encoding such as Windows-1252 or Latin-1
// (the byte 0xE9 on line 3 is not UTF-8)", "it holds NUL bytes, which no text holds", "its lines
// end in a carriage return alone, as older Mac programs wrote them". Nothing is converted: a file
// the author did not edit is left as it is, and the author saves it as UTF-8 in their editor.
std::optional<std::string> foreign_text_trait(std::string_view bytes);

// kNotUtf8, then ": " and foreign_text_trait's words and what to do about them, for bytes that
// are not valid UTF-8: "stream did not contain valid UTF-8: it is UTF-16 text (little-endian,
// with a byte-order mark); save it as UTF-8 text".
std::string not_utf8_message(std::string_view bytes);

}  // namespace norvi::base
