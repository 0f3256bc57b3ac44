#pragma once

// The workspace operations on boards, their columns, kanban layouts and section trees. Each
// runs the change road around one rule of the project model and answers the window's new
// state, or the error of the first check that failed; a refused operation saves nothing and
// records nothing. Labels of the history entries are those of the operations' names ("Create
// board", "Create column", "Set board layout", ...); the role, settings and order-reset
// operations are settings-like: saved with the history cursor aligned, no undo step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/board.hpp"
#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// A name entered by the author, trimmed of Unicode white space; empty fails with `kind`
// followed by " name is required" ("Board name is required"); more than model::kMaxTypedNameChars
// characters fails with `kind` followed by " name is too long (at most 1000 characters)".
WorkspaceResult<std::string> required_name(std::string_view kind, std::string_view name);

// The first board with the id, or the message as a Message error.
WorkspaceResult<model::Board*> find_board(model::Project& project, std::string_view board_id,
                                          std::string_view missing = "board not found");

// ---- Boards

WorkspaceResult<WorkspaceState> create_board(Workspace& workspace, std::string_view window, std::string_view name,
                                             const std::optional<model::BoardRole>& role);
WorkspaceResult<WorkspaceState> rename_board(Workspace& workspace, std::string_view window,
                                             std::string_view board_id, std::string_view name);
// Moves the board's file (and, with `delete_cards`, the files of the cards it holds) to the
// recycle bin before the save; those cards leave every board of the project.
WorkspaceResult<WorkspaceState> delete_board(Workspace& workspace, std::string_view window,
                                             std::string_view board_id, bool delete_cards);
WorkspaceResult<WorkspaceState> reorder_boards(Workspace& workspace, std::string_view window,
                                               const std::vector<std::string>& ordered_ids);
WorkspaceResult<WorkspaceState> reset_board_order(Workspace& workspace, std::string_view window);
WorkspaceResult<WorkspaceState> update_board_role(Workspace& workspace, std::string_view window,
                                                  std::string_view board_id, model::BoardRole role);
WorkspaceResult<WorkspaceState> update_board_settings(Workspace& workspace, std::string_view window,
                                                      std::string_view board_id,
                                                      const model::BoardSettings& settings);

// Removes every board with the id; clears the default board and the board order of it (an
// order left empty becomes none). Answers whether a board went.
bool remove_board_by_id(model::Project& project, std::string_view board_id);

// ---- Columns and layouts

WorkspaceResult<WorkspaceState> add_column(Workspace& workspace, std::string_view window, std::string_view board_id,
                                           std::string_view name, const std::optional<std::string>& section_id);
WorkspaceResult<WorkspaceState> rename_column(Workspace& workspace, std::string_view window,
                                              std::string_view board_id, std::string_view column_id,
                                              std::string_view name);
WorkspaceResult<WorkspaceState> delete_column(Workspace& workspace, std::string_view window,
                                              std::string_view board_id, std::string_view column_id);
// Moves the column to min(index, last) of the board's columns, and to the same place (clamped)
// in the section strip that lists it, which is the row the board view shows it in.
WorkspaceResult<WorkspaceState> reorder_column(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view column_id,
                                               std::uint64_t index);
WorkspaceResult<WorkspaceState> apply_kanban_layout(Workspace& workspace, std::string_view window,
                                                    std::string_view board_id,
                                                    const std::vector<model::KanbanLayoutSection>& sections);

// Removes every column with the id, with its placements; the others keep their order.
void remove_column_by_id(std::vector<model::Column>& columns, std::string_view column_id);

// ---- Sections (a request the tree cannot take leaves the board as it was, without an error)

WorkspaceResult<WorkspaceState> insert_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view target_section,
                                               bool above);
WorkspaceResult<WorkspaceState> add_section(Workspace& workspace, std::string_view window, std::string_view board_id);
WorkspaceResult<WorkspaceState> insert_child_section(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, std::string_view parent_section);
WorkspaceResult<WorkspaceState> rename_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view section_id,
                                               std::string_view name);
WorkspaceResult<WorkspaceState> delete_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view section_id);

}  // namespace norvi::workspace
