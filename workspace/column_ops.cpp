// Columns of kanban boards and the layouts that give an empty board its columns and sections.

#include <algorithm>
#include <utility>

#include "workspace/board_ops.hpp"

namespace norvi::workspace {

namespace {

// Moves the id to min(index, last) of the list; false when the list does not hold it.
bool move_within(std::vector<std::string>& ids, std::string_view id, std::size_t index) {
  // An unknown id leaves the list as it was. Otherwise the id is taken out and put back, so the
  // others keep their relative order.
  auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  // The text is moved out first because the erase destroys this element and makes the iterator
  // invalid.
  std::string moved = std::move(*found);
  ids.erase(found);
  // Clamped after the erase, when the size is already one less, so the largest index is the end of
  // the list. Moving a in [a, b, c] to index 9 leaves [b, c], clamps 9 to 2 and gives [b, c, a].
  index = std::min(index, ids.size());
  ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), std::move(moved));
  return true;
}

// The first strip of the tree that lists the column, or null.
model::ColumnStrip* strip_listing(model::SectionNode& node, std::string_view column_id) {
  // A node is either a strip, which ends the descent, or a holder of sections. The loop below
  // relies on this: it dereferences sections() without a check once strip() is null.
  if (model::ColumnStrip* strip = node.strip()) {
    const bool listed = std::find(strip->column_ids.begin(), strip->column_ids.end(), column_id) !=
                        strip->column_ids.end();
    return listed ? strip : nullptr;
  }
  for (model::SectionNode& item : node.sections()->items) {
    // Depth first, in the order of the items; a null from one branch lets the search go on to the
    // next.
    if (model::ColumnStrip* found = strip_listing(item, column_id)) return found;
  }
  return nullptr;
}

}  // namespace

void remove_column_by_id(std::vector<model::Column>& columns, std::string_view column_id) {
  // Copied because the view may point into the id of a column in this very list, and erase_if
  // overwrites elements while it shifts the kept ones down. An unknown id removes nothing.
  const std::string id(column_id);
  std::erase_if(columns, [&](const model::Column& column) { return column.id == id; });
}

WorkspaceResult<WorkspaceState> add_column(Workspace& workspace, std::string_view window, std::string_view board_id,
                                           std::string_view name, const std::optional<std::string>& section_id) {
  // The name is checked before the change starts, so a refused name never reaches the project.
  WorkspaceResult<std::string> trimmed = required_name("Column", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> found = find_board(project, board_id);
    if (!found) return found.error();
    model::Board& board = **found;
    // The tree must be there before attach_column can list the new column in it.
    board.ensure_section_tree();
    model::Column column = model::Column::create(*trimmed);
    // Kept apart because the column is moved into the board before its id is needed again.
    const std::string column_id = column.id;
    board.columns.push_back(std::move(column));
    // A section that cannot take the column (unknown, or holding sections) leaves it unlisted.
    (void)board.attach_column(section_id, column_id);
    return {};
  }, ChangeOptions::recorded("Create column"));
}

WorkspaceResult<WorkspaceState> rename_column(Workspace& workspace, std::string_view window,
                                              std::string_view board_id, std::string_view column_id,
                                              std::string_view name) {
  WorkspaceResult<std::string> trimmed = required_name("Column", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id, "column not found");
    if (!board) return board.error();
    model::Column* column = (*board)->column_by_id(column_id);
    if (column == nullptr) return WorkspaceError::message("column not found");
    column->name = *trimmed;
    return {};
  }, ChangeOptions::recorded("Rename column"));
}

WorkspaceResult<WorkspaceState> delete_column(Workspace& workspace, std::string_view window,
                                              std::string_view board_id, std::string_view column_id) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> found = find_board(project, board_id);
    if (!found) return found.error();
    model::Board& board = **found;
    // Tested before the id is looked up, so a board with a single column gives this answer for an
    // unknown id too.
    if (board.columns.size() == 1) return WorkspaceError::message("every board must keep at least one column");
    remove_column_by_id(board.columns, column_id);
    // The column leaves the section tree as well as the column list, or a strip would go on
    // listing an id without a column. Timeline boards skip this step.
    if (!board.is_timeline()) board.detach_column(column_id);
    return {};
  }, ChangeOptions::recorded("Delete column"));
}

WorkspaceResult<WorkspaceState> reorder_column(Workspace& workspace, std::string_view window,
                                               std::string_view board_id, std::string_view column_id,
                                               std::uint64_t index) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> found = find_board(project, board_id);
    if (!found) return found.error();
    model::Board& board = **found;
    auto column = std::find_if(board.columns.begin(), board.columns.end(),
                               [&](const model::Column& c) { return c.id == column_id; });
    if (column == board.columns.end()) return WorkspaceError::message("column not found");
    // The column was found, so the list is not empty and size() - 1 cannot wrap. The minimum is
    // taken in 64 bits, before the cast could cut a large index short. With three columns, index 7
    // becomes 2; after the erase two remain, and inserting at 2 puts the column last.
    const std::size_t place = static_cast<std::size_t>(std::min<std::uint64_t>(index, board.columns.size() - 1));
    model::Column moved = std::move(*column);
    board.columns.erase(column);
    board.columns.insert(board.columns.begin() + static_cast<std::ptrdiff_t>(place), std::move(moved));
    // The board view draws each section's strip, so the strip's order moves with it.
    if (board.sections) {
      if (model::ColumnStrip* strip = strip_listing(*board.sections, column_id)) {
        // The place counts the board's columns, while a strip may list fewer, so move_within
        // clamps it again: place 3 in a strip of two ends at index 1. The result can be ignored,
        // as strip_listing has just found the id there.
        move_within(strip->column_ids, column_id, place);
      }
    }
    return {};
  }, ChangeOptions::recorded("Reorder column"));
}

WorkspaceResult<WorkspaceState> apply_kanban_layout(Workspace& workspace, std::string_view window,
                                                    std::string_view board_id,
                                                    const std::vector<model::KanbanLayoutSection>& sections) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    // The layout's own refusal, if any, comes back as a message error and ends the change.
    return from_status((*board)->apply_kanban_layout(sections));
  }, ChangeOptions::recorded("Set board layout"));
}

}  // namespace norvi::workspace
