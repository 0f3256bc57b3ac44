#pragma once

// Project folders: the failure of opening a folder as a project, the loader that reads one, and
// the file extensions of card images. Copying and writing folders is the workspace's
// (workspace/project_seed.hpp).

#include "core/base/result.hpp"
#include "core/model/project.hpp"

#include <filesystem>
#include <functional>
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

// Trimmed, without leading full stops, ASCII lower-cased, "jpeg" as "jpg", empty as "png".
std::string normalize_image_extension(std::string_view extension);
// png, jpg, gif, webp, svg, bmp or avif after normalising.
bool is_card_image_extension(std::string_view extension);

}  // namespace norvi::model
