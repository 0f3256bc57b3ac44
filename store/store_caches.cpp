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

}  // namespace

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
  // out is owned outright here: one in use by a call was taken out by it.
  auto dropped = std::make_tuple(files_.take_if(within), stems_.take_if(within), index_rows_.take_if(within),
                                 unique_ids_.take_if(within));
  base::dispose_later(std::move(dropped));
}

}  // namespace norvi::store
