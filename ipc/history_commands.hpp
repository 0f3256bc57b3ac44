#pragma once

// The commands of the project history views: the timeline and the search of old texts
// (asynchronous), comparing two points, the line difference of one card, snapshot tags,
// restoring one card and duplicating the project as it was at a point. Each answers "Open a
// project to browse its history." for a window without a project before anything else, and a
// history failure as the history error's text.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/history_views.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

inline constexpr std::string_view kNoHistoryProjectText = "Open a project to browse its history.";
inline constexpr std::string_view kCardNotAtPointText = "That card is not part of this history point.";
inline constexpr std::string_view kDuplicateNeedsNameText = "The duplicate needs a project name.";

// --- bodies ----------------------------------------------------------------------------------

Result<std::vector<records::HistoryEntry>> list_history_timeline(const CommandContext& context);
Result<std::vector<records::HistorySearchHit>> search_history(const CommandContext& context, std::string phrase);
Result<records::HistoryComparison> compare_history(const CommandContext& context, std::string entry,
                                                   std::optional<std::string> other);
Result<std::vector<records::HistoryDiffOp>> diff_history_file(const CommandContext& context,
                                                              std::optional<std::string> left_entry,
                                                              std::string left_card,
                                                              std::optional<std::string> right_entry,
                                                              std::string right_card);
Result<records::HistoryEntry> create_snapshot_tag(const CommandContext& context, std::string name);
Result<records::WorkspaceState> restore_card_from_history(const CommandContext& context, std::string entry,
                                                          std::string card);
// Answers the new project folder as display text.
Result<std::string> duplicate_project_from_history(const CommandContext& context, std::string entry,
                                                   std::string parent, std::string name);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler list_history_timeline_command = &command<list_history_timeline, kWindow>;
constexpr CommandHandler search_history_command = &command<search_history, kWindow, Arg<"phrase", std::string>>;
constexpr CommandHandler compare_history_command =
    &command<compare_history, kWindow, Arg<"entry", std::string>, OptArg<"other", std::string>>;
constexpr CommandHandler diff_history_file_command =
    &command<diff_history_file, kWindow, OptArg<"leftEntry", std::string>, Arg<"leftCard", std::string>,
             OptArg<"rightEntry", std::string>, Arg<"rightCard", std::string>>;
constexpr CommandHandler create_snapshot_tag_command =
    &command<create_snapshot_tag, kWindow, Arg<"name", std::string>>;
constexpr CommandHandler restore_card_from_history_command =
    &command<restore_card_from_history, kApp | kWindow, Arg<"entry", std::string>, Arg<"card", std::string>>;
constexpr CommandHandler duplicate_project_from_history_command =
    &command<duplicate_project_from_history, kWindow, Arg<"entry", std::string>, Arg<"parent", std::string>,
             Arg<"name", std::string>>;

}  // namespace norvi::ipc
