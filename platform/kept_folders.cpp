#include "platform/kept_folders.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace norvi::platform {

namespace {

// The folders kept, by root, in the order they were taken up.
struct Keepings {
  std::mutex mutex;
  std::map<std::string, std::vector<const KeptFolder*>, std::less<>> by_root;
};

// Never destroyed: a thread still running as the process ends (an index rebuild, a command's
// write) may let go of a keeping or ask one after the statics have gone.
Keepings& keepings() {
  static Keepings& kept = *new Keepings;
  return kept;
}

std::string key_of(const std::filesystem::path& root) {
  std::string key = root.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

class NotKeptCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "norvi.not-kept"; }
  std::string message(int) const override { return std::string(kFolderNotKept); }
};

const NotKeptCategory not_kept_category;

}  // namespace

std::error_code folder_not_kept() { return std::error_code(1, not_kept_category); }

KeptFolder::KeptFolder(std::filesystem::path root, FolderRefusal refusal)
    : root_(std::move(root)), refusal_(std::move(refusal)) {
  Keepings& kept = keepings();
  const std::lock_guard lock(kept.mutex);
  kept.by_root[key_of(root_)].push_back(this);
}

KeptFolder::~KeptFolder() {
  Keepings& kept = keepings();
  const std::lock_guard lock(kept.mutex);
  auto found = kept.by_root.find(key_of(root_));
  if (found == kept.by_root.end()) return;
  std::erase(found->second, this);
  if (found->second.empty()) kept.by_root.erase(found);
}

std::optional<std::string> kept_folder_refusal(const std::filesystem::path& root) {
  Keepings& kept = keepings();
  // Held while the check runs, so that the keeping it asks stays alive meanwhile.
  const std::lock_guard lock(kept.mutex);
  if (kept.by_root.empty()) return std::nullopt;
  auto found = kept.by_root.find(key_of(root));
  if (found == kept.by_root.end()) return std::nullopt;
  return found->second.back()->refusal();
}

}  // namespace norvi::platform
