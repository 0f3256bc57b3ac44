#pragma once

// Every file below a folder, at any depth, in path order (component by component, by bytes).
// Links are followed while they resolve inside the folder; a link that leads back to a folder
// the walk is already inside is passed over, so a link loop ends the branch instead of the walk
// going round for ever. A link that resolves outside the folder (a file or folder elsewhere, the
// folder's own parent) is not followed: its path goes to `outside`, when given, in path order.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::import {

// Why an import passes over a link that resolves outside the folder the author chose.
inline constexpr std::string_view kLinkLeadsOutside = "the link leads outside the chosen folder";

Result<std::vector<std::filesystem::path>> collect_folder_files(const std::filesystem::path& folder,
                                                                std::vector<std::filesystem::path>* outside = nullptr);

}  // namespace norvi::import
