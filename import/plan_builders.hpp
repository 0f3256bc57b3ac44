#pragma once

// The small pieces every importer fills a plan with: cards, the title taken from a path, the
// one-board "Story" plan and skipped items.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/import_plan.hpp"

namespace norvi::import {

using records::DocxSplitOption;
using records::ImportCard;
using records::ImportPlan;
using records::ImportSkip;
using records::ImportSourceKind;

// Title and body trimmed of Unicode white space; "Untitled" for a blank title.
ImportCard new_import_card(std::string_view title, std::string_view body);

// The path's file stem when it has a non-empty UTF-8 one, else "Imported".
std::string import_title_from_path(const std::filesystem::path& path);

// One board "Story" with one empty column "Story".
ImportPlan build_story_board_plan(ImportSourceKind source, std::string title);

// The path as text (invalid UTF-8 shown as U+FFFD) with the reason.
ImportSkip import_error(const std::filesystem::path& path, std::string reason);

// Every link a folder walk passed over because it leads outside the chosen folder, as a skipped
// item of the plan.
void skip_outside_links(std::vector<ImportSkip>& skipped, const std::vector<std::filesystem::path>& links);

// Whether the file name's extension (after its last "." other than a leading one) is one of
// these, in any letter case.
bool has_extension(const std::filesystem::path& file, std::initializer_list<std::string_view> extensions);

// A path as text, bytes that are not UTF-8 replaced by U+FFFD.
std::string path_display_text(const std::filesystem::path& path);

}  // namespace norvi::import
