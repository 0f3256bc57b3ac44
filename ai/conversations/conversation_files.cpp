/*
 * Puts new bytes on disk through a chain of small steps that a caller can swap out.
 * write_conversation_file loops over one_attempt, and one_attempt reaches the disk mostly through
 * the steps it is handed: a temporary file, then one to four renames. The real rename step tests
 * both paths for a lock before it asks the platform to rename. Each failure comes back as a text
 * and an error number, and held_by_another_process reads those two to decide whether the loop goes
 * round again.
 */
#include "ai/conversations/conversation_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

std::error_code rename_unless_held(const fs::path& root, const fs::path& from, const fs::path& to) {
  // Both sides need the test: the target is `to` when it is replaced, but `from` when it is moved
  // aside to the backup.
  if (std::error_code held = file_lock_held_elsewhere(from)) return held;
  if (std::error_code held = file_lock_held_elsewhere(to)) return held;
  return platform::rename_inside(root, from, to);
}

Result<fs::path, FileStepError> write_temp_inside(const fs::path& root, const fs::path& target,
                                                  std::string_view bytes) {
  Result<fs::path> temp = platform::write_temp_file_inside(root, target, bytes);
  // Only a message is at hand here, so the number is 0 and a retry can be decided by the text
  // alone.
  if (!temp) return FileStepError{target.string() + ": " + temp.message(), 0};
  return std::move(temp).value();
}

Result<void, FileStepError> failure(const fs::path& path, const std::error_code& error) {
  return FileStepError{io_failure_text(path, error), error.value()};
}

Result<void, FileStepError> one_attempt(const fs::path& root, const fs::path& target, std::string_view bytes,
                                        const ConversationFileSteps& steps) {
  Result<fs::path, FileStepError> written = steps.write_temp(root, target, bytes);
  if (!written) return written.error();
  const fs::path& temp = *written;
  const std::error_code first = steps.rename(root, temp, target);
  if (!first) return {};
  // A refusal of the folder is the answer; no backup is tried there.
  if (first == platform::folder_leads_outside()) return failure(temp, first);
  std::error_code unreadable;
  const fs::file_status status = fs::symlink_status(target, unreadable);
  // symlink_status looks at the link itself, so a dangling link still counts as a target. With no
  // target there is nothing to move aside, and the first error stands.
  if (unreadable || !fs::exists(status)) return failure(temp, first);
  fs::path backup = target;
  // "a.json" becomes "a.json.backup", since the whole ".json" extension is replaced.
  backup.replace_extension(".json.backup");
  if (std::error_code error = steps.rename(root, target, backup)) return failure(target, error);
  if (std::error_code error = steps.rename(root, temp, target)) {
    (void)steps.rename(root, backup, target);
    // The caller is told why the second rename failed; the result of moving the backup back is
    // dropped.
    return failure(temp, error);
  }
  (void)platform::remove_file_inside(root, backup);
  return {};
}

}  // namespace

const ConversationFileSteps& real_file_steps() {
  static const ConversationFileSteps steps{
      write_temp_inside,
      rename_unless_held,
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
  };
  return steps;
}

std::string io_failure_text(const fs::path& path, const std::error_code& error) {
  if (error == platform::folder_leads_outside()) return fmt::format("{}: {}", path.string(), error.message());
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
  // An exclusive request is refused by a shared lock as well as an exclusive one, and LOCK_NB
  // makes it answer at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) held = std::error_code(EWOULDBLOCK, std::generic_category());
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return held;
}

Result<void, FileStepError> write_conversation_file(const fs::path& root, const fs::path& target,
                                                    std::string_view bytes, const ConversationFileSteps& steps) {
  for (int attempt = 0;; ++attempt) {
    Result<void, FileStepError> outcome = one_attempt(root, target, bytes, steps);
    if (outcome || attempt + 1 >= kConversationWriteAttempts || !held_by_another_process(outcome.error())) {
      return outcome;
    }
    // Attempts 0 to 6 pause 25, 50, 100, 200, 400, 800 and 1600 ms, so a file held throughout
    // costs 3175 ms of pauses; the eighth failure returns without one.
    steps.sleep(std::chrono::milliseconds(25 << attempt));
  }
}

}  // namespace norvi::ai
