#pragma once

// Small text operations shared across the program. Texts are UTF-8; a "character" is one
// Unicode scalar value. Nothing here normalises text or groups characters into graphemes,
// and only ASCII letters (A-Z, a-z) and digits (0-9) count as letters and digits.

#include <cstddef>
#include <string>
#include <string_view>

namespace norvi::base {

// ASCII classes and case: only A-Z and a-z are letters, 0-9 digits; every other byte (each byte
// of a multi-byte character too) is neither and keeps its case.
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
// Space, tab, line feed and carriage return: XML's white space, and the white space between the
// words of the Markdown and HTML texts the importers read.
constexpr bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text with A-Z lower-cased, every other character unchanged.
std::string ascii_lower(std::string_view text);

// The first `count` characters of `text` (the whole text when it is shorter). Never splits a
// character; stops walking at the count-th character without measuring the rest.
std::string take_chars(std::string_view text, std::size_t count);

// The number of characters of `text` (a byte that starts no well-formed character counts one).
std::size_t count_chars(std::string_view text);

// The label's ASCII letters and digits in order, A-Z lower-cased; everything else is left out.
// The result may be empty.
std::string key_from_label(std::string_view label);

// The text with every occurrence of `from` (not empty) replaced by `to`, left to right; the
// replacements are not searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// Whether the texts are equal once A-Z are lower-cased in both.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Appends every character of `text` to `out`, A-Z lower-cased, every other character unchanged.
void push_ascii_lowercase(std::string_view text, std::string& out);

// Appends ASCII letters, digits, "_" and "-" unchanged and one "-" for every other character.
void push_id_safe_chars(std::string_view text, std::string& out);

// Appends one character per input character: ASCII letters lower-cased, digits unchanged,
// "-" for every other character.
void push_slug_chars(std::string_view text, std::string& out);

}  // namespace norvi::base
