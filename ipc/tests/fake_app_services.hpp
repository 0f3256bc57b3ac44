#pragma once

// In-memory stand-ins for the application's preferences, recent projects and diagnostics, for
// command tests below the application layer. Thread-safe.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/app_preferences.hpp"
#include "core/records/app_recents.hpp"
#include "ipc/app_services.hpp"

namespace norvi::ipc::testing {

class MemoryPreferences : public PreferencesStore {
 public:
  MemoryPreferences() : value_(records::default_app_preferences("linux")) {}

  Result<records::AppPreferences, PreferencesError> get() const override {
    std::lock_guard lock(mutex_);
    if (read_failure_) return PreferencesError{StoreErrorKind::read, *read_failure_};
    return value_;
  }
  Result<void, PreferencesError> set(const records::AppPreferences& preferences) override {
    std::lock_guard lock(mutex_);
    if (save_failure_) return PreferencesError{StoreErrorKind::save, *save_failure_};
    value_ = preferences;
    ++saves_;
    return {};
  }
  std::string file_path() const override { return "preferences.json"; }

  records::AppPreferences value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void put(records::AppPreferences preferences) {
    std::lock_guard lock(mutex_);
    value_ = std::move(preferences);
  }
  void set_telemetry(bool on) {
    std::lock_guard lock(mutex_);
    value_.telemetry_enabled = on;
  }
  void fail_reads(std::optional<std::string> detail) {
    std::lock_guard lock(mutex_);
    read_failure_ = std::move(detail);
  }
  void fail_saves(std::optional<std::string> detail) {
    std::lock_guard lock(mutex_);
    save_failure_ = std::move(detail);
  }
  int saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
  }

 private:
  mutable std::mutex mutex_;
  records::AppPreferences value_;
  std::optional<std::string> read_failure_, save_failure_;
  int saves_ = 0;
};

class MemoryRecents : public RecentsStore {
 public:
  Result<records::RecentProjects, RecentsError> list() const override {
    std::lock_guard lock(mutex_);
    return value_;
  }
  Result<records::RecentProjects, RecentsError> record_opened(std::string_view path,
                                                              std::optional<std::string> display_name) override {
    std::lock_guard lock(mutex_);
    auto& list = value_.recent_projects;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.path == path; }),
               list.end());
    list.insert(list.begin(), records::RecentProject{std::string(path), std::move(display_name), ++clock_});
    value_.last_project_path = std::string(path);
    return value_;
  }
  Result<void, RecentsError> set_last_project(std::string_view path) override {
    std::lock_guard lock(mutex_);
    value_.last_project_path = std::string(path);
    return {};
  }

  records::RecentProjects value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  records::RecentProjects value_;
  std::int64_t clock_ = 0;
};

struct QueuedEvent {
  std::string name;
  json::Object props;
};

class MemoryDiagnostics : public Diagnostics {
 public:
  Status append_log_line(std::string_view line) override {
    std::lock_guard lock(mutex_);
    log_.emplace_back(line);
    return {};
  }
  void log_save_failure(std::string_view) override {}
  void note_autosave_ok() override {}
  Status enqueue_telemetry_event(std::string_view name, const json::Object& props) override {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::string(name), props});
    return {};
  }
  void discard_telemetry_queue() override {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }
  Status send_telemetry_batch(PreferencesStore&) override {
    std::lock_guard lock(mutex_);
    ++batches_;
    return {};
  }
  Status submit_issue_report(const records::IssueReportInput&) override { return {}; }
  std::string cloud_base_url() const override { return "http://127.0.0.1:1"; }

  std::vector<QueuedEvent> queue() const {
    std::lock_guard lock(mutex_);
    return queue_;
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<QueuedEvent> queue_;
  int batches_ = 0;
};

}  // namespace norvi::ipc::testing
