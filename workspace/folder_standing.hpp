#pragma once

// Whether an open project's folder still holds the project its sessions opened: not moved,
// renamed, removed or unmounted (its manifest is there) and not replaced by another project (the
// manifest names the same project id). Every command of a project window asks it before it runs
// (ipc/dispatcher.cpp), and every write under the folder asks it through the folder's keeping
// (platform/kept_folders.hpp), so that the side files (the window session, word counts, comments,
// conversations, the assistant's memory, the history, ...) are never written into a folder that is
// gone, nor into another project put in its place.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kept_folders.hpp"
#include "store/store_files.hpp"

namespace norvi::workspace {

class FolderStanding {
 public:
  // Keeps the folder checked from now until it is destroyed.
  FolderStanding(std::filesystem::path root, std::string project_id);
  FolderStanding(const FolderStanding&) = delete;
  FolderStanding& operator=(const FolderStanding&) = delete;

  // None while the folder holds the project; else folder_gone_text or folder_replaced_text. The
  // manifest's stamp is taken (no file is read) and compared with the one last seen to name the
  // project; only a manifest that changed is read, for its id.
  std::optional<std::string> refusal() const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string project_id_;
  mutable std::mutex mutex_;
  mutable std::optional<store::FileStamp> known_;  // of a manifest that named the project
  // Last, so that the keeping ends before what its check uses.
  platform::KeptFolder kept_;
};

// Keeps the folder open to the steps that open a project there or start a new one's history, while
// it lives: a window still showing what the path held before (a project since moved or replaced)
// keeps none of them from writing what the project now there needs. The session's own standing,
// made meanwhile, answers once this ends.
platform::KeptFolder taking_up(const std::filesystem::path& root);

// Where a path to open as a project comes from: one the author chose now, or one a project was
// opened from before (the recent projects, the last project, a window restored).
enum class OpeningPath { chosen, known_project };

// Why no project can be opened at `root` because its folder is not there (folder_missing_text):
// nothing is found at the path, or, at a path a project was opened from before, an empty folder
// stands there (the mount point of a drive not connected). None otherwise: a folder that is there
// but holds no project is told so by the load, and one that cannot be looked at by its error.
std::optional<std::string> folder_missing_refusal(const std::filesystem::path& root, OpeningPath path);

}  // namespace norvi::workspace
