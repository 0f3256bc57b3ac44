#pragma once

// The character references of HTML: "&name;" for the names HTML5 knows, "&#123;" and "&#x7B;".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::html {

// The character(s) a named reference (without "&" and ";") stands for; none for a name HTML
// does not know. Names are case-sensitive.
std::optional<std::string> named_reference(std::string_view name);

struct CharacterReference {
  std::string text;        // what it stands for, UTF-8
  std::size_t length = 0;  // how many bytes of the input it takes, "&" and ";" included
  char32_t code = 0;       // the first code point it stands for
};

// The reference that starts `at` (whose first byte is "&"): a known name or a number, closed by
// ";". None for anything else, and for a number that is no character (0, a surrogate, beyond
// U+10FFFF), so that the "&" stays text.
std::optional<CharacterReference> read_character_reference(std::string_view at);

// The text with every reference replaced by what it stands for; an "&" that starts none stays.
std::string decode_character_references(std::string_view text);

}  // namespace norvi::html
