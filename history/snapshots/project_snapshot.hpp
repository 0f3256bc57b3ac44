#pragma once

// One recorded project state as the history holds it: the whole project beside the bytes of its
// side files.

#include <map>
#include <string>

#include "core/model/project.hpp"

namespace norvi::history {

// Project-relative path with "/" separators -> file bytes, ascending byte order of the paths.
using SideFiles = std::map<std::string, std::string>;

// One recorded state: the whole project (cards with the bodies they hold) and the bytes of
// every file below "attachments" and ".norvi/comments".
struct ProjectSnapshot {
  model::Project project;
  SideFiles side_files;

  friend bool operator==(const ProjectSnapshot&, const ProjectSnapshot&) = default;
};

}  // namespace norvi::history
