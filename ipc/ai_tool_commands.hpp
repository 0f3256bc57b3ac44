#pragma once

// The author's decision on a change the assistant proposed: confirming applies it to the
// calling window's project and wakes the waiting tool step; cancelling withdraws it.

#include <optional>
#include <string>

#include "core/base/result.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// On success every other window is told "workspace-refresh".
Result<records::WorkspaceState> confirm_ai_tool_mutation(const CommandContext& context, std::string proposal_id,
                                                         std::optional<bool> approve_all,
                                                         std::optional<std::string> run_id);
// True when the calling window's pending proposal of that id was withdrawn.
Result<bool> cancel_ai_tool_mutation(const CommandContext& context, std::string proposal_id);

constexpr CommandHandler confirm_ai_tool_mutation_command =
    &command<confirm_ai_tool_mutation, kWindow, Arg<"proposalId", std::string>, OptArg<"approveAll", bool>,
             OptArg<"runId", std::string>>;
constexpr CommandHandler cancel_ai_tool_mutation_command =
    &command<cancel_ai_tool_mutation, kWindow, Arg<"proposalId", std::string>>;

}  // namespace norvi::ipc
