#pragma once

// The one error type of the history store, and the result types that carry it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/json/result.hpp"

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

// A value or a HistoryError.
template <typename T>
class [[nodiscard]] HistoryResult {
 public:
  HistoryResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  HistoryResult(HistoryError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  // A temporary result hands its value out by value, so that it can outlive the result
  // (`for (auto& x : *list())` stays valid).
  T value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T operator*() && { return std::move(*this).value(); }

  const HistoryError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, HistoryError> state_;
};

template <>
class [[nodiscard]] HistoryResult<void> {
 public:
  HistoryResult() = default;
  HistoryResult(HistoryError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const HistoryError& error() const { return *error_; }

 private:
  std::optional<HistoryError> error_;
};

using HistoryStatus = HistoryResult<void>;

// Where the history layer reports damage it stepped over (a torn file skipped, a broken index
// replaced) so that the application can log it. The sink is process-wide; without one, notices
// are dropped. Never fails.
using HistoryNoticeSink = std::function<void(const std::string& notice)>;
void set_history_notice_sink(HistoryNoticeSink sink);
void report_history_notice(const std::string& notice);

}  // namespace norvi::history
