#pragma once

// What the tests of the board, timeline and filter operations share.

#include <map>
#include <string>
#include <vector>

#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace::testing {

// Every file of the project folder but the history and the search index, with its content.
inline std::map<std::string, std::string> folder_files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (!entry.is_regular_file() || relative.starts_with(".norvi/history") || relative.starts_with(".norvi/search")) {
      continue;
    }
    files[relative] = read_text(entry.path());
  }
  return files;
}

inline std::vector<std::string> board_names(const model::Project& project) {
  std::vector<std::string> names;
  for (const model::Board& board : project.boards) names.push_back(board.name);
  return names;
}

}  // namespace norvi::workspace::testing
