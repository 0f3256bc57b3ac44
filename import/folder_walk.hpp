#pragma once

// Every file below a folder, at any depth, in path order (component by component, by bytes).
// Links are followed; a link that leads back to a folder the walk is already inside is passed
// over, so a link loop ends the branch instead of the walk going round for ever.

#include <filesystem>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::import {

Result<std::vector<std::filesystem::path>> collect_folder_files(const std::filesystem::path& folder);

}  // namespace norvi::import
