#pragma once

// Where the program finds the resources it reads from files (the tutorial project).

#include <filesystem>
#include <optional>

namespace norvi::app {

// The resource folder of the program whose file is in `program_folder`: the program folder's
// own "resources" (as a program folder of its own and the update package lay it out), else,
// for a program installed as <prefix>/lib/norvi/norvi (the Debian package), the
// architecture-independent <prefix>/share/norvi/resources. None when neither is a folder.
std::optional<std::filesystem::path> find_resource_folder(const std::filesystem::path& program_folder);

}  // namespace norvi::app
