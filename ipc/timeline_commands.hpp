#pragma once

// The commands that work on timeline boards. Each hands the calling window's label and its
// arguments to one workspace operation and answers its result or the workspace error text;
// none tells the other windows.

#include <optional>
#include <string>

#include "core/base/result.hpp"
#include "core/records/ai_timeline.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/project_wire_timeline.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "workspace/timeline_ops.hpp"

namespace norvi::ipc {

// Records "timeline_create" (empty props) after a success.
Result<records::WorkspaceState> create_timeline(const CommandContext& context, std::string name);
// Records "card_create" (empty props) after a success, "command_failed" after a failure.
Result<records::WorkspaceState> create_card_on_timeline(const CommandContext& context, std::string board,
                                                        std::string title);

constexpr CommandHandler create_timeline_command = &command<create_timeline, kWindow, Arg<"name", std::string>>;
constexpr CommandHandler create_card_on_timeline_command =
    &command<create_card_on_timeline, kWindow, Arg<"board", std::string>, Arg<"title", std::string>>;
constexpr CommandHandler add_timeline_label_command =
    workspace_command<&workspace::add_timeline_label, Arg<"board", std::string>, Arg<"text", std::string>,
                      OptArg<"beforeItemId", std::string>>;
constexpr CommandHandler rename_timeline_label_command =
    workspace_command<&workspace::rename_timeline_label, Arg<"board", std::string>, Arg<"labelId", std::string>,
                      Arg<"text", std::string>>;
constexpr CommandHandler move_timeline_period_command =
    workspace_command<&workspace::move_timeline_period, Arg<"board", std::string>, Arg<"labelId", std::string>,
                      OptArg<"beforeItemId", std::string>>;
constexpr CommandHandler place_card_on_timeline_command =
    workspace_command<&workspace::place_card_on_timeline, Arg<"board", std::string>, Arg<"card", std::string>,
                      OptArg<"beforeItemId", std::string>>;
constexpr CommandHandler move_timeline_card_command =
    workspace_command<&workspace::move_timeline_card, Arg<"board", std::string>, Arg<"card", std::string>,
                      OptArg<"beforeItemId", std::string>>;
constexpr CommandHandler update_timeline_view_command =
    workspace_command<&workspace::update_timeline_view, Arg<"board", std::string>,
                      Arg<"orientation", model::TimelineOrientation>, Arg<"zoom", double>,
                      OptArg<"fieldFilter", model::TimelineFieldFilter>>;
constexpr CommandHandler confirm_generate_timeline_apply_command =
    workspace_command<&workspace::apply_generated_timeline, Arg<"sourceBoardId", std::string>,
                      Arg<"draft", model::TimelineDraft>>;

}  // namespace norvi::ipc
