#pragma once

// How a conversation file (or the conversation index) replaces the one on disk: written to a
// temporary file of its own beside it (platform::write_temp_file_inside: a fresh name made
// exclusively, never through a link, in a folder that resolves inside the project folder) and
// renamed over the target, the renames refused too when the folder leads outside. When
// that rename fails while the target exists, the target is first moved aside to
// "<stem>.json.backup", the temporary file renamed into place and the backup removed; when the
// second rename fails too, the backup is moved back. An attempt that fails because another
// process holds the file is tried again, up to 8 attempts, pausing 25 ms and doubling before
// each retry.
//
// Failures read "<path>: <system text> (os error <n>)". A file is held by another process when
// the system says so (a sharing or lock violation: os errors 32 and 33, or a text saying it is
// being used by another process), or, on this platform, when the file is busy (EBUSY, ETXTBSY)
// or another process holds a lock on it (a lock test on the file before it is replaced or moved
// aside answers EWOULDBLOCK).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/result.hpp"

namespace norvi::ai {

// One failure of a file step: the text shown, and the system's error number (0 when none).
struct FileStepError {
  std::string text;
  int error_number = 0;
};

inline const std::string& error_text(const FileStepError& error) { return error.text; }

// The file steps of the write protocol, for files under the project folder `root`.
// `real_file_steps()` works on the disk; a test replaces a step to make it fail or to watch the
// pauses between attempts.
struct ConversationFileSteps {
  // Writes every byte to a temporary file of its own beside `target`, flushed to the disk, and
  // answers its path.
  std::function<Result<std::filesystem::path, FileStepError>(
      const std::filesystem::path& root, const std::filesystem::path& target, std::string_view bytes)>
      write_temp;
  // Renames `from` to `to`, replacing `to`; refuses with the busy error when another process
  // holds either file, and with platform::folder_leads_outside() when a folder leads outside.
  std::function<std::error_code(const std::filesystem::path& root, const std::filesystem::path& from,
                                const std::filesystem::path& to)>
      rename;
  // Pauses the calling thread before a retry.
  std::function<void(std::chrono::milliseconds pause)> sleep;
};

const ConversationFileSteps& real_file_steps();

inline constexpr int kConversationWriteAttempts = 8;

// "<path>: <system text> (os error <n>)"; "<path>: the folder leads outside the project folder"
// for platform::folder_leads_outside().
std::string io_failure_text(const std::filesystem::path& path, const std::error_code& error);

// Whether a failed attempt is worth another: the file is held by another process.
bool held_by_another_process(const FileStepError& failure);

// The error of the lock test: EWOULDBLOCK when another process holds a lock on the file, no
// error when the file is free or does not exist.
std::error_code file_lock_held_elsewhere(const std::filesystem::path& path);

// The write protocol above.
Result<void, FileStepError> write_conversation_file(const std::filesystem::path& root,
                                                    const std::filesystem::path& target, std::string_view bytes,
                                                    const ConversationFileSteps& steps = real_file_steps());

}  // namespace norvi::ai
