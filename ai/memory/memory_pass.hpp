#pragma once

// The memory pass: it reads the project's conversations that have been quiet for an hour and
// that it has not decided on yet, takes the author's messages that state a preference or a
// decision (those holding a signal word), writes them as an evidence note of the conversation,
// remembers each as a project fact, and rebuilds the summary from the handbook when something
// changed. Each conversation it decides on is recorded once ("extracted", "skipped_short",
// "skipped_no_signal") and not examined again.
//
// The whole pass holds the memory folder's writer lock, so a fact remembered meanwhile (by a
// chat's memory tool) waits for it and is not lost from the rebuilt summary.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "platform/diagnostic_log.hpp"

namespace norvi::ai {

inline constexpr std::int64_t kMemoryQuietMs = 3'600'000;
inline constexpr std::size_t kMemoryMinMessages = 2;
inline constexpr std::size_t kMemoryMinChars = 500;
inline constexpr std::size_t kMemoryExaminedChars = 400;
inline constexpr std::size_t kMemorySignalMessages = 8;
inline constexpr std::size_t kMemorySummaryLines = 40;

// The texts, in order, whose lower-cased form holds a signal word; at most 8.
std::vector<std::string> memory_signal_words(const std::vector<std::string>& texts);
// "- <text>" per text.
std::vector<std::string> format_memory_lines(const std::vector<std::string>& texts);
// The lines whose first character is "-", in order; at most 40.
std::vector<std::string> collect_bullet_lines(std::string_view text);

// {"extracted": n, "skipped": m}. `now_ms` stands in for the clock (tests); none reads it.
// Unreadable conversation files are left out of the list with a line in `log`, and so is a
// listed conversation whose file cannot be read when it is examined (an id naming no file of the
// folder among them): one bad file stops none of the others.
Result<json::Value> extract_project_memory(const std::filesystem::path& root, platform::DiagnosticLog* log = nullptr,
                                           std::optional<std::int64_t> now_ms = std::nullopt);

}  // namespace norvi::ai
