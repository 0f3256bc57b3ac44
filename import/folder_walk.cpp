#include "import/folder_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "import/os_errors.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

struct FolderId {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

Status walk(const fs::path& folder, std::vector<FolderId>& inside, std::vector<fs::path>& out) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return make_error(os_error_text(errno));
  std::vector<fs::path> found;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return make_error(os_error_text(errno));
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    found.push_back(folder / entry->d_name);
  }
  dir.reset();
  std::stable_sort(found.begin(), found.end());
  for (fs::path& path : found) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;  // a dangling link, unreadable attributes
    if (S_ISDIR(info.st_mode)) {
      const FolderId id{info.st_dev, info.st_ino};
      if (std::find(inside.begin(), inside.end(), id) != inside.end()) continue;
      inside.push_back(id);
      std::vector<fs::path> below;
      if (Status walked = walk(path, inside, below); !walked) return walked;
      inside.pop_back();
      std::move(below.begin(), below.end(), std::back_inserter(out));
    } else if (S_ISREG(info.st_mode)) {
      out.push_back(std::move(path));
    }
  }
  return {};
}

}  // namespace

Result<std::vector<fs::path>> collect_folder_files(const fs::path& folder) {
  std::vector<FolderId> inside;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) inside.push_back({info.st_dev, info.st_ino});
  std::vector<fs::path> files;
  if (Status walked = walk(folder, inside, files); !walked) return walked.error();
  std::stable_sort(files.begin(), files.end());
  return files;
}

}  // namespace norvi::import
