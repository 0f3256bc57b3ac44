#pragma once

// The native open-file dialog as a command, and reading the bytes of a file the user chose in
// it. Bytes are read only from a path an open-file dialog answered in this run: a page cannot
// make the native side read any other file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/ai_command_args.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// The refusal of read_file_bytes for a path no open-file dialog answered.
inline constexpr const char* kFileNotChosen = "only a file chosen in the open-file dialog can be read";

// Shows the open-file dialog for one existing file with the filters in order (every file
// without them) and answers the chosen path, or null when cancelled. Never fails once the
// arguments are read. The answer comes when the dialog closes.
void choose_open_file_command(Invoke&& invoke, const CommandContext& context);

// The whole file at `path`, when an open-file dialog answered that path in this run; else
// kFileNotChosen. A read failure answers the system's description.
Result<std::vector<std::uint8_t>> read_file_bytes(const CommandContext& context, const std::string& path);
constexpr CommandHandler read_file_bytes_command = &command<read_file_bytes, kNone, Arg<"path", std::string>>;

}  // namespace norvi::ipc
