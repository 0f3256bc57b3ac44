#pragma once

// The recently opened projects kept in "recents.json": read once at start, cached in memory, the
// whole file written after every change.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/service_support.hpp"
#include "ipc/app_services.hpp"
#include "platform/folders.hpp"

namespace norvi::app {

inline constexpr std::size_t kMaxRecentProjects = 20;

// "recents.json" in the local data folder, or "norvi-recents.json" when that folder is unknown.
std::filesystem::path recents_file_path(const platform::AppFolders& folders);

// Two paths name one recent project when their keys are equal: the text with every backslash
// read as a slash, nothing else changed.
std::string recent_path_key(std::string_view path);

// Removes every entry whose path has the key of `path`.
void remove_recent_by_path_key(records::RecentProjects& recents, std::string_view path);
// Puts the project first (dropping its other entries), keeps the first 20 and makes it the last
// project.
void record_recent(records::RecentProjects& recents, std::string_view path, std::optional<std::string> display_name,
                   std::int64_t opened_at);
// Makes the path the last project unless it has the last project's key; answers whether that
// changed anything.
bool set_last_project_path(records::RecentProjects& recents, std::string_view path);

// Writes the value as pretty JSON over the file (creating its folder).
Result<void, ipc::RecentsError> save_recents(const std::filesystem::path& file, const records::RecentProjects& recents);

class FileRecentsStore final : public ipc::RecentsStore {
 public:
  FileRecentsStore(std::filesystem::path file, records::RecentProjects initial, UnixMillisClock clock);

  Result<records::RecentProjects, ipc::RecentsError> list() const override;
  Result<records::RecentProjects, ipc::RecentsError> record_opened(std::string_view path,
                                                                   std::optional<std::string> display_name) override;
  Result<void, ipc::RecentsError> set_last_project(std::string_view path) override;

 private:
  const std::filesystem::path file_;
  const UnixMillisClock clock_;
  // The recents lock: held across each change and its write.
  mutable std::mutex mutex_;
  records::RecentProjects recents_;
};

// Reads the file as it is; any failure gives no recent projects and no last project.
std::shared_ptr<FileRecentsStore> load_recents(const std::filesystem::path& file,
                                               UnixMillisClock clock = system_unix_millis());

}  // namespace norvi::app
