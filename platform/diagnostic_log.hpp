#pragma once

// The part of the application's diagnostics service that the lower layers write to: the
// diagnostic log and the counters of saves. The application's Diagnostics implements it.

#include <string_view>

#include "core/base/result.hpp"

namespace norvi::platform {

class DiagnosticLog {
 public:
  virtual ~DiagnosticLog() = default;

  // Appends the line and a newline to the diagnostic log, keeping the log to its size cap.
  virtual Status append_log_line(std::string_view line) = 0;
  // Classifies a save's error text and logs "save class=<class>"; never fails.
  virtual void log_save_failure(std::string_view error_text) = 0;
  // Counts one successful save and logs "autosave_ok count=<n>" at most every five minutes;
  // never fails.
  virtual void note_autosave_ok() = 0;
};

}  // namespace norvi::platform
