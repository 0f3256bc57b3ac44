#pragma once

// Character-level helpers that the text rules of the writing aids share: walking UTF-8 by
// Unicode scalar values, the word-character class, and lower-casing.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace norvi::aids {

// The character at byte `at`: its value (U+FFFD for a malformed sequence) and its byte length
// (1 for a malformed sequence, so that a walk always advances).
std::pair<char32_t, std::size_t> decode_char(std::string_view text, std::size_t at);

// The start of the character that ends just before `at` (`at` > 0).
std::size_t previous_char_start(std::string_view text, std::size_t at);

// A letter or number of any script (the Alphabetic property or a Number category), or "_".
bool is_word_char(char32_t c);

// Full Unicode lower-casing (root locale).
std::string full_lower(std::string_view text);

// One value per character that two characters share exactly when their full lower-case
// mappings are equal. Every mapping but that of U+0130 is one character long, and no other
// character maps to U+0130's two, so U+0130 stands for itself and the rest for their mapping.
char32_t fold_char(char32_t c);

// The UTF-16 code units of a character: 2 above U+FFFF, else 1.
inline std::size_t utf16_units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace norvi::aids
