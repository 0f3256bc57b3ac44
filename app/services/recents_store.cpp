/*
 * Keeps the list of recent projects and the last project in memory and saves both as one file. The
 * free functions edit a RecentProjects value without locking or writing; FileRecentsStore calls
 * them under its mutex and then saves. Path comparisons go through recent_path_key, while the
 * stored text keeps the spelling it was given.
 */
#include "app/services/recents_store.hpp"

#include <algorithm>
#include <utility>

namespace norvi::app {

namespace fs = std::filesystem;

fs::path recents_file_path(const platform::AppFolders& folders) {
  if (folders.local_data.empty()) return "norvi-recents.json";
  return folders.local_data / "recents.json";
}

// Only a key for comparing: "C:\a\b" and "C:/a/b" give the same one, but "C:/A/b" differs because
// case is kept.
std::string recent_path_key(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

void remove_recent_by_path_key(records::RecentProjects& recents, std::string_view path) {
  const std::string key = recent_path_key(path);
  std::erase_if(recents.recent_projects,
                [&](const records::RecentProject& entry) { return recent_path_key(entry.path) == key; });
}

void record_recent(records::RecentProjects& recents, std::string_view path, std::optional<std::string> display_name,
                   std::int64_t opened_at) {
  // Old entries go first, so reopening moves a project to the front instead of listing it twice.
  // `path` must not view text inside an entry of `recents`, since it is read again after this
  // removal.
  remove_recent_by_path_key(recents, path);
  recents.recent_projects.insert(recents.recent_projects.begin(),
                                 records::RecentProject{std::string(path), std::move(display_name), opened_at});
  // With 20 entries held, a new project makes 21 and the last one is dropped; reopening a listed
  // one stays at 20.
  if (recents.recent_projects.size() > kMaxRecentProjects) recents.recent_projects.resize(kMaxRecentProjects);
  recents.last_project_path = std::string(path);
}

bool set_last_project_path(records::RecentProjects& recents, std::string_view path) {
  if (recents.last_project_path && recent_path_key(*recents.last_project_path) == recent_path_key(path)) return false;
  recents.last_project_path = std::string(path);
  return true;
}

Result<void, ipc::RecentsError> save_recents(const fs::path& file, const records::RecentProjects& recents) {
  Status written = write_file_creating_folder(file, records::write_recent_projects_pretty(recents));
  if (!written) return ipc::RecentsError{ipc::StoreErrorKind::save, written.message()};
  return {};
}

FileRecentsStore::FileRecentsStore(fs::path file, records::RecentProjects initial, UnixMillisClock clock)
    : file_(std::move(file)), clock_(std::move(clock)), recents_(std::move(initial)) {}

Result<records::RecentProjects, ipc::RecentsError> FileRecentsStore::list() const {
  std::lock_guard lock(mutex_);
  return recents_;
}

Result<records::RecentProjects, ipc::RecentsError> FileRecentsStore::record_opened(
    std::string_view path, std::optional<std::string> display_name) {
  std::lock_guard lock(mutex_);
  record_recent(recents_, path, std::move(display_name), clock_());
  // The list was changed in place before this write, so after a failed save the new entry stays in
  // memory and goes out with the next successful one.
  if (auto saved = save_recents(file_, recents_); !saved) return saved.error();
  return recents_;
}

Result<void, ipc::RecentsError> FileRecentsStore::set_last_project(std::string_view path) {
  std::lock_guard lock(mutex_);
  // An unchanged last project succeeds without touching the file.
  if (!set_last_project_path(recents_, path)) return {};
  return save_recents(file_, recents_);
}

std::shared_ptr<FileRecentsStore> load_recents(const fs::path& file, UnixMillisClock clock) {
  records::RecentProjects recents;
  if (std::optional<std::string> text = read_utf8_file(file, model::DataFileKind::recent_projects)) {
    if (auto read = records::recent_projects_from_json(*text)) recents = std::move(read).value();
  }
  return std::make_shared<FileRecentsStore>(file, std::move(recents), std::move(clock));
}

}  // namespace norvi::app
