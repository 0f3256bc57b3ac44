#include "ipc/dispatcher.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "ipc/command_conventions.hpp"
#include "ipc/commands.hpp"
#include "platform/unread_files.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ipc {

namespace {

constexpr std::size_t kShortest = 7;
constexpr std::size_t kLongest = 36;

// The registered commands grouped by the byte length of their names, built once; a lookup
// compares the name only with the names of its own length.
class LengthIndex {
 public:
  LengthIndex() {
    for (const Command& command : command_table()) {
      const std::size_t length = command.name.size();
      if (length >= kShortest && length <= kLongest) groups_[length - kShortest].push_back(&command);
    }
  }

  const Command* find(std::string_view name) const {
    const std::size_t length = name.size();
    if (length < kShortest || length > kLongest) return nullptr;
    for (const Command* command : groups_[length - kShortest]) {
      if (std::memcmp(command->name.data(), name.data(), length) == 0) return command;
    }
    return nullptr;
  }

 private:
  std::array<std::vector<const Command*>, kLongest - kShortest + 1> groups_;
};

const LengthIndex& length_index() {
  static const LengthIndex index;
  return index;
}

// After a command has run: when the files not read changed meanwhile (the command's reads, or
// another's), every window is told once, so that the project windows show them.
void tell_of_unread_files(const CommandContext& context) {
  static std::atomic<std::uint64_t> told{0};
  const std::uint64_t now = platform::unread_files_generation();
  if (told.exchange(now) != now) context.events.emit_all(std::string(kProjectFilesUnread), "null");
}

// A handler that throws still answers its call, with the failure's text. A command of the
// window's project does not run once the folder no longer holds it, and holds the folder's
// standing while it runs: a window closed meanwhile leaves what the command still writes asking
// the folder, so that none of it lands in a folder gone or another project put in its place.
void run_guarded(const Command& command, Invoke&& invoke, const CommandContext& context) {
  Responder responder = invoke.responder;
  std::shared_ptr<const workspace::FolderStanding> held;
  try {
    if ((command.traits & kBesideTheProject) == 0 && context.services.workspace) {
      if (workspace::WorkspaceStatus standing = context.services.workspace->check_window_folder(context.window_label, &held);
          !standing) {
        responder.reject(standing.message());
        return;
      }
    }
    command.handler(std::move(invoke), context);
  } catch (const std::exception& error) {
    responder.reject(error.what());
  } catch (...) {
    responder.reject("unexpected failure");
  }
  tell_of_unread_files(context);
}

}  // namespace

const Command* find_command(std::string_view name) { return length_index().find(name); }

bool invoke_handler(Invoke&& invoke, const CommandContext& context) {
  const Command* command = find_command(invoke.request.command);
  if (command == nullptr) return false;
  // Each call gets its own context carrying the calling window's label from the request.
  CommandContext call_context = context;
  call_context.window_label = invoke.request.window_label;
  call_context.command = command->name;
  if (command->kind == CommandKind::synchronous) {
    run_guarded(*command, std::move(invoke), call_context);
    return true;
  }
  // The task owns the call and its context from here on; it reads its own arguments and
  // answers later.
  struct Call {
    Invoke invoke;
    CommandContext context;
  };
  auto owned = std::make_shared<Call>(Call{std::move(invoke), std::move(call_context)});
  context.tasks.spawn([owned, command] { run_guarded(*command, std::move(owned->invoke), owned->context); });
  return true;
}

std::string command_not_found(std::string_view name) {
  std::string message = "Command ";
  message.append(name);
  message += " not found";
  return message;
}

}  // namespace norvi::ipc
