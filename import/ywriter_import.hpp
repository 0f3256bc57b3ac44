#pragma once

// A novel-writing tool's project file as an import plan: one board "Story" with one column per
// chapter, holding the chapter's scenes as cards in the order the chapter lists them.

#include <filesystem>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

Result<records::ImportPlan> import_ywriter_project(const std::filesystem::path& path);

}  // namespace norvi::import
