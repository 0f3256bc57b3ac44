#pragma once

// A start never repeats a crash while reopening a project's tabs: the marker "reopening-tabs" in
// the local data folder is written before the tabs are reopened and removed once they have been
// open for a while. A run that finds it left by the run before (which crashed or was killed with
// its tabs half reopened) reopens no tabs the first time it is asked, removes it, and says so.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "ipc/app_services.hpp"

namespace norvi::app {

inline constexpr const char* kTabReopeningMarker = "reopening-tabs";

// The notice shown when the tabs were not reopened is ipc::kTabsNotReopenedNotice.
using ipc::kTabsNotReopenedNotice;

class TabReopening final : public ipc::TabReopeningGate {
 public:
  // Notes whether the run before left the marker in the folder.
  explicit TabReopening(std::filesystem::path data_folder);
  // A run that ends normally with a reopening unfinished leaves no marker.
  ~TabReopening() override;

  // Whether the tabs may be reopened now. After a run that left the marker: false, once, and the
  // marker is removed. Otherwise the marker is written (a failure to write it is the answer's
  // message) and the answer is true; finish(window) is owed for the window.
  Result<bool> begin(std::string_view window) override;

  // The window's reopening is done: the marker goes once no window's is left.
  void finish(std::string_view window) override;

  bool crashed_last_time() const;

 private:
  const std::filesystem::path folder_;
  mutable std::mutex lock_;
  bool crashed_last_time_ = false;
  // The windows whose reopening is not finished.
  std::set<std::string, std::less<>> open_;
};

}  // namespace norvi::app
