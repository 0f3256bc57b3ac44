#pragma once

// The word-count file of a project (".norvi/word-count.json") is shared by every operation that
// records writing activity. Each project folder has one lock for it: an update reads the file,
// changes the state and writes it back while holding that lock, so two updates never lose each
// other's activity. The locks are the workspace's (`Workspace::word_count_locks`).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/records/side_word_count.hpp"
#include "platform/diagnostic_log.hpp"
#include "store/project_store.hpp"

namespace norvi::workspace {

// One lock per project folder; folders that `same_path` takes as one share it.
class WordCountLocks {
 public:
  std::shared_ptr<std::mutex> for_root(const std::filesystem::path& root);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>> locks_;  // keyed by path_key of the root
};

// The stored state; the default state when the file is missing or cannot be read.
records::WordCountState read_word_count_state(const std::filesystem::path& root);

// Changes the stored state: `change` answers whether there is anything to write.
using WordCountChange = std::function<bool(records::WordCountState& state)>;

// Reads, changes and writes the state under the folder's lock; answers the write's failure.
store::StoreStatus update_word_count_state(WordCountLocks& locks, const std::filesystem::path& root,
                                           const WordCountChange& change, platform::DiagnosticLog* log);

// The same for an update that follows a change already saved and recorded: the change stands,
// so a failed write is logged ("word-count write failed: " and the error) and not answered.
void update_word_count_after_change(WordCountLocks& locks, const std::filesystem::path& root,
                                    const WordCountChange& change, platform::DiagnosticLog* log);

}  // namespace norvi::workspace
