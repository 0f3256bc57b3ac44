/*
 * Loads the application preferences at start and afterwards serves them from memory, writing the
 * file on each change. load_preferences begins with the defaults, replaces them with the file's
 * content when that parses and normalises, and builds the store. Later changes come through set or
 * update, which take the write lock and meet in store_held; get takes only the cache lock. Where
 * both locks are needed, the write lock comes first.
 */
#include "app/services/preferences_store.hpp"

#include <system_error>
#include <utility>

#include "app/services/service_support.hpp"
#include "core/model/read_budgets.hpp"
#include "ipc/app_commands.hpp"
#include "platform/files.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

namespace {

// The platform whose defaults a new installation takes.
constexpr std::string_view kPlatformName = "linux";

// The parsed and normalised preferences, or why the text cannot be used.
Result<records::AppPreferences> preferences_from_text(std::string_view text) {
  auto parsed = records::app_preferences_from_json(text);
  if (!parsed) return parsed.error();
  return ipc::normalize_app_preferences(std::move(parsed).value());
}

// Keeps the unusable file's bytes as "<name>.corrupt" (the latest one) before a later save
// replaces them.
void keep_unusable_file(const fs::path& file, std::string_view bytes, const std::string& reason,
                        platform::DiagnosticLog* log) {
  fs::path corrupt = file;
  // Appended to the whole name, so "preferences.json" gives "preferences.json.corrupt" beside it.
  corrupt += ".corrupt";
  Result<std::string> kept = platform::read_regular_file(corrupt, model::read_budget(model::DataFileKind::preferences));
  // An identical copy is left as it is: the unusable file stays in place until a save, so each
  // start until then comes here with the same bytes.
  Status written = kept && *kept == bytes ? Status() : platform::write_file_inside(file.parent_path(), corrupt, bytes);
  if (!log) return;
  (void)log->append_log_line(written ? "preferences unreadable (" + reason + "); kept a copy as " +
                                           corrupt.filename().string()
                                     : "preferences unreadable (" + reason + "); keeping a copy failed: " +
                                           written.message());
}

}  // namespace

fs::path preferences_file_path(const platform::AppFolders& folders) {
  if (folders.local_data.empty()) return "norvi-preferences.json";
  return folders.local_data / "preferences.json";
}

// Both kinds of separator are cut, however many there are: "/home/u/Documents//" becomes
// "/home/u/Documents".
std::string documents_folder_text(const fs::path& documents) {
  std::string text = documents.string();
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

FilePreferencesStore::FilePreferencesStore(fs::path file, records::AppPreferences initial)
    : file_(std::move(file)), cached_(std::move(initial)) {}

Result<records::AppPreferences, ipc::PreferencesError> FilePreferencesStore::get() const {
  std::lock_guard lock(cache_mutex_);
  return cached_;
}

// The order is normalise, write, then replace the cache: a failure in either of the first two
// returns early and leaves the cached value as it was. The cache lock is taken only for the
// replacement, so readers do not wait for the disk.
Result<records::AppPreferences, ipc::PreferencesError> FilePreferencesStore::store_held(
    const records::AppPreferences& preferences) {
  auto normalized = ipc::normalize_app_preferences(preferences);
  if (!normalized) return ipc::PreferencesError{ipc::StoreErrorKind::save, normalized.message()};
  Status written = write_file_creating_folder(file_, records::write_app_preferences_pretty(*normalized));
  if (!written) return ipc::PreferencesError{ipc::StoreErrorKind::save, written.message()};
  std::lock_guard lock(cache_mutex_);
  cached_ = *normalized;
  return std::move(normalized).value();
}

Result<void, ipc::PreferencesError> FilePreferencesStore::set(const records::AppPreferences& preferences) {
  std::lock_guard write(write_mutex_);
  auto stored = store_held(preferences);
  if (!stored) return stored.error();
  return {};
}

Result<records::AppPreferences, ipc::PreferencesError> FilePreferencesStore::update(const Change& change) {
  std::lock_guard write(write_mutex_);
  // get locks and releases the cache before `change` runs, and it always holds a value, so it is
  // dereferenced unchecked. `change` itself runs under the write lock, which is not recursive: it
  // must not call set or update on this store.
  auto changed = change(*get());
  if (!changed) return ipc::PreferencesError{ipc::StoreErrorKind::save, changed.message()};
  return store_held(*changed);
}

std::string FilePreferencesStore::file_path() const { return file_.string(); }

std::shared_ptr<FilePreferencesStore> load_preferences(const fs::path& file, const std::optional<fs::path>& documents,
                                                       platform::DiagnosticLog* log) {
  records::AppPreferences preferences = records::default_app_preferences(kPlatformName);
  Result<std::string> bytes = platform::read_text_file(file, model::read_budget(model::DataFileKind::preferences));
  // A file that could not be read at all skips this block, so the defaults stand and no copy is
  // made.
  if (bytes) {
    auto read = is_valid_utf8(*bytes) ? preferences_from_text(*bytes) : Result<records::AppPreferences>(make_error("the file is not UTF-8 text"));
    if (read) {
      preferences = std::move(read).value();
    } else {
      keep_unusable_file(file, *bytes, read.message(), log);
    }
  }
  // Applies to the defaults and to a value read from the file alike; a folder that differs from
  // the placeholder is left alone.
  if (preferences.default_projects_folder == records::default_projects_folder()) {
    preferences.default_projects_folder =
        documents ? std::optional<std::string>(documents_folder_text(*documents)) : std::nullopt;
  }
  return std::make_shared<FilePreferencesStore>(file, std::move(preferences));
}

}  // namespace norvi::app
