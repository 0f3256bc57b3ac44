/*
 * Guards the read, change and write of a folder's word-count state with that folder's own lock, so
 * updates of one project wait for each other while those of different projects do not. The caller
 * passes a function that changes the state in place and says whether to write it. A plain read
 * takes no lock.
 */
#include "workspace/word_count_updates.hpp"

#include <utility>

#include "platform/unread_files.hpp"
#include "workspace/paths.hpp"
#include "workspace/side_files.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

// mutex_ covers the map and is released on return; the folder's lock is handed out untaken, for
// the caller to hold.
std::shared_ptr<std::mutex> WordCountLocks::for_root(const fs::path& root) {
  std::lock_guard guard(mutex_);
  // A folder asked for the first time gets an empty pointer here, which the next line fills.
  std::shared_ptr<std::mutex>& lock = locks_[path_key(root.native())];
  if (!lock) lock = std::make_shared<std::mutex>();
  return lock;
}

records::WordCountState read_word_count_state(const fs::path& root) {
  store::StoreResult<std::optional<std::string>> text = read_side_file(root, kWordCountFile);
  if (!text || !text->has_value()) return {};
  Result<records::WordCountState> state = records::parse_word_count_state_json(**text);
  if (state) return std::move(state).value();
  platform::note_unread_file(side_file_path(root, kWordCountFile), model::ProjectFileKind::side_file, state.message());
  return records::WordCountState{};
}

store::StoreStatus update_word_count_state(WordCountLocks& locks, const fs::path& root, const WordCountChange& change,
                                           platform::DiagnosticLog* log) {
  // Declared before the guard, so that the mutex outlives it: locals are destroyed in reverse
  // order.
  const std::shared_ptr<std::mutex> lock = locks.for_root(root);
  std::lock_guard guard(*lock);
  records::WordCountState state = read_word_count_state(root);
  // Nothing to write counts as success, and the file stays untouched.
  if (!change(state)) return {};
  return write_word_count_state(root, state, log);
}

void update_word_count_after_change(WordCountLocks& locks, const fs::path& root, const WordCountChange& change,
                                    platform::DiagnosticLog* log) {
  store::StoreStatus written = update_word_count_state(locks, root, change, log);
  if (!written && log != nullptr) {
    (void)log->append_log_line("word-count write failed: " + written.error().text());
  }
}

}  // namespace norvi::workspace
