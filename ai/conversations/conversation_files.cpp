#include "ai/conversations/conversation_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::error_code rename_unless_held(const fs::path& from, const fs::path& to) {
  if (std::error_code held = file_lock_held_elsewhere(from)) return held;
  if (std::error_code held = file_lock_held_elsewhere(to)) return held;
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

// The path with its last extension replaced ("index.json" -> "index.tmp-abcdef").
fs::path with_extension(const fs::path& path, std::string_view extension) {
  fs::path out = path;
  out.replace_extension(fs::path(std::string(extension)));
  return out;
}

Result<void, FileStepError> failure(const fs::path& path, const std::error_code& error) {
  return FileStepError{io_failure_text(path, error), error.value()};
}

Result<void, FileStepError> one_attempt(const fs::path& target, std::string_view bytes,
                                        const ConversationFileSteps& steps) {
  const fs::path temp = with_extension(target, "tmp-" + model::new_record_id().substr(0, 6));
  if (std::error_code error = steps.write_file(temp, bytes)) return failure(temp, error);
  const std::error_code first = steps.rename(temp, target);
  if (!first) return {};
  std::error_code unreadable;
  const fs::file_status status = fs::symlink_status(target, unreadable);
  if (unreadable || !fs::exists(status)) return failure(temp, first);
  const fs::path backup = with_extension(target, "json.backup");
  if (std::error_code error = steps.rename(target, backup)) return failure(target, error);
  if (std::error_code error = steps.rename(temp, target)) {
    (void)steps.rename(backup, target);
    return failure(temp, error);
  }
  std::error_code ignored;
  fs::remove(backup, ignored);
  return {};
}

}  // namespace

std::error_code write_file_flushed(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code error = last_error();
      ::close(fd);
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return last_error();
  return {};
}

const ConversationFileSteps& real_file_steps() {
  static const ConversationFileSteps steps{
      write_file_flushed,
      rename_unless_held,
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
  };
  return steps;
}

std::string io_failure_text(const fs::path& path, const std::error_code& error) {
  return fmt::format("{}: {} (os error {})", path.string(), platform::system_error_text(error.value()),
                     error.value());
}

bool held_by_another_process(const FileStepError& failure) {
  const std::string_view text = failure.text;
  if (text.find("os error 32") != std::string_view::npos || text.find("os error 33") != std::string_view::npos ||
      text.find("being used by another process") != std::string_view::npos) {
    return true;
  }
  return failure.error_number == EBUSY || failure.error_number == ETXTBSY || failure.error_number == EWOULDBLOCK;
}

std::error_code file_lock_held_elsewhere(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};  // gone, a link or unreadable: the rename itself decides
  std::error_code held;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) held = std::error_code(EWOULDBLOCK, std::generic_category());
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return held;
}

Result<void, FileStepError> write_conversation_file(const fs::path& target, std::string_view bytes,
                                                    const ConversationFileSteps& steps) {
  for (int attempt = 0;; ++attempt) {
    Result<void, FileStepError> outcome = one_attempt(target, bytes, steps);
    if (outcome || attempt + 1 >= kConversationWriteAttempts || !held_by_another_process(outcome.error())) {
      return outcome;
    }
    steps.sleep(std::chrono::milliseconds(25 << attempt));
  }
}

}  // namespace norvi::ai
