#pragma once

// What the workspace keeps per window: the project session, and the history group a window has
// open.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/model/project.hpp"
#include "history/recorder/history_recorder.hpp"

namespace norvi::workspace {

struct ProjectSession {
  std::filesystem::path root;  // normalised when the project was opened
  model::Project project;      // cards hold summaries only between operations
  std::uint64_t handed = 0;    // which change handed `project` to the folder's sessions (0: none)
};

struct HistoryGroup {
  std::string label;
  history::ProjectSnapshot snapshot;  // the window's project when the group began
};

// A session whose cards hold summaries only.
ProjectSession new_project_session(std::filesystem::path root, model::Project project);

// Field-by-field equality of two projects; lists compare in order.
inline bool project_equals(const model::Project& a, const model::Project& b) { return a == b; }

}  // namespace norvi::workspace
