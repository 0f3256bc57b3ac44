#pragma once

// The two commands that write the user interface's lines: one to the diagnostic log, one (a
// failed update install) to standard error.

#include <string>

#include "core/base/result.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// Appends the line unchanged (no time stamp, no prefix) to the diagnostic log.
Status append_diagnostic_log(const CommandContext& context, std::string line);
// Writes "norvi: update install failed: <message trimmed>" and a line break to standard error.
Status log_update_install_failure(const CommandContext& context, std::string message);

constexpr CommandHandler append_diagnostic_log_command =
    &command<append_diagnostic_log, kNone, Arg<"line", std::string>>;
constexpr CommandHandler log_update_install_failure_command =
    &command<log_update_install_failure, kNone, Arg<"message", std::string>>;

}  // namespace norvi::ipc
