#pragma once

// The one error type of the history store, and the result types that carry it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/base/result.hpp"

namespace norvi::history {

enum class HistoryErrorKind : std::uint8_t { read, write, malformed };

// A failure of the history store: its kind and a message. What the user sees is
// `display_text()`: "cannot read project history: ", "cannot write project history: " or
// "project history is malformed: " followed by the message.
class HistoryError {
 public:
  static HistoryError Read(std::string message) { return {HistoryErrorKind::read, std::move(message)}; }
  static HistoryError Write(std::string message) { return {HistoryErrorKind::write, std::move(message)}; }
  static HistoryError Malformed(std::string message) {
    return {HistoryErrorKind::malformed, std::move(message)};
  }

  HistoryErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  std::string display_text() const;
  // The display text as the general error value of the command layer.
  Error to_error() const { return make_error(display_text()); }

  friend bool operator==(const HistoryError&, const HistoryError&) = default;

 private:
  HistoryError(HistoryErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  HistoryErrorKind kind_;
  std::string message_;
};

inline std::string error_text(const HistoryError& error) { return error.display_text(); }

// A value or a HistoryError.
template <typename T>
using HistoryResult = Result<T, HistoryError>;

using HistoryStatus = HistoryResult<void>;

// Where the history layer reports damage it stepped over (a torn file skipped, a broken index
// replaced) so that the application can log it. The sink is process-wide; without one, notices
// are dropped. Never fails.
using HistoryNoticeSink = std::function<void(const std::string& notice)>;
void set_history_notice_sink(HistoryNoticeSink sink);
void report_history_notice(const std::string& notice);

}  // namespace norvi::history
