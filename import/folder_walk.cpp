/*
 * Resolves the chosen folder once, walks it depth first and sorts the gathered paths at the end.
 * One Walk is passed down the whole recursion: its resolved root decides which links may be
 * followed, and its stack of open folders, told apart by device and inode, grows before a descent
 * and shrinks after it. A folder that cannot be listed, at any depth, fails the whole collection.
 */
#include "import/folder_walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "import/os_errors.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

struct FolderId {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};


struct Walk {
  fs::path real_root;  // empty when the folder cannot be resolved: no link is then followed
  // The chain from the root down to the current folder, not every folder seen: a folder reached by
  // two sibling paths is listed under both.
  std::vector<FolderId> inside;
  std::vector<fs::path> outside;
};

// Whether an entry that is a symbolic link resolves inside the walked folder.
bool link_stays_inside(const fs::path& link, const Walk& state) {
  if (state.real_root.empty()) return false;
  std::error_code ec;
  const fs::path target = fs::canonical(link, ec);
  if (ec) return true;  // a dangling link: passed over below like any unreadable entry
  return platform::path_within(target, state.real_root);
}

Status walk(const fs::path& folder, Walk& state, std::vector<fs::path>& out) {
  auto entries = platform::list_folder(folder);
  if (!entries || entries.missing) return make_error(listing_error_text(entries));
  for (const platform::FolderEntry& entry : entries.entries) {
    fs::path path = folder / entry.name;
    struct stat info {};
    // lstat describes the link itself; the stat below follows it and overwrites info with the
    // target's attributes.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !link_stays_inside(path, state)) {
      state.outside.push_back(std::move(path));
      continue;
    }
    if (::stat(path.c_str(), &info) != 0) continue;  // a dangling link, unreadable attributes
    if (S_ISDIR(info.st_mode)) {
      const FolderId id{info.st_dev, info.st_ino};
      if (std::find(state.inside.begin(), state.inside.end(), id) != state.inside.end()) continue;
      state.inside.push_back(id);
      std::vector<fs::path> below;
      if (Status walked = walk(path, state, below); !walked) return walked;
      state.inside.pop_back();
      std::move(below.begin(), below.end(), std::back_inserter(out));
    } else if (S_ISREG(info.st_mode)) {
      out.push_back(std::move(path));
    }
  }
  return {};
}

}  // namespace

Result<std::vector<fs::path>> collect_folder_files(const fs::path& folder, std::vector<fs::path>* outside) {
  Walk state;
  std::error_code ec;
  state.real_root = fs::canonical(folder, ec);
  if (ec) state.real_root.clear();
  struct stat info {};
  // The root goes on the chain first, so that a link back to it is recognised at the first
  // descent.
  if (::stat(folder.c_str(), &info) == 0) state.inside.push_back({info.st_dev, info.st_ino});
  std::vector<fs::path> files;
  if (Status walked = walk(folder, state, files); !walked) return walked.error();
  std::stable_sort(files.begin(), files.end());
  if (outside != nullptr) {
    std::stable_sort(state.outside.begin(), state.outside.end());
    *outside = std::move(state.outside);
  }
  return files;
}

}  // namespace norvi::import
