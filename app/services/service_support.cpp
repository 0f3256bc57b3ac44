/*
 * Gives the services their shared tools: a millisecond clock, a lock that knows its holder, and
 * whole-file reading and writing.
 */
#include "app/services/service_support.hpp"

#include <system_error>

#include "core/base/utf8.hpp"
#include "platform/files.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

UnixMillisClock system_unix_millis() {
  return [] {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // A system clock set before 1970 reads as 0, so callers never get a negative time.
    return ms < 0 ? std::int64_t{0} : static_cast<std::int64_t>(ms);
  };
}

FileLock::Guard FileLock::lock() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  return Guard(this);
}

FileLock::Guard FileLock::lock_for_crash(std::chrono::milliseconds wait) {
  // Asked first because a thread that already holds the mutex must not try to lock it again. The
  // guard returned here, as after a time-out, holds no lock.
  if (owner_.load() == std::this_thread::get_id()) return Guard(nullptr);
  if (!mutex_.try_lock_for(wait)) return Guard(nullptr);
  owner_.store(std::this_thread::get_id());
  return Guard(this);
}

void FileLock::unlock() {
  // Cleared while the mutex is still held; afterwards it could wipe out the next holder's id.
  owner_.store(std::thread::id());
  mutex_.unlock();
}

std::optional<std::string> read_utf8_file(const fs::path& path, model::DataFileKind kind) {
  Result<std::string> bytes = platform::read_text_file(path, model::read_budget(kind));
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(bytes).value();
}

Status write_file_creating_folder(const fs::path& path, std::string_view bytes) {
  // A bare name such as "norvi-recents.json" has no folder to create and is written in the current
  // one.
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return make_error(platform::system_error_text(ec.value()));
  }
  // The data folder the file is kept in is its root: a fresh temporary name of its own, and a link
  // at the file is replaced, never written through.
  return platform::write_file_inside(path.has_parent_path() ? path.parent_path() : fs::path("."), path, bytes);
}

}  // namespace norvi::app
