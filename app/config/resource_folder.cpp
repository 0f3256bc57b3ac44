/*
 * Looks for the resource folder beside the program first, then in the shared tree of an installed
 * one.
 */
#include "app/config/resource_folder.hpp"

#include <system_error>

namespace norvi::app {

namespace fs = std::filesystem;

std::optional<fs::path> find_resource_folder(const fs::path& program_folder) {
  std::error_code ec;
  // With an error_code, is_directory returns false on failure instead of throwing, so the search
  // goes on.
  if (fs::path own = program_folder / "resources"; fs::is_directory(own, ec)) return own;
  const fs::path lib = program_folder.parent_path();
  if (program_folder.filename() != "norvi" || lib.filename() != "lib") return std::nullopt;
  if (fs::path shared = lib.parent_path() / "share" / "norvi" / "resources"; fs::is_directory(shared, ec)) {
    return shared;
  }
  return std::nullopt;
}

}  // namespace norvi::app
