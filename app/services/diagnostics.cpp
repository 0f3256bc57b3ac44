/*
 * Keeps the diagnostic log and the installation's identifier under one base folder.
 * `open_diagnostics` picks that folder and the cloud address, then `create_diagnostics` makes the
 * folder and the object. The log methods end in `append_log_line_locked`, which rewrites the file
 * with the new line added and the oldest text cut off. The log, the autosave counter and the
 * identifier have separate locks.
 */
#include "app/services/diagnostics.hpp"

#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "platform/files.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDeviceIdFile = "device-id";
constexpr std::size_t kDeviceIdLength = 32;

// Upper-case digits are refused too; a refused text makes `device_id` create a new one.
bool is_device_id(std::string_view text) {
  if (text.size() != kDeviceIdLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string fresh_device_id() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string id;
  while (id.size() < kDeviceIdLength) {
    // A 32-bit draw gives eight hex digits, taken four bits at a time from the low end, so the 32
    // digits take four draws.
    unsigned bits = random();
    for (int i = 0; i < 8 && id.size() < kDeviceIdLength; ++i, bits >>= 4) id.push_back(kHex[bits & 0xF]);
  }
  return id;
}

}  // namespace

std::string cloud_base_url_from_environment() {
  const char* configured = std::getenv("NORVI_CLOUD_URL");
  if (configured != nullptr && is_valid_utf8(configured)) return configured;
  return std::string(kDefaultCloudUrl);
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Keeps at most `cap` bytes from the end without starting inside a character. For the bytes 61 C3
// A9 62 and a cap of 2, the start falls on A9, a continuation byte, and moves on to 62, so one
// byte is left.
std::string_view tail_from_char_boundary(std::string_view text, std::size_t cap) {
  if (text.size() <= cap) return text;
  std::size_t start = text.size() - cap;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return text.substr(start);
}

// The other fields are built from `config_`, so it has to be declared before them. The autosave
// time starts at now, so the first summary line waits a full interval.
AppDiagnostics::AppDiagnostics(DiagnosticsConfig config)
    : config_(std::move(config)),
      log_path_(config_.base_folder / "logs" / "norvi.log"),
      queue_path_(config_.base_folder / "telemetry-queue.json"),
      cloud_base_url_(without_trailing_slashes(config_.cloud_base_url)),
      last_autosave_line_ms_(config_.clock()) {}

// --- the log ---------------------------------------------------------------------------------

Status AppDiagnostics::append_log_line(std::string_view line) {
  FileLock::Guard guard = log_lock_.lock();
  return append_log_line_locked(line);
}

Status AppDiagnostics::append_log_line_while_crashing(std::string_view line) {
  // The failing thread may hold the log lock itself, so the wait is given a limit of two seconds.
  FileLock::Guard guard = log_lock_.lock_for_crash(std::chrono::seconds(2));
  return append_log_line_locked(line);
}

// The caller takes `log_lock_` first: the file is read and rewritten whole, so two appends at once
// could lose a line.
Status AppDiagnostics::append_log_line_locked(std::string_view line) {
  std::error_code ec;
  fs::create_directories(log_path_.parent_path(), ec);
  if (ec) return make_error(platform::system_error_text(ec.value()));
  std::string text = read_utf8_file(log_path_, model::DataFileKind::log).value_or(std::string());
  text.append(line);
  text.push_back('\n');
  return platform::write_file_inside(log_path_.parent_path(), log_path_,
                                     tail_from_char_boundary(text, kLogCapBytes));
}

void AppDiagnostics::log_save_failure(std::string_view error_text) {
  (void)append_log_line("save class=" + std::string(ipc::classify_save_error(error_text)));
}

void AppDiagnostics::note_autosave_ok() {
  const std::int64_t now = config_.clock();
  std::uint32_t count = 0;
  {
    std::lock_guard lock(autosave_mutex_);
    // Stops at the maximum so that the count doesn't wrap to 0.
    if (autosave_count_ != UINT32_MAX) ++autosave_count_;
    // A clock set back gives 0 and not a negative time; saves go on being counted until it catches
    // up.
    const std::int64_t elapsed = now > last_autosave_line_ms_ ? now - last_autosave_line_ms_ : 0;
    if (elapsed < kAutosaveLineIntervalMs) return;
    count = std::exchange(autosave_count_, 0);
    last_autosave_line_ms_ = now;
  }
  (void)append_log_line("autosave_ok count=" + std::to_string(count));
}

// --- the installation's identifier -----------------------------------------------------------

std::string AppDiagnostics::device_id() {
  // Without the lock, two first calls at once could each make an identifier and return different
  // ones.
  std::lock_guard lock(device_id_mutex_);
  const fs::path file = config_.base_folder / kDeviceIdFile;
  if (std::optional<std::string> kept = read_utf8_file(file, model::DataFileKind::installation_id); kept && is_device_id(*kept)) return *kept;
  std::string id = fresh_device_id();
  (void)write_file_creating_folder(file, id);
  return id;
}

// --- construction ----------------------------------------------------------------------------

std::shared_ptr<AppDiagnostics> create_diagnostics(DiagnosticsConfig config) {
  std::error_code ec;
  fs::create_directories(config.base_folder, ec);
  return std::make_shared<AppDiagnostics>(std::move(config));
}

std::shared_ptr<AppDiagnostics> open_diagnostics(const platform::AppFolders& folders, std::string app_version) {
  DiagnosticsConfig config;
  if (!folders.local_data.empty()) {
    config.base_folder = folders.local_data;
  } else {
    std::error_code ec;
    // The error_code form reports a failure without throwing, and /tmp then takes its place.
    fs::path temp = fs::temp_directory_path(ec);
    config.base_folder = (ec ? fs::path("/tmp") : temp) / "Norvi";
  }
  config.cloud_base_url = cloud_base_url_from_environment();
  config.app_version = std::move(app_version);
  return create_diagnostics(std::move(config));
}

}  // namespace norvi::app
