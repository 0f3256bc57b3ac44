#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace norvi {

// The one failure value every operation answers: a human-readable message, shown to the
// user unchanged.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

// The text of a failure. Layers with a failure type of their own (kind, path, reason) give an
// `error_text` overload beside it, found by argument-dependent lookup.
inline const std::string& error_text(const Error& error) { return error.message; }

// A value or a failure E (std::expected is not available with the project's compiler).
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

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

  const E& error() const { return std::get<1>(state_); }
  std::string message() const { return error_text(error()); }

  // The same outcome with the failure as its text.
  Result<T> to_result() && {
    if (ok()) return std::move(*this).value();
    return make_error(message());
  }

 private:
  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }
  std::string message() const { return error_text(*error_); }

  Result<void> to_result() && {
    if (ok()) return {};
    return make_error(message());
  }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace norvi
