#pragma once

// Text rules of the project model: Unicode white space, trimming, word counts, and the
// short forms of lines and names that the model shows or tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::model {

// Whether the character has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without White_Space characters at both ends / at the start / at the end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// A card body as its file stores it: without line ends (CR, LF) at either end and without
// White_Space at its end.
std::string_view stored_card_body(std::string_view body);

// The most characters a name or title the author types may hold (projects, templates, fields,
// columns, cards, timeline labels): far more than any title needs, little enough that a name is
// cheap to store, show and compare.
inline constexpr std::size_t kMaxTypedNameChars = 1000;

// "<what> is too long (at most 1000 characters)" when the text holds more characters than
// kMaxTypedNameChars (bytes that are not well-formed UTF-8 count one each).
Status check_typed_name_length(std::string_view text, std::string_view what);

// The number of maximal runs of characters that are not White_Space. Bytes that are not
// well-formed UTF-8 count as word characters.
std::int64_t count_words(std::string_view text);

// The maximal runs of characters that are not White_Space, joined by one space (U+0020).
std::string collapse_white_space(std::string_view text);

// The first 120 characters of the line without its trailing white space, with "…"
// appended when the line was longer.
std::string truncate_120(std::string_view line);

// Whether a board name reads like a chapter heading ("Chapter 3", "## Chapter IV", "ch. 2",
// "Cap. xii", "kap 7").
bool is_chapter_like_name(std::string_view name);

}  // namespace norvi::model
