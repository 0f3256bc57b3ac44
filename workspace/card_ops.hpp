#pragma once

// The workspace operations on cards: creating, editing, placing, moving, trashing and splitting
// them. Each runs the change road around one rule and answers the window's new state, or the
// error of the first check that failed; a refused operation saves nothing and records nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/card.hpp"
#include "core/records/project_wire_project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// Titles are trimmed of Unicode white space; a blank one fails with "Card title name is
// required" before the window is looked at.
WorkspaceResult<WorkspaceState> create_card(Workspace& workspace, std::string_view window, std::string_view board,
                                            std::string_view column, std::string_view title);
// Replaces the card's title, body and whole field map; history "Edit card · <title>". A change
// of the card's counted words is added to the folder's writing activity.
WorkspaceResult<WorkspaceState> update_card(Workspace& workspace, std::string_view window, std::string_view card,
                                            std::string_view title, std::string_view body,
                                            const model::CardFields& fields);
WorkspaceResult<WorkspaceState> move_card(Workspace& workspace, std::string_view window, std::string_view board,
                                          std::string_view card, std::string_view column, std::uint64_t index);
WorkspaceResult<WorkspaceState> move_card_to_board(Workspace& workspace, std::string_view window,
                                                   std::string_view from_board, std::string_view card,
                                                   std::string_view to_board, std::string_view column,
                                                   std::uint64_t index);
WorkspaceResult<WorkspaceState> unplace_card(Workspace& workspace, std::string_view window, std::string_view board,
                                             std::string_view card);
WorkspaceResult<WorkspaceState> place_card(Workspace& workspace, std::string_view window, std::string_view board,
                                           std::string_view column, std::string_view card);
// The card's file goes to the recycle bin; the card leaves every board.
WorkspaceResult<WorkspaceState> trash_card(Workspace& workspace, std::string_view window, std::string_view card);
WorkspaceResult<records::SplitCardResult> split_card(Workspace& workspace, std::string_view window,
                                                     std::string_view source, std::string_view prefix_body,
                                                     std::string_view suffix_body,
                                                     const std::optional<std::string>& placement_board);
// Puts the source's body back and removes the split-off card, whose file is then deleted.
WorkspaceResult<WorkspaceState> undo_split_card(Workspace& workspace, std::string_view window,
                                                std::string_view source, std::string_view new_card,
                                                std::string_view restored_body);

}  // namespace norvi::workspace
