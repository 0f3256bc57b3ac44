#pragma once

// Screenplays as import plans, one card per scene in screenplay formatting: a screenplay XML file
// of typed paragraphs, and a plain-text screenplay whose scene headings are known by their first
// characters. The text before the first heading is the card "Opening".

#include <filesystem>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

Result<records::ImportPlan> import_final_draft(const std::filesystem::path& path);
Result<records::ImportPlan> import_fountain(const std::filesystem::path& path);

}  // namespace norvi::import
