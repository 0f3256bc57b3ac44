#include "ipc/command_wrappers.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

namespace norvi::ipc {

std::string state_not_managed(std::string_view field, std::string_view command) {
  return fmt::format("state not managed for field `{}` on command `{}`. The host must provide it before using this command",
                     field, command);
}

std::optional<std::string> injected_failure(unsigned injected, const CommandContext& context) {
  if ((injected & kApp) != 0 && context.app == nullptr) return state_not_managed("app", context.command);
  if ((injected & kWindow) != 0 && context.window_label.empty()) return std::string(kNotAHostWindow);
  return std::nullopt;
}

ArgumentKeyProbe*& argument_key_probe() {
  thread_local ArgumentKeyProbe* probe = nullptr;
  return probe;
}

records::CardFormCache& answer_card_form_cache() {
  // NORVI_ANSWER_CARD_FORMS=off switches the cache off (every answer written afresh).
  static records::CardFormCache forms([] {
    const char* setting = std::getenv("NORVI_ANSWER_CARD_FORMS");
    return setting == nullptr || std::string_view(setting) != "off";
  }());
  return forms;
}

}  // namespace norvi::ipc
