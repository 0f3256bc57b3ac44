#include "ipc/command_conventions.hpp"

#include <string>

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

}  // namespace norvi::ipc
