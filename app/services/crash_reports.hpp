#pragma once

// The crash handler: when the program fails (an uncaught exception, std::terminate, a fatal
// signal) it notes in the diagnostic log that a crash happened and which crash dump lies in the
// dump folders, and, with usage reports on, queues the usage event "crash".

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "app/services/diagnostics.hpp"
#include "ipc/app_services.hpp"

namespace norvi::app {

// A name ending (ASCII letters lower-cased) in ".dmp", ".mdmp", ".crash" or ".ips" that contains
// "norvi", "webview" or "chromium".
bool is_crash_dump_name(std::string_view name);

// The folders searched for dumps, in order: the base folder, its "Crashpad/reports" and the
// application's own crash folder "CrashDumps" under it.
std::vector<std::filesystem::path> crash_dump_folders(const std::filesystem::path& base_folder);

// Finds the first dump (folders in order, names in listing order), appends "crash
// dump_name=<name>" or "crash" to the log and, when telemetry is on, queues "crash" with
// {"dump_present": found}. Never fails; it does not wait long for a lock held elsewhere.
void collect_crash_reports(AppDiagnostics& diagnostics, const std::vector<std::filesystem::path>& folders,
                           bool telemetry_enabled);

class CrashHandler {
 public:
  CrashHandler(std::shared_ptr<ipc::PreferencesStore> preferences, std::shared_ptr<AppDiagnostics> diagnostics,
               std::vector<std::filesystem::path> dump_folders);

  // The work for one failure: telemetry counts as on when the preferences read and say so.
  void report() noexcept;

  const std::filesystem::path& log_path() const { return diagnostics_->log_path(); }

 private:
  std::shared_ptr<ipc::PreferencesStore> preferences_;
  std::shared_ptr<AppDiagnostics> diagnostics_;
  std::vector<std::filesystem::path> dump_folders_;
};

// Installs the handler for the rest of the process (once; later calls replace the handler):
// - std::set_terminate: the handler reports, then hands over to the terminate handler that was
//   installed before (std::abort when there was none);
// - SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT: only async-signal-safe work is done there: the
//   line "crash" is appended to the log with open/write (unless the terminate handler has
//   reported this failure already), then the signal's previous action is restored and the
//   signal raised again.
void install_crash_handler(std::shared_ptr<CrashHandler> handler);

}  // namespace norvi::app
