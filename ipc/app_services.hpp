#pragma once

// The application's own services as the command functions see them: the preferences store, the
// recent-projects store, the diagnostics service (log, usage telemetry, issue reports) and the
// marker of tabs being reopened. The
// implementations live in app/services; the command layer holds them in `Services` through
// these interfaces, as the members
//   std::shared_ptr<PreferencesStore> preferences;
//   std::shared_ptr<RecentsStore> recents;
//   std::shared_ptr<Diagnostics> diagnostics;
//   std::shared_ptr<TabReopeningGate> tab_reopening;
// (any of them may be empty in a test that does not need it).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/app_preferences.hpp"
#include "core/records/app_recents.hpp"
#include "core/records/app_windows.hpp"
#include "platform/diagnostic_log.hpp"

namespace norvi::ipc {

struct Services;

// Whether a store failed reading its file or saving it.
enum class StoreErrorKind { read, save };

// A failure of the preferences store: "cannot read preferences: <detail>" or
// "cannot save preferences: <detail>".
struct PreferencesError {
  StoreErrorKind kind = StoreErrorKind::save;
  std::string detail;
};
std::string error_text(const PreferencesError& error);

// A failure of the recent-projects store: "cannot read recent projects: <detail>" or
// "cannot save recent projects: <detail>".
struct RecentsError {
  StoreErrorKind kind = StoreErrorKind::save;
  std::string detail;
};
std::string error_text(const RecentsError& error);

// The application preferences ("preferences.json"), cached in memory behind the preferences
// lock. Safe to call from any thread.
class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;
  // A copy of the current preferences.
  virtual Result<records::AppPreferences, PreferencesError> get() const = 0;
  // Normalises the value, writes the file, then replaces the cached value. A normalisation
  // failure is the save kind carrying its message.
  virtual Result<void, PreferencesError> set(const records::AppPreferences& preferences) = 0;
  // Changes the stored preferences in one step: `change` gets the stored value and answers the
  // new one, or why there is none; answers the value stored. A store that more than one thread
  // writes keeps any other write from landing between the read and the write; this default
  // (a read, then `set`) serves a store written from one thread at a time.
  using Change = std::function<Result<records::AppPreferences>(records::AppPreferences)>;
  virtual Result<records::AppPreferences, PreferencesError> update(const Change& change);
  // The path of the preferences file as display text.
  virtual std::string file_path() const = 0;
};

// The recently opened projects ("recents.json"), cached in memory behind the recents lock.
class RecentsStore {
 public:
  virtual ~RecentsStore() = default;
  // A copy of the list and the last project.
  virtual Result<records::RecentProjects, RecentsError> list() const = 0;
  // Puts the project first (stamped now), keeps at most 20, makes it the last project and
  // writes the file; answers the new value.
  virtual Result<records::RecentProjects, RecentsError> record_opened(
      std::string_view path, std::optional<std::string> display_name) = 0;
  // Makes the path the last project, writing the file only when that changed anything.
  virtual Result<void, RecentsError> set_last_project(std::string_view path) = 0;
};

// The diagnostics service: the diagnostic log (through platform::DiagnosticLog), the usage
// telemetry queue and the uploads to the cloud service.
class Diagnostics : public platform::DiagnosticLog {
 public:
  // Drops the properties with sensitive keys, stamps the current time and appends the event to
  // the telemetry queue; answers the failure text. Does not look at `telemetryEnabled`.
  virtual Status enqueue_telemetry_event(std::string_view name, const json::Object& props) = 0;
  // Deletes the telemetry queue file; a missing file or a failure is ignored.
  virtual void discard_telemetry_queue() = 0;
  // Uploads the queued events when telemetry is on and six hours have passed since the last
  // upload; on success deletes the queue and stores `lastTelemetrySendUnixMs` through the
  // given store. Answers the failure text ("telemetry HTTP <status>", the client's text, or
  // the store's text).
  virtual Status send_telemetry_batch(PreferencesStore& preferences) = 0;
  // Sends the issue report (with the whole diagnostic log when asked); answers the failure
  // text ("issue HTTP <status>" or the client's text).
  virtual Status submit_issue_report(const records::IssueReportInput& report) = 0;
  // The cloud service's base address, without trailing slashes.
  virtual std::string cloud_base_url() const = 0;
};

// The notice a start shows when it reopens none of a project's tabs because the run before
// ended while reopening them.
inline constexpr const char* kTabsNotReopenedNotice =
    "Norvi closed unexpectedly while reopening your tabs last time, so they were not reopened.";

// Whether a start may reopen a project's stored tabs: the host's marker of tabs being reopened
// (app/services/tab_reopening.hpp). Safe to call from any thread.
class TabReopeningGate {
 public:
  virtual ~TabReopeningGate() = default;
  // False, once, when the run before ended while reopening tabs; else true, and finish() is owed
  // for the window (a window that begins again, as a reloaded page does, still owes one).
  virtual Result<bool> begin(std::string_view window) = 0;
  // The window's reopening is done.
  virtual void finish(std::string_view window) = 0;
};

// One of "disk_full", "file_in_use", "permission", "conflict", "save_failed" for a save's error
// text (ASCII lower-cased, first match wins).
std::string_view classify_save_error(std::string_view error_text);

// Records a usage event when the preferences read and `telemetryEnabled` is on; props other
// than an object count as none. Never fails; every failure is dropped.
void track_app_event(const Services& services, std::string_view name, const json::Value& props);
// Records "command_failed" with {"command": command, "error_class": the error's save class}.
void track_command_failure(const Services& services, std::string_view command, std::string_view error_text);

}  // namespace norvi::ipc
