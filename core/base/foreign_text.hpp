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

// Whether the bytes are text that the program reads: valid UTF-8 without NUL bytes. A NUL is no
// character of any text; a file cut short by a crash (its end filled with zeros) or a binary file
// given a text file's name holds them. Every reader of a project's text files asks this
// (platform::read_project_file) and refuses the file with not_utf8_message when it is not.
bool is_readable_text(std::string_view bytes);

// The text with each NUL as U+FFFD, as Markdown readers show one, for a writer of a text file of
// a project whose text may come from elsewhere (a model's answer, a command's argument), so that
// the file reads back; none when the text holds no NUL.
std::optional<std::string> nul_as_replacement(std::string_view text);

// kNotUtf8, then ": " and foreign_text_trait's words and what to do about them, for bytes that
// are not readable text: "stream did not contain valid UTF-8: it is UTF-16 text (little-endian,
// with a byte-order mark); save it as UTF-8 text".
std::string not_utf8_message(std::string_view bytes);

}  // namespace norvi::base
