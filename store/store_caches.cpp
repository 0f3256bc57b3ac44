#include "store/store_caches.hpp"

#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/base/dispose_later.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// The spellings of a root that the caches' keys may begin with.
std::vector<std::string> root_spellings(const fs::path& root) {
  std::vector<std::string> spellings;
  const auto add = [&](const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (!text.empty()) spellings.push_back(std::move(text));
  };
  add(root);
  std::error_code ec;
  if (fs::path absolute = fs::absolute(root, ec); !ec) add(absolute);
  if (fs::path resolved = fs::weakly_canonical(root, ec); !ec) add(resolved);
  return spellings;
}

// A cache of memory gives up its values to the disposing thread (chosen first, by the int).
template <class Cache, class Within>
auto let_go(Cache& cache, const Within& within, int) -> decltype((void)cache.take_if(within)) {
  base::dispose_later(cache.take_if(within));
}

// What holds files (connections) or marks closes or drops them now.
template <class Holder, class Within>
auto let_go(Holder& holder, const Within& within, long) -> decltype((void)holder.forget_if(within)) {
  holder.forget_if(within);
}

std::string root_key(const fs::path& root) {
  std::string key = root.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace

void StoreCaches::BehindIndexes::mark(std::string root, bool behind) {
  std::lock_guard lock(mutex_);
  if (behind) {
    roots_.insert(std::move(root));
  } else {
    roots_.erase(root);
  }
}

bool StoreCaches::BehindIndexes::marked(const std::string& root) const {
  std::lock_guard lock(mutex_);
  return roots_.contains(root);
}

void StoreCaches::BehindIndexes::forget_if(const std::function<bool(std::string_view)>& within) {
  std::lock_guard lock(mutex_);
  std::erase_if(roots_, [&](const std::string& root) { return within(root); });
}

void StoreCaches::note_index_behind(const fs::path& root) { behind_indexes_.mark(root_key(root), true); }

void StoreCaches::note_index_caught_up(const fs::path& root) { behind_indexes_.mark(root_key(root), false); }

bool StoreCaches::index_behind(const fs::path& root) const { return behind_indexes_.marked(root_key(root)); }

void StoreCaches::forget_project(const fs::path& root) {
  const std::vector<std::string> roots = root_spellings(root);
  const auto within = [&](std::string_view path) {
    for (const std::string& spelled : roots) {
      if (path.starts_with(spelled) && (path.size() == spelled.size() || path[spelled.size()] == '/' ||
                                        path[spelled.size()] == '\n')) {
        return true;
      }
    }
    return false;
  };
  // What was kept (a long project's parsed files, tens of thousands of texts, and the folders'
  // watches, whose closing waits on the kernel) is let go of on the disposing thread, so that
  // closing does not wait for it; an opening after it sets watches of its own. Each value taken
  // out is owned outright here: one in use by a call was taken out by it. The connections close
  // now, so that the project's files are closed when this returns.
  std::apply([&](auto&... member) { (let_go(member, within, 0), ...); }, members());
}

}  // namespace norvi::store
