#pragma once

// Large answers handed to their window by token instead of through the bridge's text: the host
// keeps the answer's UTF-8 bytes under a fresh random token, sends the page only the token, and
// the page reads the bytes once from the app scheme. A token is good for the window it was
// made for, for one reading, until it expires; nothing else is ever served under it.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::ipc {

// Answers of this many bytes and more go by token. Below it the bridge's own path costs less
// than the extra request (a few milliseconds for a few hundred kilobytes).
inline constexpr std::size_t kHandedAnswerBytes = 256 * 1024;

// How long a handed answer waits for its reading.
inline constexpr std::chrono::seconds kHandedAnswerLife{60};

class HandedAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  using Bytes = std::shared_ptr<const std::string>;

  // Keeps the bytes for the window and answers the token that reads them.
  std::string hold(std::string window, std::string bytes, Clock::time_point now = Clock::now());

  // Whether the token is one held for this window and not yet expired.
  bool held_for(std::string_view window, std::string_view token, Clock::time_point now = Clock::now()) const;

  // The bytes held under the token, given up: a second reading, an expired token or another
  // window's token reads nothing.
  Bytes take(std::string_view window, std::string_view token, Clock::time_point now = Clock::now());

  // Drops what is held for a window that is gone.
  void forget_window(std::string_view window);

  std::size_t held_count() const;

 private:
  struct Held {
    std::string window;
    Bytes bytes;
    Clock::time_point expires;
  };
  void drop_expired(Clock::time_point now);

  mutable std::mutex mutex_;
  std::map<std::string, Held, std::less<>> held_;
};

}  // namespace norvi::ipc
