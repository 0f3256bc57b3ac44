#pragma once

// The workspace operations on card images and attachments (files below the project's
// "attachments" folder). A card image is part of the card, saved along the change road; a stored
// attachment is a file beside the records, recorded as one history step of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> set_card_image(Workspace& workspace, std::string_view window, std::string_view card,
                                               std::string_view file_name, std::span<const std::uint8_t> bytes);
WorkspaceResult<WorkspaceState> clear_card_image(Workspace& workspace, std::string_view window,
                                                 std::string_view card);
// Answers "attachments/<stored name>"; the name is never one already taken.
WorkspaceResult<std::string> store_card_attachment(Workspace& workspace, std::string_view window,
                                                   std::string_view file_name, std::span<const std::uint8_t> bytes);
// Opens a regular file below "attachments" with the desktop's default application (through the
// opener attached to the workspace); a file that can run a program is not opened.
WorkspaceStatus open_attachment_externally(Workspace& workspace, std::string_view window,
                                           std::string_view relative_path);

}  // namespace norvi::workspace
