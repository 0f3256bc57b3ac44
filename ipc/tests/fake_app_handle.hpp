#pragma once

// A stand-in for the host in command tests: a set of windows by label that records every
// request made of them and every event sent to them. Thread-safe, as asynchronous commands
// reach it from the task pool.

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ipc/app_handle.hpp"
#include "ipc/events.hpp"

namespace norvi::ipc::testing {

struct SentEvent {
  std::string window;  // the receiving window's label
  std::string name;
  std::string payload;
  bool operator==(const SentEvent&) const = default;
};

class FakeAppHandle : public AppHandle, public EventEmitter {
 public:
  // Three windows unless told otherwise.
  FakeAppHandle() : FakeAppHandle({"main", "project-abcdefghij", "board-b1"}) {}
  explicit FakeAppHandle(std::vector<std::string> labels) {
    for (auto& label : labels) windows_[label] = Window{label};
  }

  // --- what the tests set up ---

  void add_window(const std::string& label, std::string title = {}) {
    std::lock_guard lock(mutex_);
    windows_[label] = Window{title.empty() ? label : std::move(title)};
  }
  void remove_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
  }
  // Every request on the label fails with the text.
  void fail_requests_on(const std::string& label, std::string text) {
    std::lock_guard lock(mutex_);
    failing_[label] = std::move(text);
  }
  // Window creation fails with the text.
  void fail_creation(std::string text) {
    std::lock_guard lock(mutex_);
    creation_failure_ = std::move(text);
  }
  // Runs, outside the fake's lock, whenever windows are asked to save their drafts.
  void on_draft_flush(std::function<void(const std::vector<std::string>&)> hook) {
    std::lock_guard lock(mutex_);
    draft_flush_hook_ = std::move(hook);
  }
  void set_resource_folder(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    resource_folder_ = std::move(folder);
  }

  // --- what the tests read ---

  std::vector<SentEvent> events() const { return locked(events_); }
  std::vector<SentEvent> events_named(const std::string& name) const {
    std::vector<SentEvent> out;
    for (auto& e : events())
      if (e.name == name) out.push_back(e);
    return out;
  }
  std::vector<std::string> shown() const { return locked(shown_); }
  std::vector<std::string> focused() const { return locked(focused_); }
  std::vector<std::string> unminimized() const { return locked(unminimized_); }
  std::vector<std::string> minimized() const { return locked(minimized_); }
  std::vector<std::string> closed() const { return locked(closed_); }
  std::vector<std::string> destroyed() const { return locked(destroyed_); }
  std::vector<WindowDescription> created() const { return locked(created_); }
  std::vector<std::pair<std::string, std::optional<std::uint32_t>>> progress() const { return locked(progress_); }
  std::optional<int> exit_status() const { return locked(exit_status_); }
  // The windows asked to save their drafts, one list per request.
  std::vector<std::vector<std::string>> draft_flushes() const { return locked(draft_flushes_); }
  std::optional<std::string> title_of(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second.title;
  }
  void clear_records() {
    std::lock_guard lock(mutex_);
    events_.clear();
    shown_.clear();
    focused_.clear();
    unminimized_.clear();
    minimized_.clear();
    closed_.clear();
    destroyed_.clear();
    created_.clear();
    progress_.clear();
    draft_flushes_.clear();
  }

  // --- AppHandle ---

  std::vector<std::string> window_labels() const override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (auto& [label, window] : windows_) labels.push_back(label);
    return labels;
  }
  bool window_exists(const std::string& label) const override {
    std::lock_guard lock(mutex_);
    return windows_.count(label) != 0;
  }
  std::optional<std::string> window_title(const std::string& label) const override { return title_of(label); }

  Status show_window(const std::string& label) override { return request(label, shown_); }
  Status focus_window(const std::string& label) override { return request(label, focused_); }
  Status unminimize_window(const std::string& label) override { return request(label, unminimized_); }
  Status minimize_window(const std::string& label) override { return request(label, minimized_); }
  Status set_window_title(const std::string& label, const std::string& title) override {
    std::lock_guard lock(mutex_);
    if (auto failed = check(label)) return *failed;
    windows_[label].title = title;
    return {};
  }
  Status close_window(const std::string& label) override { return remove(label, closed_); }
  void flush_drafts_and_wait(const std::vector<std::string>& labels) override {
    std::function<void(const std::vector<std::string>&)> hook;
    {
      std::lock_guard lock(mutex_);
      draft_flushes_.push_back(labels);
      hook = draft_flush_hook_;
    }
    if (hook) hook(labels);
  }
  Status destroy_window(const std::string& label) override { return remove(label, destroyed_); }
  Status set_window_progress(const std::string& label, std::optional<std::uint32_t> percent) override {
    std::lock_guard lock(mutex_);
    if (auto failed = check(label)) return *failed;
    progress_.emplace_back(label, percent);
    return {};
  }
  Status create_window(const WindowDescription& window) override {
    std::lock_guard lock(mutex_);
    if (creation_failure_) return make_error(*creation_failure_);
    if (windows_.count(window.label)) return make_error("a window labelled " + window.label + " already exists");
    created_.push_back(window);
    windows_[window.label] = Window{window.title};
    return {};
  }
  std::optional<std::string> resource_folder() const override { return locked(resource_folder_); }
  void exit(int status) override {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
  }

  // --- EventEmitter: delivered to the open windows only ---

  void emit_to(const std::string& label, const std::string& name, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    if (windows_.count(label)) events_.push_back({label, name, payload});
  }
  void emit_all(const std::string& name, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    for (auto& [label, window] : windows_) events_.push_back({label, name, payload});
  }
  void emit_all_except(const std::string& except, const std::string& name, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    for (auto& [label, window] : windows_)
      if (label != except) events_.push_back({label, name, payload});
  }

 private:
  struct Window {
    std::string title;
  };

  template <class T>
  T locked(const T& value) const {
    std::lock_guard lock(mutex_);
    return value;
  }
  std::optional<Status> check(const std::string& label) const {
    auto failing = failing_.find(label);
    if (failing != failing_.end()) return Status(make_error(failing->second));
    if (!windows_.count(label)) return Status(make_error("window " + label + " not found"));
    return std::nullopt;
  }
  Status remove(const std::string& label, std::vector<std::string>& record) {
    std::lock_guard lock(mutex_);
    if (auto failed = check(label)) return *failed;
    record.push_back(label);
    windows_.erase(label);
    return {};
  }
  Status request(const std::string& label, std::vector<std::string>& record) {
    std::lock_guard lock(mutex_);
    if (auto failed = check(label)) return *failed;
    record.push_back(label);
    return {};
  }

  mutable std::mutex mutex_;
  std::map<std::string, Window> windows_;
  std::map<std::string, std::string> failing_;
  std::optional<std::string> creation_failure_;
  std::optional<std::string> resource_folder_;
  std::vector<SentEvent> events_;
  std::vector<std::string> shown_, focused_, unminimized_, minimized_, closed_, destroyed_;
  std::vector<WindowDescription> created_;
  std::vector<std::pair<std::string, std::optional<std::uint32_t>>> progress_;
  std::optional<int> exit_status_;
  std::vector<std::vector<std::string>> draft_flushes_;
  std::function<void(const std::vector<std::string>&)> draft_flush_hook_;
};

}  // namespace norvi::ipc::testing
