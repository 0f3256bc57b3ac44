#pragma once

// The publish commands: the live HTML preview of a board's manuscript and the publish of it
// to a file as DOCX, HTML, EPUB or PDF. Both read the calling window's project, or the project
// as it stood at a history entry (read from the window's project folder), with every card's
// full body; neither sends an event to the other windows.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/project_wire_board.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// --- bodies ----------------------------------------------------------------------------------

// The warnings of the publish: those of an EPUB manuscript, then the pictures left out.
Result<std::vector<std::string>> publish_board(const CommandContext& context, std::string board,
                                               records::PublishOptions options, std::string format,
                                               std::string path, std::optional<std::string> history_entry);
Result<std::string> preview_publish_html(const CommandContext& context, std::string board,
                                         records::PublishOptions options, std::optional<std::string> history_entry);
// Opens a file this window published, or with `folder` the folder holding it, in the desktop's
// default application. Any other path is refused, so that the page cannot start whatever a
// path names.
Status open_published_file(const CommandContext& context, std::string path, bool folder);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler publish_board_command =
    &command<publish_board, kWindow, Arg<"board", std::string>, Arg<"options", records::PublishOptions>,
             Arg<"format", std::string>, Arg<"path", std::string>, OptArg<"historyEntry", std::string>>;
constexpr CommandHandler preview_publish_html_command =
    &command<preview_publish_html, kWindow, Arg<"board", std::string>, Arg<"options", records::PublishOptions>,
             OptArg<"historyEntry", std::string>>;
constexpr CommandHandler open_published_file_command =
    &command<open_published_file, kWindow, Arg<"path", std::string>, Arg<"folder", bool>>;

}  // namespace norvi::ipc
