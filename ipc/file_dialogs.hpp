#pragma once

// What the commands and the host's own operations ask of the native file dialogs, and the files
// the user chose in an open-file dialog during this run.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/records/ai_command_args.hpp"

namespace norvi::ipc {

struct FileDialogRequest {
  enum class Kind { open_file, open_folder, save_file };
  Kind kind = Kind::open_file;
  std::string title;         // empty: the platform's own
  std::string default_path;  // a folder to start in, or a file to propose; empty: none
  std::vector<records::DialogFilter> filters;  // in order; none: every file
};

// The paths an open-file or open-folder dialog answered in this run, exactly as answered.
// Thread-safe.
class ChosenFiles {
 public:
  void add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  bool contains(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return paths_.count(path) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

}  // namespace norvi::ipc
