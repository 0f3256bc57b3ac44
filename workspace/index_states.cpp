// The index status and write count of each project folder.

#include "workspace/index_states.hpp"

#include "workspace/paths.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using records::SearchIndexStatus;
using Guard = PoisoningMutex::Guard;

// Roots are told apart by path_key, so two spellings with the same key share one entry, and a
// later status replaces the earlier one.
void IndexStates::set_status(const fs::path& root, SearchIndexStatus status) {
  Guard lock = lock_.lock();
  statuses_[path_key(root.native())] = status;
}

std::optional<SearchIndexStatus> IndexStates::recorded_status(const fs::path& root) {
  Guard lock = lock_.lock();
  auto found = statuses_.find(path_key(root.native()));
  if (found == statuses_.end()) return std::nullopt;
  return found->second;
}

void IndexStates::note_written(const fs::path& root) {
  Guard lock = lock_.lock();
  // A missing count starts at zero, so a folder's first write makes it 1.
  ++writes_[path_key(root.native())];
}

std::uint64_t IndexStates::writes(const fs::path& root) {
  Guard lock = lock_.lock();
  // Looked up with find, so that asking about an unwritten folder adds no entry.
  auto found = writes_.find(path_key(root.native()));
  return found == writes_.end() ? 0 : found->second;
}

}  // namespace norvi::workspace
