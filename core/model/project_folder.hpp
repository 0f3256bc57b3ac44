#pragma once

// Project folders: the failure of opening a folder as a project, the shipped tutorial project
// and how it becomes an author's project, and the file extensions of card images.

#include "core/base/result.hpp"
#include "core/model/project.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace norvi::model {

namespace open_error {
struct NotAProject {
  std::filesystem::path folder;
};
struct Access {
  std::filesystem::path path;
  std::string error;
};
struct Invalid {
  std::string what;  // "a Norvi manifest", "a board file", "a card file", "card frontmatter"
  std::filesystem::path path;
  std::string error;
};
struct Migration {
  std::string message;
};
}  // namespace open_error

// Why a folder could not be read as a project.
struct ProjectOpenError {
  std::variant<open_error::NotAProject, open_error::Access, open_error::Invalid,
               open_error::Migration>
      reason;

  // "{path} is not a Norvi project (no .norvi/project.json)", "cannot access {path}: {error}",
  // "{path} is not valid {what}: {error}", or the migration's own text.
  std::string text() const;
};

// Reads a project folder (the project store's loading).
using ProjectLoader =
    std::function<std::variant<Project, ProjectOpenError>(const std::filesystem::path& folder)>;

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
Result<Project> seed_tutorial_project(const std::filesystem::path& seed,
                                      const std::filesystem::path& target,
                                      std::string_view project_name, const ProjectLoader& load);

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

// Trimmed, without leading full stops, ASCII lower-cased, "jpeg" as "jpg", empty as "png".
std::string normalize_image_extension(std::string_view extension);
// png, jpg, gif, webp, svg, bmp or avif after normalising.
bool is_card_image_extension(std::string_view extension);

}  // namespace norvi::model
