/*
 * Leaves a trace of a crash by two routes. An uncaught exception or std::terminate reaches
 * `on_terminate`, which runs the full `CrashHandler::report`: dump search, log line and, if
 * allowed, a telemetry event. A fatal signal reaches `on_fatal_signal`, which appends a fixed line
 * using only paths prepared by `install_crash_handler`. `g_reported` joins the two, so the abort
 * that ends the first route adds no line. Both then pass the failure on to what was installed
 * before.
 */
#include "app/services/crash_reports.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "core/base/text.hpp"
#include "platform/files.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

namespace {

// Lower case, as they are compared with a lower-cased name; ".mdmp" needs its own entry because it
// does not end in ".dmp".
constexpr std::array<std::string_view, 4> kDumpEndings = {".dmp", ".mdmp", ".crash", ".ips"};
constexpr std::array<std::string_view, 3> kDumpWords = {"norvi", "webview", "chromium"};

// The first dump's name by name order, folder by folder.
std::optional<std::string> first_crash_dump(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    auto entries = platform::list_folder(folder);
    if (!entries) continue;
    for (platform::FolderEntry& entry : entries.entries) {
      // A name that is not valid UTF-8 is passed over, as the log it would go into is read back as
      // UTF-8.
      if (is_valid_utf8(entry.name) && is_crash_dump_name(entry.name)) return std::move(entry.name);
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_crash_dump_name(std::string_view name) {
  std::string lowered;
  base::push_ascii_lowercase(name, lowered);
  const std::string_view text = lowered;
  bool ending = false;
  for (std::string_view e : kDumpEndings) ending = ending || text.ends_with(e);
  if (!ending) return false;
  for (std::string_view word : kDumpWords) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<fs::path> crash_dump_folders(const fs::path& base_folder) {
  return {base_folder, base_folder / "Crashpad" / "reports", base_folder / "CrashDumps"};
}

void collect_crash_reports(AppDiagnostics& diagnostics, const std::vector<fs::path>& folders,
                           bool telemetry_enabled) {
  const std::optional<std::string> dump = first_crash_dump(folders);
  (void)diagnostics.append_log_line_while_crashing(dump ? "crash dump_name=" + *dump : std::string("crash"));
  if (!telemetry_enabled) return;
  json::Object props;
  // The event says only whether a dump was found; the name stays in the log.
  props.set("dump_present", json::Value(dump.has_value()));
  (void)diagnostics.enqueue_telemetry_event_while_crashing("crash", props);
}

CrashHandler::CrashHandler(std::shared_ptr<ipc::PreferencesStore> preferences,
                           std::shared_ptr<AppDiagnostics> diagnostics, std::vector<fs::path> dump_folders)
    : preferences_(std::move(preferences)),
      diagnostics_(std::move(diagnostics)),
      dump_folders_(std::move(dump_folders)) {}

void CrashHandler::report() noexcept {
  try {
    // Telemetry stays off when there are no preferences or they can't be read.
    bool telemetry = false;
    if (preferences_) {
      auto read = preferences_->get();
      telemetry = read && read->telemetry_enabled;
    }
    collect_crash_reports(*diagnostics_, dump_folders_, telemetry);
  } catch (...) {
    // Nothing the handler does may stop the failure from taking its course.
  }
}

// --- process-wide installation ---------------------------------------------------------------

namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::shared_ptr<CrashHandler> g_handler;
std::terminate_handler g_previous_terminate = nullptr;
std::array<struct sigaction, kFatalSignals.size()> g_previous_actions{};
// The log's folder and path for the signal handler, fixed before any handler is installed.
std::array<char, 4096> g_log_folder{};
std::array<char, 4096> g_log_path{};
// Set once the terminate handler has reported, so that the abort it ends in adds no second line.
std::atomic<bool> g_reported{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Kept per thread: if reporting itself ends in std::terminate, the second entry skips it and goes
// straight to the previous handler.
thread_local bool t_in_terminate = false;

void on_terminate() {
  if (!t_in_terminate) {
    t_in_terminate = true;
    if (g_handler) {
      g_handler->report();
      // Set after the report, so a fatal signal raised during it still writes the short line.
      g_reported.store(true);
    }
  }
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

extern "C" void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  // The exchange lets only the first signal write; an empty path means that the log's path did not
  // fit its buffer.
  if (!g_reported.exchange(true) && g_log_path[0] != '\0') {
    ::mkdir(g_log_folder.data(), 0755);
    const int fd = ::open(g_log_path.data(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      static constexpr char kLine[] = "crash\n";
      [[maybe_unused]] const ssize_t written = ::write(fd, kLine, sizeof kLine - 1);
      ::close(fd);
    }
  }
  // Without the previous action back in place, the raise below would enter this handler again.
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal_number) ::sigaction(signal_number, &g_previous_actions[i], nullptr);
  }
  errno = saved_errno;
  ::raise(signal_number);
}

}  // namespace

void install_crash_handler(std::shared_ptr<CrashHandler> handler) {
  static bool installed = false;
  const auto keep = [](std::array<char, 4096>& slot, const std::string& text) {
    slot.fill('\0');
    // Strictly smaller leaves room for the closing zero, so at most 4095 bytes fit; a longer path
    // leaves the slot empty.
    if (text.size() < slot.size()) std::memcpy(slot.data(), text.data(), text.size());
  };
  keep(g_log_folder, handler->log_path().parent_path().string());
  keep(g_log_path, handler->log_path().string());
  g_handler = std::move(handler);
  // Installing twice would save `on_terminate` as its own predecessor, and it would then call
  // itself.
  if (installed) return;
  installed = true;
  g_previous_terminate = std::set_terminate(&on_terminate);
  struct sigaction action {};
  action.sa_handler = &on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER leaves the signal unblocked in its handler, so the raise takes effect there and not
  // only after the return.
  action.sa_flags = SA_NODEFER;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
}

}  // namespace norvi::app
