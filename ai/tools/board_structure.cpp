/*
 * Applies one layout tool to a kanban board inside a project value and answers with an empty
 * status or a refusal text. apply_board_structure_action finds the board, turns timelines away and
 * has the section tree made, and then carry_out runs the case of the tool. Each case first turns
 * its arguments into ids through the helpers above it and changes the board only once they have
 * all resolved. A helper's refusal is handed up unchanged, so the first problem met is the one the
 * model reads. Whether a list of ids fits the board is left to the board's own order methods,
 * whose refusals pass through hinted.
 */
#include "ai/tools/board_structure.hpp"

#include <fmt/format.h>

#include <array>

#include "ai/tools/tool_args.hpp"
#include "core/model/text_rules.hpp"
#include "ai/tools/ai_refs.hpp"

namespace norvi::ai {
namespace {

using workspace::WorkspaceError;
using workspace::WorkspaceResult;
using workspace::WorkspaceStatus;

// Opens with a full stop because it is glued to a message that has none, so messages given to
// with_reread_hint must not end in punctuation.
constexpr std::string_view kRereadHint = ". Re-read get_board_outline for the current ids and order, then retry.";

WorkspaceError with_reread_hint(std::string_view message) {
  return WorkspaceError::message(std::string(message) + std::string(kRereadHint));
}

// The trimmed text under the key when it is a text (even blank), else under the alternative.
WorkspaceResult<std::string> reference_arg(const json::Value& arguments, std::string_view key,
                                           std::string_view alternative) {
  // The alternative is tried only when the first key holds no text. With columnId "  " and column
  // "Done" the blank text is kept, trims to nothing and is refused, and "Done" is not looked at.
  const std::string* text = text_arg(arguments, key);
  if (text == nullptr) text = text_arg(arguments, alternative);
  const std::string_view trimmed = text != nullptr ? model::trim_white_space(*text) : std::string_view();
  if (trimmed.empty()) return WorkspaceError::message(fmt::format("{} is required", key));
  return std::string(trimmed);
}

WorkspaceResult<std::string> section_ref_arg(const model::Project& project, const std::string& board_id,
                                             const json::Value& arguments, std::string_view key,
                                             std::string_view alternative) {
  WorkspaceResult<std::string> reference = reference_arg(arguments, key, alternative);
  if (!reference) return reference.error();
  // The reference is trimmed and not empty by now, since reference_arg has refused everything
  // else.
  return ai::resolve_section_ref(project.boards, board_id, *reference);
}

// Tests the id and then the name of one column before going on to the next, so the earliest column
// that matches either way wins. With two columns of the same name, the later one can be reached
// only by its id. The answer is a copy of the id, which stays valid when the column is later moved
// or erased.
WorkspaceResult<std::string> resolve_column_ref(const model::Board& board, std::string_view reference) {
  for (const model::Column& column : board.columns) {
    if (column.id == reference || title_matches(column.name, reference)) return column.id;
  }
  return with_reread_hint(fmt::format("column \u201c{}\u201d is not on this board", reference));
}

WorkspaceResult<std::string> column_ref_arg(const model::Board& board, const json::Value& arguments) {
  WorkspaceResult<std::string> reference = reference_arg(arguments, "columnId", "column");
  if (!reference) return reference.error();
  return resolve_column_ref(board, *reference);
}

// The list under the key when the key is present at all, else under the alternative.
WorkspaceResult<std::vector<std::string>> id_list_arg(const json::Value& arguments, std::string_view key,
                                                      std::string_view alternative) {
  // As with single references, the first key decides once it is present: a cardIds that is not an
  // array is refused even if cards holds a proper one.
  const json::Value* list = arguments.find(key);
  if (list == nullptr) list = arguments.find(alternative);
  if (list == nullptr || !list->is_array()) {
    return WorkspaceError::message(fmt::format("{} must be an array of ids", key));
  }
  const std::array<std::string_view, 2> keys{key, alternative};
  return ai::read_id_list(list->as_array(), keys);
}

// Turns a list of ids or titles into ids, one for one and in the given order, and stops at the
// first that does not resolve. Repeats are not filtered: a column named once by id and once by
// title yields the same id twice, and it is for the board's order method to judge that list.
template <class Resolve>
WorkspaceResult<std::vector<std::string>> resolved_list(const json::Value& arguments, std::string_view key,
                                                        std::string_view alternative, Resolve resolve) {
  WorkspaceResult<std::vector<std::string>> references = id_list_arg(arguments, key, alternative);
  if (!references) return references.error();
  std::vector<std::string> ids;
  ids.reserve(references->size());
  for (const std::string& reference : *references) {
    WorkspaceResult<std::string> id = resolve(reference);
    if (!id) return id.error();
    ids.push_back(std::move(*id));
  }
  return ids;
}

// Looks through the cards of the whole project, not of one column, so a card from another column
// resolves here and is first weighed against the column in set_column_card_order.
WorkspaceResult<std::string> find_card_ref(const model::Project& project, std::string_view reference) {
  if (const model::Card* card = find_card(project.cards, reference)) return std::string(card->id);
  return with_reread_hint(fmt::format("card \u201c{}\u201d is not in this project", reference));
}

// Carries a status of the core model over into a workspace status and adds the advice to read the
// outline again, since a refused order usually rests on outdated ids.
WorkspaceStatus hinted(const Status& status) {
  if (status) return {};
  return with_reread_hint(status.error().message);
}

bool has_key(const json::Value& arguments, std::string_view key) { return arguments.find(key) != nullptr; }

model::Board* board_by_id(model::Project& project, const std::string& id) { return project.board_by_id(id); }

// The board must exist and have its section tree before this is called, because the board lambda
// dereferences the lookup without a test. The lambda looks the board up again at each use instead
// of holding a pointer.
WorkspaceStatus carry_out(model::Project& project, const std::string& board_id, AiTool tool,
                          const json::Value& arguments) {
  const auto board = [&]() -> model::Board& { return *board_by_id(project, board_id); };
  const auto section = [&](std::string_view key, std::string_view alternative) {
    return section_ref_arg(project, board_id, arguments, key, alternative);
  };
  switch (tool) {
    case tool::add_column: {
      WorkspaceResult<std::string> name = required_string_arg(arguments, "name");
      if (!name) return name.error();
      std::optional<std::string> section_id;
      // Presence of the key counts, not its content: a blank section is refused by reference_arg
      // instead of quietly putting the column in the default place. With neither key, section_id
      // stays empty and attach_column gets no section.
      if (has_key(arguments, "sectionId") || has_key(arguments, "section")) {
        WorkspaceResult<std::string> found = section("sectionId", "section");
        if (!found) return found.error();
        section_id = std::move(*found);
      }
      model::Column column = model::Column::create(std::move(*name));
      // The id is copied before the column is moved into the board, since a moved-from column can
      // no longer be relied on to hold it, and attach_column needs it afterwards.
      const std::string column_id = column.id;
      board().columns.push_back(std::move(column));
      (void)board().attach_column(section_id, column_id);
      return {};
    }
    case tool::rename_column: {
      WorkspaceResult<std::string> column = column_ref_arg(board(), arguments);
      if (!column) return column.error();
      WorkspaceResult<std::string> name = required_string_arg(arguments, "name");
      if (!name) return name.error();
      model::Column* target = board().column_by_id(*column);
      if (target == nullptr) return WorkspaceError::message("column not found");
      target->name = std::move(*name);
      return {};
    }
    case tool::delete_column: {
      WorkspaceResult<std::string> column = column_ref_arg(board(), arguments);
      if (!column) return column.error();
      model::Board& target = board();
      // The column was just found, so the list is not empty, and a size of 1 means it is the last
      // one. The test stands before the erase so that a refusal leaves the columns as they were.
      if (target.columns.size() == 1) return WorkspaceError::message("every board must keep at least one column");
      std::erase_if(target.columns, [&](const model::Column& c) { return c.id == *column; });
      // The section tree refers to columns by id, apart from the column list, so the id has to be
      // taken out there too or a section would still name a column that is gone.
      target.detach_column(*column);
      return {};
    }
    case tool::set_column_card_order: {
      WorkspaceResult<std::string> column = column_ref_arg(board(), arguments);
      if (!column) return column.error();
      // Each entry may be a card id or whatever else find_card accepts; the board method receives
      // ids only.
      WorkspaceResult<std::vector<std::string>> cards = resolved_list(
          arguments, "cardIds", "cards", [&](const std::string& reference) { return find_card_ref(project, reference); });
      if (!cards) return cards.error();
      return hinted(board().set_column_card_order(*column, *cards));
    }
    case tool::set_section_column_order: {
      WorkspaceResult<std::string> section_id = section("sectionId", "section");
      if (!section_id) return section_id.error();
      WorkspaceResult<std::vector<std::string>> columns = resolved_list(
          arguments, "columnIds", "columns",
          [&](const std::string& reference) { return resolve_column_ref(board(), reference); });
      if (!columns) return columns.error();
      return hinted(board().set_section_column_order(*section_id, *columns));
    }
    case tool::move_column_to_section: {
      WorkspaceResult<std::string> column = column_ref_arg(board(), arguments);
      if (!column) return column.error();
      WorkspaceResult<std::string> section_id = section("sectionId", "section");
      if (!section_id) return section_id.error();
      // Without an index the largest value is passed, which lies beyond every real position and
      // fits the catalogue's "omit for the end".
      const std::size_t index = count_arg(arguments, "index").value_or(static_cast<std::uint64_t>(-1));
      return hinted(board().move_column_to_section(*column, *section_id, index));
    }
    case tool::add_section:
      if (!board().add_section()) return WorkspaceError::message("Norvi could not add a section to that board");
      return {};
    case tool::insert_section: {
      WorkspaceResult<std::string> anchor = section("sectionId", "section");
      if (!anchor) return anchor.error();
      const std::string* given = text_arg(arguments, "relation");
      // The relation is optional in the catalogue, and leaving it out means below. "inside" and
      // "nested" are taken as other words for child, though the catalogue offers only the three
      // values.
      const std::string relation = given != nullptr ? *given : "below";
      bool inserted = false;
      if (title_matches(relation, "above") || title_matches(relation, "below")) {
        inserted = board().insert_section(*anchor, title_matches(relation, "above"));
      } else if (title_matches(relation, "child") || title_matches(relation, "inside") ||
                 title_matches(relation, "nested")) {
        inserted = board().insert_child_section(*anchor);
      } else {
        return WorkspaceError::message("relation must be above, below, or child");
      }
      if (!inserted) {
        return WorkspaceError::message(
            "Norvi could not insert a section there. Sections nest at most four deep, and a section holding columns "
            "cannot also hold sections");
      }
      return {};
    }
    case tool::rename_section: {
      WorkspaceResult<std::string> section_id = section("sectionId", "section");
      if (!section_id) return section_id.error();
      WorkspaceResult<std::string> name = required_string_arg(arguments, "name");
      if (!name) return name.error();
      // The name is moved only after both arguments have passed, and the board reports an unknown
      // section by answering false.
      if (!board().rename_section(*section_id, std::move(*name))) {
        return WorkspaceError::message("section not found on this board");
      }
      return {};
    }
    case tool::delete_section: {
      WorkspaceResult<std::string> section_id = section("sectionId", "section");
      if (!section_id) return section_id.error();
      if (!board().delete_section(*section_id)) {
        return WorkspaceError::message(
            "Norvi could not remove that section. A board keeps at least one section, and a section whose siblings "
            "hold columns cannot be promoted away \u2014 move its columns first");
      }
      return {};
    }
    case tool::set_section_order: {
      // An empty parent stands for the top-level sections. As in add_column, a parent key that is
      // present but blank is refused, so a nested reorder cannot turn into one of the top level.
      std::optional<std::string> parent;
      if (has_key(arguments, "parentSectionId") || has_key(arguments, "parentSection")) {
        WorkspaceResult<std::string> found = section("parentSectionId", "parentSection");
        if (!found) return found.error();
        parent = std::move(*found);
      }
      WorkspaceResult<std::vector<std::string>> sections =
          resolved_list(arguments, "sectionIds", "sections", [&](const std::string& reference) {
            return ai::resolve_section_ref(project.boards, board_id, reference);
          });
      if (!sections) return sections.error();
      return hinted(board().set_section_order(parent, *sections));
    }
    // Reached by a tool index outside the eleven cases, such as create_board (22) or delete_board
    // (34), which concern whole boards.
    default: return WorkspaceError::message("tool is not a board structure action");
  }
}

}  // namespace

WorkspaceStatus apply_board_structure_action(model::Project& project, AiTool tool, const json::Value& arguments) {
  WorkspaceResult<std::string> board_id = find_board_arg(project.boards, arguments);
  if (!board_id) return board_id.error();
  model::Board* board = project.board_by_id(*board_id);
  if (board == nullptr) return WorkspaceError::message("board not found");
  if (board->is_timeline()) return WorkspaceError::message("columns and sections exist only on kanban boards");
  // Comes after the timeline test, so a timeline gets no section tree, and before carry_out, whose
  // cases resolve section references and attach columns to that tree.
  board->ensure_section_tree();
  return carry_out(project, *board_id, tool, arguments);
}

}  // namespace norvi::ai
