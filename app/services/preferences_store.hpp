#pragma once

// The application preferences kept in "preferences.json": read once at start, cached in memory,
// the whole file written on every change.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ipc/app_services.hpp"
#include "platform/diagnostic_log.hpp"
#include "platform/folders.hpp"

namespace norvi::app {

// "preferences.json" in the local data folder, or "norvi-preferences.json" when that folder is
// unknown.
std::filesystem::path preferences_file_path(const platform::AppFolders& folders);

// The Documents folder as the preferences hold it: its text without trailing separators.
std::string documents_folder_text(const std::filesystem::path& documents);

class FilePreferencesStore final : public ipc::PreferencesStore {
 public:
  FilePreferencesStore(std::filesystem::path file, records::AppPreferences initial);

  Result<records::AppPreferences, ipc::PreferencesError> get() const override;
  Result<void, ipc::PreferencesError> set(const records::AppPreferences& preferences) override;
  // The read, the change and the write under the write lock: no other write comes between.
  Result<records::AppPreferences, ipc::PreferencesError> update(const Change& change) override;
  std::string file_path() const override;

 private:
  // Normalises and stores the value; the caller holds the write lock.
  Result<records::AppPreferences, ipc::PreferencesError> store_held(const records::AppPreferences& preferences);

  const std::filesystem::path file_;
  // Held across writing the file and replacing the cache, so that the cache always ends as the
  // file last written.
  std::mutex write_mutex_;
  // The preferences lock: guards the cached value only.
  mutable std::mutex cache_mutex_;
  records::AppPreferences cached_;
};

// Reads the file: a missing, unreadable or malformed file, or one that cannot be normalised,
// gives the defaults of a new installation. An existing file that cannot be used is first kept
// beside itself as "preferences.json.corrupt" and noted in the log (when one is given). The
// Documents placeholder becomes `documents` (none: no default folder). Nothing is written back.
std::shared_ptr<FilePreferencesStore> load_preferences(const std::filesystem::path& file,
                                                       const std::optional<std::filesystem::path>& documents,
                                                       platform::DiagnosticLog* log);

}  // namespace norvi::app
