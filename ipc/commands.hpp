#pragma once

#include <span>

#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// Every command the program registers, each name once, with its kind and its handler.
std::span<const Command> command_table();

// The handler of a registered command whose subsystem is not part of this build: it answers
// "Command <name> is not available in this build".
void unavailable_command(Invoke&& invoke, const CommandContext& context);

}  // namespace norvi::ipc
