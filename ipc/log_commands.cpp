/*
 * Passes one line to the diagnostics service and prints another to standard error, the second
 * needing no service.
 */
#include "ipc/log_commands.hpp"

#include <cstdio>

#include "core/model/text_rules.hpp"
#include "ipc/app_services.hpp"

namespace norvi::ipc {

Status append_diagnostic_log(const CommandContext& context, std::string line) {
  auto diagnostics = require_service(context, context.services.diagnostics, "diagnostics");
  // Without a diagnostics service the caller gets the error and nothing is written.
  if (!diagnostics) return diagnostics.error();
  return (*diagnostics)->append_log_line(line);
}

Status log_update_install_failure(const CommandContext&, std::string message) {
  const std::string line = "norvi: update install failed: " + std::string(model::trim_white_space(message)) + "\n";
  std::fputs(line.c_str(), stderr);
  // Pushes the line out at once, even where the stream is buffered.
  std::fflush(stderr);
  return {};
}

}  // namespace norvi::ipc
