#pragma once

// The story jobs' commands: each start command checks the AI provider, the window's project and
// the source board, gathers the board's Story cards with their full bodies, advances its kind's
// control and starts the job on a thread of its own, answering "started" (or "unconfigured"
// without a provider) at once. The job reports only through its event. A cancel command only
// advances its kind's control; the running job ends with "cancelled" at its next checkpoint.
//
// The caller may name the job (`jobId`); every event of the job carries that id (or, without
// one, "<job kind>-<generation>") and the project folder.

#include <optional>
#include <string>

#include "core/base/result.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

Result<std::string> start_analyze_story(const CommandContext& context, std::string source_board_id,
                                        std::optional<std::string> job_id);
Result<std::string> start_generate_outline(const CommandContext& context, std::string source_board_id,
                                           std::string style, std::optional<std::string> job_id);
Result<std::string> start_generate_timeline(const CommandContext& context, std::string source_board_id,
                                            std::optional<std::string> job_id);
Status cancel_analyze_story(const CommandContext& context);
Status cancel_generate_outline(const CommandContext& context);
Status cancel_generate_timeline(const CommandContext& context);

// Asynchronous commands.
constexpr CommandHandler start_analyze_story_command =
    &command<start_analyze_story, kWindow, Arg<"sourceBoardId", std::string>, OptArg<"jobId", std::string>>;
constexpr CommandHandler start_generate_outline_command =
    &command<start_generate_outline, kWindow, Arg<"sourceBoardId", std::string>, Arg<"style", std::string>,
             OptArg<"jobId", std::string>>;
constexpr CommandHandler start_generate_timeline_command =
    &command<start_generate_timeline, kWindow, Arg<"sourceBoardId", std::string>, OptArg<"jobId", std::string>>;
// Synchronous commands.
constexpr CommandHandler cancel_analyze_story_command = &command<cancel_analyze_story, kNone>;
constexpr CommandHandler cancel_generate_outline_command = &command<cancel_generate_outline, kNone>;
constexpr CommandHandler cancel_generate_timeline_command = &command<cancel_generate_timeline, kNone>;

}  // namespace norvi::ipc
