#pragma once

#include "platform/folders.hpp"
#include "platform/trash.hpp"

namespace norvi::platform {

// The freedesktop trash through QFile::moveToTrash.
class QtTrash : public Trash {
 public:
  Status move_to_trash(const std::filesystem::path& file) override;
};

// The per-user folders through QStandardPaths (the application name must be set).
class QtAppFolders : public AppFolderProvider {
 public:
  AppFolders folders() const override;
};

}  // namespace norvi::platform
