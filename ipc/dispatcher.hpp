#pragma once

#include <string>
#include <string_view>

#include "ipc/app_handle.hpp"
#include "ipc/events.hpp"
#include "ipc/invoke.hpp"
#include "ipc/services.hpp"
#include "ipc/task_pool.hpp"

namespace norvi::ipc {

enum class CommandKind { synchronous, asynchronous };

// What a command's handler is given besides its call. The host builds one for the process
// (without a window label); the dispatcher hands each call its own copy carrying the label of
// the calling window from the call's request.
struct CommandContext {
  const Services& services;
  EventEmitter& events;
  TaskPool& tasks;
  // The application and its windows; null only where no host runs (some tests).
  AppHandle* app = nullptr;
  // The label of the window that sent the call.
  std::string window_label = {};
  // The command's registered name.
  std::string_view command = {};
};

using CommandHandler = void (*)(Invoke&& invoke, const CommandContext& context);

// What a command does beyond its answer, for the checks that must hold for every command that
// does it.
enum CommandTrait : unsigned {
  kNoTrait = 0,
  // Writes a state the project history recorded back into a project folder.
  kRestoresHistory = 1,
  // Answers a request over the network that failed with the author's words for it
  // (platform::failure_message) as its error.
  kAnswersNetworkFailure = 2,
  // Asks an AI model through the one-shot completion (ai/chat/completion.hpp) and hands on what
  // its answer says.
  kAsksTheModelOnce = 4,
  // Acts on nothing of the calling window's project (the application, its windows, another
  // folder) or answers what the window holds: it runs whatever became of that project's folder.
  // Every other command of a project's window runs only while the folder still holds its project
  // (Workspace::check_window_folder), else it answers why not.
  kBesideTheProject = 8,
};

struct Command {
  std::string_view name;
  CommandKind kind;
  CommandHandler handler;
  unsigned traits = kNoTrait;
};

// The registered command of exactly this name (byte for byte), or null.
const Command* find_command(std::string_view name);

// Hands a call to its command: a synchronous one runs and answers before this returns, an
// asynchronous one is queued on the task pool and answers later (the context must outlive
// it). Answers false, leaving the
// call unanswered, when no command has the name.
bool invoke_handler(Invoke&& invoke, const CommandContext& context);

// The host's answer to a call whose name is not registered.
std::string command_not_found(std::string_view name);

}  // namespace norvi::ipc
