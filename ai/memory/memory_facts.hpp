#pragma once

// Remembering and forgetting project facts in the handbook ("MEMORY.md") and its summary.
// Both answer a JSON object for the assistant (keys in byte order) or a refusal text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::size_t kMaxFactChars = 8000;

// Whether the trimmed fact reads as a credential: it names an API key, pairs "secret" with a
// key prefix, "bearer " or "password", holds a provider's key prefix, or holds a token of the
// form of a provider's secret key (a key prefix followed by a run of key characters).
bool looks_like_credential(std::string_view trimmed_fact);

// {"alreadyPresent", "fact", "ok"}. Refuses an empty fact, one of more than 8000 characters and
// one that looks like a credential; a fact already in the handbook (as a substring) writes
// nothing.
Result<json::Value> remember_fact(const std::filesystem::path& root, std::string_view fact);
// {"fact", "ok", "removed"}. Removes every handbook and summary line that holds the fact in
// any letter case, rewrites both files in normal form and sets the consolidation mark.
Result<json::Value> forget_fact(const std::filesystem::path& root, std::string_view fact);

// The lines of a text: split at "\n", "\r\n" and a "\r" alone (an older Mac editor's line end),
// no line after a final line end.
std::vector<std::string_view> memory_text_lines(std::string_view text);

}  // namespace norvi::ai
