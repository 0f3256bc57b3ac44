#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::ai {

// The text's slug (ASCII letters lower-cased, digits kept, every other character "-") without
// "-" at either end, cut to `max_chars` characters: the beat ids and fallback fingerprints.
std::string trimmed_slug(std::string_view text, std::size_t max_chars);

// The text without White_Space at either end; empty for none.
std::string_view trimmed(const std::optional<std::string>& text);

// "{count} {word}" with "s" after the word unless the count is 1.
std::string counted(std::size_t count, std::string_view word);

}  // namespace norvi::ai
