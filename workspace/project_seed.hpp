#pragma once

// The shipped tutorial project and how it becomes an author's project: where the seed is found,
// the free folder name, and copying a project folder's tree and naming the copy.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/model/project.hpp"
#include "core/model/project_folder.hpp"

namespace norvi::workspace {

// The resource folder of an installed or development build: $NORVI_RESOURCES_DIR when set,
// else "resources" beside the running program when that folder exists.
std::optional<std::filesystem::path> default_resource_dir();

// The tutorial seed: "tutorial" in the resource folder when that is a project folder, else
// "../resources/tutorial" beside the running program (unchecked).
std::filesystem::path tutorial_seed_path(const std::optional<std::filesystem::path>& resource_dir);

// "Getting Started Tutorial", or the same with " {n}" from 2 upwards, free in the parent.
std::string suggest_tutorial_folder_name(const std::filesystem::path& parent);

// Copies the seed into the new folder `target` (built beside it and renamed into place),
// names the project and answers it as loaded. On failure nothing is left at `target`.
Result<model::Project> seed_tutorial_project(const std::filesystem::path& seed,
                                      const std::filesystem::path& target,
                                      std::string_view project_name, const model::ProjectLoader& load);

// Whether folder/.norvi/project.json is a file.
bool has_project_manifest(const std::filesystem::path& folder);

// Creates the target (with its parents) and copies the seed's tree into it.
Status copy_tutorial_seed(const std::filesystem::path& seed, const std::filesystem::path& target);

// Copies files and folders, leaving out one author's bookkeeping (history, comments,
// memories, conversations, search index, UI session, word counts, read-me and ignore files)
// and every symbolic link.
Status copy_project_tree(const std::filesystem::path& source, const std::filesystem::path& target);

// Sets the manifest's "name" and rewrites it as pretty JSON, members sorted by key.
Status write_manifest_name(const std::filesystem::path& folder, std::string_view name);

}  // namespace norvi::workspace
