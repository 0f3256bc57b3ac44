#include "ipc/commands.hpp"

#include <array>

namespace norvi::ipc {

namespace {

void app_info(Invoke&& invoke, const CommandContext& context) {
  invoke.responder.resolve(records::write_app_info_compact(context.services.identity->app_identity()));
}

constexpr std::array kCommands{
    Command{"app_info", CommandKind::synchronous, &app_info},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace norvi::ipc
