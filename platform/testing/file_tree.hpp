#pragma once

// What a folder holds, to show that a step changed nothing there: every entry below it by its
// relative path, with a file's content, a link's target or "/" for a folder. Links are not
// followed.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace norvi::platform::testing {

inline std::map<std::string, std::string> file_tree(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    std::string& entry = tree[path.lexically_relative(folder).string()];
    if (it->is_symlink()) {
      entry = "-> " + fs::read_symlink(path).string();
    } else if (it->is_directory()) {
      entry = "/";
    } else {
      std::ifstream in(path, std::ios::binary);
      entry.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

}  // namespace norvi::platform::testing
