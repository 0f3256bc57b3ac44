#pragma once

// The diagnostics service: the diagnostic log "logs/norvi.log", the usage telemetry queue
// "telemetry-queue.json" and its upload, and issue reports, all in the application's base
// folder and sent to the cloud service.

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/services/service_support.hpp"
#include "core/json/value.hpp"
#include "ipc/app_services.hpp"
#include "platform/folders.hpp"
#include "platform/http/http_client.hpp"

namespace norvi::app {

inline constexpr std::size_t kLogCapBytes = 5u * 1024u * 1024u;
inline constexpr std::int64_t kAutosaveLineIntervalMs = 300'000;
inline constexpr std::int64_t kTelemetryIntervalMs = 21'600'000;
// Plain HTTP to the loopback address: the cloud service of a development set-up.
inline constexpr std::string_view kDefaultCloudUrl = "http://127.0.0.1:8788";

struct DiagnosticsConfig {
  std::filesystem::path base_folder;
  // The cloud service's address as configured; its trailing slashes are removed.
  std::string cloud_base_url = std::string(kDefaultCloudUrl);
  std::string app_version;
  std::string os = "linux";
  UnixMillisClock clock = system_unix_millis();
  // The exit of the application waits for a telemetry upload: it is kept short. No stall limit:
  // the total one bounds these small uploads.
  platform::HttpLimits telemetry_timeouts{.connect = std::chrono::milliseconds(3000),
                                          .stall = std::chrono::milliseconds(0),
                                          .total = std::chrono::milliseconds(5000)};
  platform::HttpLimits issue_timeouts{.connect = std::chrono::milliseconds(5000),
                                      .stall = std::chrono::milliseconds(0),
                                      .total = std::chrono::milliseconds(30000)};
};

// `NORVI_CLOUD_URL` when it is set and UTF-8 (even empty), else the default address.
std::string cloud_base_url_from_environment();
// The text without its trailing "/" characters.
std::string without_trailing_slashes(std::string text);
// The text from the first character boundary at or after (size - cap): at most `cap` bytes.
std::string_view tail_from_char_boundary(std::string_view text, std::size_t cap);
// Whether a property of that key is kept out of telemetry: the key, ASCII lower-cased,
// contains "body", "title", "text", "prompt", "completion", "api_key", "path" or "email".
bool sensitive_property_key(std::string_view key);

class AppDiagnostics final : public ipc::Diagnostics {
 public:
  explicit AppDiagnostics(DiagnosticsConfig config);

  // --- the log ---
  Status append_log_line(std::string_view line) override;
  void log_save_failure(std::string_view error_text) override;
  void note_autosave_ok() override;

  // --- telemetry and reports ---
  Status enqueue_telemetry_event(std::string_view name, const json::Object& props) override;
  void discard_telemetry_queue() override;
  Status send_telemetry_batch(ipc::PreferencesStore& preferences) override;
  Status submit_issue_report(const records::IssueReportInput& report) override;
  std::string cloud_base_url() const override { return cloud_base_url_; }

  // The queued events, oldest first; a missing, unreadable or malformed queue is empty.
  json::Array read_telemetry_queue();
  // The installation's identifier, made and kept in "device-id" on first use.
  std::string device_id();

  // The log and the queue as a failing thread reaches them: without waiting long for a lock.
  Status append_log_line_while_crashing(std::string_view line);
  Status enqueue_telemetry_event_while_crashing(std::string_view name, const json::Object& props);

  const std::filesystem::path& base_folder() const { return config_.base_folder; }
  const std::filesystem::path& log_path() const { return log_path_; }
  const std::filesystem::path& telemetry_queue_path() const { return queue_path_; }

 private:
  Status append_log_line_locked(std::string_view line);
  Status enqueue_locked(std::string_view name, const json::Object& props);
  json::Array read_queue_locked() const;
  // Removes the sent events from the front of the queue (all of it when nothing came since).
  void drop_sent_events(const json::Array& sent);
  // Posts the body; a failure is "<what> HTTP <status>" or the client's text, or, when it is
  // `shown_as` (what failed, in the author's words), the author's words for it
  // (core/base/network_words.hpp) with the technical text in the log.
  Status post(std::string_view endpoint, const std::string& body, const platform::HttpLimits& timeouts,
              std::string_view what, std::optional<std::string_view> shown_as = std::nullopt);

  const DiagnosticsConfig config_;
  const std::filesystem::path log_path_;
  const std::filesystem::path queue_path_;
  const std::string cloud_base_url_;

  FileLock log_lock_;
  FileLock queue_lock_;
  // One upload at a time, so that a batch is never sent twice.
  std::mutex upload_mutex_;
  std::mutex device_id_mutex_;

  std::mutex autosave_mutex_;
  std::uint32_t autosave_count_ = 0;
  std::int64_t last_autosave_line_ms_ = 0;
};

// Creates the base folder (a failure is ignored) and the service for it.
std::shared_ptr<AppDiagnostics> create_diagnostics(DiagnosticsConfig config);
// The service of the current user: the local data folder, or "Norvi" in the temporary folder
// when that is unknown; the cloud address from the environment.
std::shared_ptr<AppDiagnostics> open_diagnostics(const platform::AppFolders& folders, std::string app_version);

}  // namespace norvi::app
