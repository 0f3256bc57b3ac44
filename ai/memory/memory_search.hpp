#pragma once

// Reading and searching the project memory for the assistant. Neither writes anything; both
// answer a JSON object (keys in byte order).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::size_t kMemoryReadChars = 6000;
inline constexpr std::size_t kMemorySearchHits = 12;
inline constexpr std::size_t kMemorySnippetChars = 400;

// {"body", "id" (evidence only), "source", "truncated"}: the summary (target blank or
// "summary"), the handbook ("handbook" or "memory") or the evidence note the target names.
// A target that names no note fails with "Memory evidence “<id>” was not found. Use
// search_project_memory first."; only an id of ASCII letters, digits, "-" and "_" can name one.
Result<json::Value> read_project_memory_view(const std::filesystem::path& root, std::string_view target);

// {"hits", "truncated"}: the summary and handbook lines, then the evidence notes, that hold every
// word of the query (lower-cased substrings), stopping at the twelfth hit; a blank query answers
// {"hits": [], "note": "Empty query."}.
Result<json::Value> search_project_memory(const std::filesystem::path& root, std::string_view query);

// The query's words: split at Unicode white space, each fully lower-cased, empty ones dropped.
std::vector<std::string> memory_query_words(std::string_view query);

}  // namespace norvi::ai
