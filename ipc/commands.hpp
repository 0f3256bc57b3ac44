#pragma once

#include <span>

#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// Every command the program registers, each name once, with its kind and its handler.
std::span<const Command> command_table();

}  // namespace norvi::ipc
