/*
 * Words history errors for the user and hands notices to one sink, its replacement and calls
 * serialised by a mutex.
 */
#include "history/files/history_error.hpp"

#include <mutex>

namespace norvi::history {

std::string HistoryError::display_text() const {
  switch (kind_) {
    case HistoryErrorKind::read:
      return "cannot read project history: " + message_;
    case HistoryErrorKind::write:
      return "cannot write project history: " + message_;
    case HistoryErrorKind::malformed:
      break;
  }
  return "project history is malformed: " + message_;
}

namespace {

// Built on first use, so it is ready even during another file's static initialisation.
std::mutex& notice_mutex() {
  static std::mutex mutex;
  return mutex;
}

HistoryNoticeSink& notice_sink() {
  static HistoryNoticeSink sink;
  return sink;
}

}  // namespace

void set_history_notice_sink(HistoryNoticeSink sink) {
  const std::lock_guard lock(notice_mutex());
  notice_sink() = std::move(sink);
}

// The sink runs with the non-recursive mutex held, so it must not report a notice or set a sink
// itself.
void report_history_notice(const std::string& notice) {
  const std::lock_guard lock(notice_mutex());
  if (notice_sink()) notice_sink()(notice);
}

}  // namespace norvi::history
