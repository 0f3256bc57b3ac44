#include "ipc/command_conventions.hpp"

#include <string>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "platform/files.hpp"

namespace norvi::ipc {

void emit_to_other_windows(const CommandContext& context, std::string_view event,
                           std::optional<std::string_view> except) {
  const std::string name(event);
  try {
    if (except) {
      context.events.emit_all_except(std::string(*except), name, "null");
    } else {
      context.events.emit_all(name, "null");
    }
  } catch (...) {
    // Telling the other windows never changes the command's answer.
  }
}

Status check_target_path(std::string_view text, std::string_view what) {
  const std::optional<std::string_view> reason = platform::unusable_path_reason(text);
  if (!reason) return {};
  return make_error(fmt::format("the {} \"{}\" {}", what, base::replace_all(std::string(text), std::string_view("\0", 1), "\\0"),
                                *reason));
}

}  // namespace norvi::ipc
