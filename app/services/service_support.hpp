#pragma once

// Small pieces the application's services share: the clock they stamp times with, the lock that
// serialises the writers of one file, and the reading and writing of their files.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/base/result.hpp"
#include "core/base/utf8.hpp"
#include "core/model/read_budgets.hpp"

namespace norvi::app {

// The current time in Unix milliseconds (0 before the epoch). Tests pass their own.
using UnixMillisClock = std::function<std::int64_t()>;
UnixMillisClock system_unix_millis();

// Serialises every read-change-write of one file within the process. The crash path may find
// the lock held by the thread that is failing (which will never release it) or by a thread that
// does not come back: it waits a bounded time and goes on without the lock.
class FileLock {
 public:
  class Guard {
   public:
    Guard(FileLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_) lock_->unlock();
    }

   private:
    FileLock* lock_;
  };

  Guard lock();
  // Takes the lock unless this thread holds it already or it stays held for the wait; the guard
  // then holds nothing.
  Guard lock_for_crash(std::chrono::milliseconds wait);

 private:
  void unlock();

  std::timed_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

using base::is_valid_utf8;

// The file's text when it can be read as its kind is (a regular file within the kind's bound) and
// is UTF-8; none otherwise (missing included).
std::optional<std::string> read_utf8_file(const std::filesystem::path& path, model::DataFileKind kind);

// Creates the file's folder with its ancestors, then replaces the file through a temporary file
// and a rename. The failure is the system's text.
Status write_file_creating_folder(const std::filesystem::path& path, std::string_view bytes);

}  // namespace norvi::app
