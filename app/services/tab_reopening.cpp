/*
 * Keeps a marker file on disk while any window is reopening its tabs, so that a crash in that time
 * leaves a trace for the next run. begin() adds a window to the unfinished set and finish() takes
 * it out; the set turning non-empty or empty decides when the file is written or removed. One
 * mutex covers the set and the crash flag.
 */
#include "app/services/tab_reopening.hpp"

#include <system_error>
#include <utility>

#include "platform/files.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

TabReopening::TabReopening(fs::path data_folder) : folder_(std::move(data_folder)) {
  std::error_code ec;
  crashed_last_time_ = fs::exists(folder_ / kTabReopeningMarker, ec);
}

TabReopening::~TabReopening() {
  std::lock_guard held(lock_);
  // With nothing unfinished this run owns no marker, so one still unread from the run before is
  // left in place.
  if (open_.empty()) return;
  std::error_code ec;
  fs::remove(folder_ / kTabReopeningMarker, ec);
}

Result<bool> TabReopening::begin(std::string_view window) {
  std::lock_guard held(lock_);
  std::error_code ec;
  if (crashed_last_time_) {
    crashed_last_time_ = false;
    fs::remove(folder_ / kTabReopeningMarker, ec);
    return false;
  }
  if (open_.empty()) {
    if (Status written = platform::write_file_inside(folder_, folder_ / kTabReopeningMarker, "reopening\n");
        !written) {
      return written.error();
    }
  }
  open_.emplace(window);
  return true;
}

void TabReopening::finish(std::string_view window) {
  std::lock_guard held(lock_);
  auto found = open_.find(window);
  if (found == open_.end()) return;
  open_.erase(found);
  if (!open_.empty()) return;
  std::error_code ec;
  fs::remove(folder_ / kTabReopeningMarker, ec);
}

bool TabReopening::crashed_last_time() const {
  std::lock_guard held(lock_);
  return crashed_last_time_;
}

}  // namespace norvi::app
