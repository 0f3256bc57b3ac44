#pragma once

// Being told of the changes made in a folder, so that what was read from its files can be
// taken up again without looking at every file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norvi::platform {

// What a watch saw since it was last asked.
struct FolderChanges {
  // The watch can no longer tell what changed (its queue overflowed, the folder was removed,
  // moved, replaced or unmounted, or the events could not be read): nothing read from the folder
  // before can be vouched for, and the watch reports nothing more.
  bool lost = false;
  // The names of the folder's entries that an event named (created, removed, moved in or out,
  // written, closed after writing, given other attributes), each once, in the order first named.
  std::vector<std::string> names;
  // For each of `names`, how many events named it (events the system merged, a repeat of the
  // event queued just before, count once).
  std::vector<std::size_t> events;
};

// A watch set on one folder; given up when destroyed. One thread at a time uses one watch;
// watches of other folders, or of the same folder, may be used by other threads meanwhile.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // The changes since the watch was set or last asked; never waits. Once lost, always lost.
  virtual FolderChanges take_changes() = 0;
};

// Sets watches on folders.
class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // A watch that from now on is told of every change made to the entries of `folder` by any
  // process (changes made through another name of a file, a hard link elsewhere or the target
  // of a symbolic link, are not the folder's), or null when no such watch can be had: the
  // folder is missing, lies on a file system whose changes the system may not all report
  // (network and user-space file systems), or the system's limit of watches is reached.
  virtual std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder) const = 0;
};

// The system's watcher: inotify on Linux, for folders on the local file systems it reports in
// full; elsewhere the one below.
std::shared_ptr<const FolderWatcher> system_folder_watcher();

// A watcher that never watches, so that every reader falls back to looking at the files.
std::shared_ptr<const FolderWatcher> no_folder_watcher();

}  // namespace norvi::platform
