#pragma once

#include <filesystem>

namespace norvi::platform {

// The per-user folders the program keeps its own data in.
struct AppFolders {
  std::filesystem::path local_data;  // preferences, logs, templates ("~/.local/share/Norvi")
  std::filesystem::path config;      // roaming settings and window state ("~/.config/Norvi")
  std::filesystem::path cache;       // history indexes and the origin id ("~/.cache")
};

class AppFolderProvider {
 public:
  virtual ~AppFolderProvider() = default;
  virtual AppFolders folders() const = 0;
};

}  // namespace norvi::platform
