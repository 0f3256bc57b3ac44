#include "ipc/commands.hpp"

#include <array>

namespace norvi::ipc {

namespace {

void app_info(Invoke&& invoke, const CommandContext& context) {
  const AppInfo info = context.services.identity->app_identity();
  invoke.responder.resolve(R"({"name":)" + quote_json(info.name) + R"(,"version":)" + quote_json(info.version) +
                           "}");
}

constexpr std::array kCommands{
    Command{"app_info", CommandKind::synchronous, &app_info},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace norvi::ipc
