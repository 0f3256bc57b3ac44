#pragma once

// Markdown notes as import plans: a vault of notes (one card each, in the order of its
// manuscript index when it has one), a writing app's export folder (boards and columns from its
// first two levels of folders) and a single Markdown file. Front matter is read for a title and
// left out of the body; the body is kept as the author wrote it.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

Result<records::ImportCard> obsidian_note_to_card(const std::filesystem::path& file);
std::string normalize_note_key(std::string_view text);
Result<records::ImportPlan> import_obsidian_vault(const std::filesystem::path& vault);
Result<records::ImportPlan> import_ulysses_source(const std::filesystem::path& path);

// Whether the file lies in the root under a first component that begins with ".".
bool is_hidden_entry(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace norvi::import
