// The section trees of kanban boards. A request the tree cannot take changes nothing and is no
// error; a board without a tree gets its root first, and keeps it. Only a section name past the
// typed-name bound is refused.

#include <utility>

#include "core/model/text_rules.hpp"
#include "workspace/board_ops.hpp"

namespace norvi::workspace {

namespace {

// Runs one section rule of the board; its answer does not matter, the road compares projects.
template <class Edit>
WorkspaceResult<WorkspaceState> edit_sections(Workspace& workspace, std::string_view window,
                                              std::string_view history_label, std::string_view board_id,
                                              Edit edit) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> found = find_board(project, board_id);
    if (!found) return found.error();
    model::Board& board = **found;
    if (board.is_timeline()) return {};
    board.ensure_section_tree();
    (void)edit(board);
    return {};
  }, ChangeOptions::recorded(history_label));
}

}  // namespace

WorkspaceResult<WorkspaceState> insert_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view target_section,
                                               bool above) {
  return edit_sections(workspace, window, "Insert section", board_id,
                       [&](model::Board& board) { return board.insert_section(target_section, above); });
}

WorkspaceResult<WorkspaceState> add_section(Workspace& workspace, std::string_view window, std::string_view board_id) {
  return edit_sections(workspace, window, "Add section", board_id,
                       [](model::Board& board) { return board.add_section(); });
}

WorkspaceResult<WorkspaceState> insert_child_section(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, std::string_view parent_section) {
  return edit_sections(workspace, window, "Insert child section", board_id,
                       [&](model::Board& board) { return board.insert_child_section(parent_section); });
}

WorkspaceResult<WorkspaceState> rename_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view section_id,
                                               std::string_view name) {
  // A section's name is kept as typed, blanks included, but not without bound.
  if (Status bounded = model::check_typed_name_length(name, "Section name"); !bounded) return bounded.error();
  return edit_sections(workspace, window, "Rename section", board_id,
                       [&](model::Board& board) { return board.rename_section(section_id, std::string(name)); });
}

WorkspaceResult<WorkspaceState> delete_section(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view section_id) {
  return edit_sections(workspace, window, "Delete section", board_id,
                       [&](model::Board& board) { return board.delete_section(section_id); });
}

}  // namespace norvi::workspace
