#pragma once

// The workspace operations on cards: creating, editing, placing, moving, trashing and splitting
// them. Each runs the change road around one rule and answers the window's new state, or the
// error of the first check that failed; a refused operation saves nothing and records nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/card.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// Titles are trimmed of Unicode white space; a blank one fails with "Card title name is
// required" before the window is looked at.
WorkspaceResult<WorkspaceState> create_card(Workspace& workspace, std::string_view window, std::string_view board,
                                            std::string_view column, std::string_view title);
// Replaces the card's title, body and whole field map; history "Edit card · <title>". A change
// of the card's counted words is added to the folder's writing activity.
//
// Given the text the editor started from (`base`), only the parts the editor changed from it are
// written (`merge_card_text`): a part changed elsewhere meanwhile (another window, or the files
// changed from outside and taken in by this save) stands where the editor left it alone. When the
// card as held differed from the base, `*met` receives what the save met.
WorkspaceResult<WorkspaceState> update_card(Workspace& workspace, std::string_view window, std::string_view card,
                                            std::string_view title, std::string_view body,
                                            const model::CardFields& fields, const records::CardText* base = nullptr,
                                            std::optional<records::CardChangedElsewhere>* met = nullptr);

// An editor's text meeting the card's text as held: each part (the fields value by value) the
// editor changed from its base takes the editor's, the others keep the held one. `kept` names the
// parts where the editor's words went over another version, in the order of records::CardPart.
struct CardTextMeeting {
  records::CardText text;
  bool changed_elsewhere = false;  // the held text differs from the base
  std::vector<records::CardPart> kept;
};
// Titles are compared trimmed, bodies with their line ends as "\n", the fields value by value.
CardTextMeeting merge_card_text(const records::CardText& held, const records::CardText& base,
                                const records::CardText& edited);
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
