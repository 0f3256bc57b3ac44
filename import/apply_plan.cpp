/*
 * Turns a parsed import plan into cards, columns and boards, either inside an existing project or
 * as a new one. Both entry points validate the whole plan before they change or build anything, so
 * a refused plan leaves no half-made result. A plan of exactly one board with one column goes into
 * a column the caller may choose; other plans are merged into the project by board and column
 * name. Cards are stored in the project and columns refer to them by id, and the section layout is
 * applied last because it needs the ids of the finished columns.
 */
#include "import/apply_plan.hpp"

#include <algorithm>
#include <utility>

#include "core/base/text.hpp"
#include "core/model/templates.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::import {

namespace {

using records::ImportBoard;
using records::ImportPlan;

bool is_blank(std::string_view text) { return model::trim_white_space(text).empty(); }

bool is_story_name(std::string_view name) { return base::equals_ignoring_ascii_case(name, "story"); }

// A new kanban board; one named "story" in any ASCII case is the story board.
model::Board new_import_board(std::string name) {
  // Tested before the name is moved into the board on the next line.
  const bool story = is_story_name(name);
  model::Board board = model::Board::new_kanban(std::move(name));
  if (story) {
    board.role = model::BoardRole::Story;
    board.settings.always_open_cards_as_tabs = true;
  }
  return board;
}

// Adds the cards to the project first and then hangs their ids, in plan order, on the column in
// one call. The board may still stand outside project.boards, as it does in
// project_from_import_plan. Returns the number of cards placed.
std::uint64_t place_cards(const records::ImportColumn& plan_column, model::Board& board, std::string_view column_id,
                          model::Project& project) {
  std::vector<std::string> ids;
  ids.reserve(plan_column.cards.size());
  for (const records::ImportCard& plan_card : plan_column.cards) ids.push_back(project.push_card(new_card_from_import(plan_card)));
  board.append_cards_to_column(ids, column_id);
  return ids.size();
}

// Needs a plan with at least one board and one column, which apply_import_plan checks. The plan's
// own board and column names are not used here. An id that matches nothing is no error: the board
// falls back to the project's default and then to its first, the column to the board's first.
std::uint64_t apply_single_column(const ImportPlan& plan, model::Project& project,
                                  const std::optional<std::string>& board_id,
                                  const std::optional<std::string>& column_id) {
  // Guarantees that front() below has a board, and happens before a pointer into the vector is
  // taken, since push_back may move its elements.
  if (project.boards.empty()) project.boards.push_back(model::new_story_board());
  model::Board* target = board_id ? project.board_by_id(*board_id) : nullptr;
  if (target == nullptr && project.default_board_id) target = project.board_by_id(*project.default_board_id);
  if (target == nullptr) target = &project.boards.front();
  if (target->columns.empty()) target->add_story_column();
  const model::Column* column = column_id ? target->column_by_id(*column_id) : nullptr;
  if (column == nullptr) column = &target->columns.front();
  // A copy of the id, so that it does not depend on the column element while place_cards changes
  // the board.
  const std::string target_column = column->id;
  return place_cards(plan.boards.front().columns.front(), *target, target_column, project);
}

// Merges by exact name, first match wins, so two plan boards with the same name end up in one
// project board. The same holds for columns within a board. Returns the number of cards made.
std::uint64_t apply_board(const ImportBoard& plan_board, model::Project& project) {
  auto found = std::find_if(project.boards.begin(), project.boards.end(),
                            [&](const model::Board& board) { return board.name == plan_board.name; });
  // Kept as an index because the push_back below may invalidate the iterator. With three boards
  // and no match it is 3, which is also the place of the board then added.
  std::size_t index = static_cast<std::size_t>(found - project.boards.begin());
  if (found == project.boards.end()) {
    project.boards.push_back(new_import_board(plan_board.name));
    index = project.boards.size() - 1;
  }
  std::uint64_t made = 0;
  for (const records::ImportColumn& plan_column : plan_board.columns) {
    model::Board& board = project.boards[index];
    auto column = std::find_if(board.columns.begin(), board.columns.end(),
                               [&](const model::Column& c) { return c.name == plan_column.name; });
    std::string column_id;
    if (column == board.columns.end()) {
      board.columns.push_back(model::Column::create(plan_column.name));
      column_id = board.columns.back().id;
    } else {
      column_id = column->id;
    }
    made += place_cards(plan_column, board, column_id, project);
  }
  model::Board& board = project.boards[index];
  // A plan board may have no columns; the board still gets one to work with.
  if (board.columns.empty()) board.add_story_column();
  apply_import_board_layout(board, plan_board);
  return made;
}

}  // namespace

// Reports the first blank name or title met, in plan order; text of white space alone counts as
// blank. Empty lists of boards, columns or cards pass.
Status validate_import_plan(const ImportPlan& plan) {
  if (is_blank(plan.title)) return make_error("import title is required");
  for (const ImportBoard& board : plan.boards) {
    if (is_blank(board.name)) return make_error("every imported board needs a name");
    for (const records::ImportColumn& column : board.columns) {
      if (is_blank(column.name)) return make_error("every imported column needs a name");
      for (const records::ImportCard& card : column.cards) {
        if (is_blank(card.title)) return make_error("every imported card needs a title");
      }
    }
  }
  return {};
}

model::Card new_card_from_import(const records::ImportCard& card) {
  model::Card made = model::Card::create(std::string(model::trim_white_space(card.title)));
  // Goes through set_body instead of assigning the text because the card's summary is recomputed
  // there.
  made.set_body(card.body);
  made.fields = card.fields;
  made.formatting = card.formatting;
  return made;
}

Result<std::uint64_t> apply_import_plan(const ImportPlan& plan, model::Project& project,
                                        const std::optional<std::string>& board_id,
                                        const std::optional<std::string>& column_id) {
  if (Status valid = validate_import_plan(plan); !valid) return valid.error();
  // Only this shape honours board_id and column_id; with more columns or boards they are ignored
  // and names decide. A plan without boards passes on to the loop, adds nothing and returns 0.
  if (plan.boards.size() == 1 && plan.boards.front().columns.size() == 1) {
    return apply_single_column(plan, project, board_id, column_id);
  }
  std::uint64_t made = 0;
  for (const ImportBoard& plan_board : plan.boards) made += apply_board(plan_board, project);
  return made;
}

// Resolves column names to ids, each column being claimed once through the set shared by the whole
// recursion. With two columns named "Act", the first mention takes the first and the second
// mention the other; a third mention, or an unknown name, is skipped. Sections are walked in
// order, so earlier ones claim first.
model::SectionNode import_sections_to_section_tree(const records::ImportSectionNode& node, const model::Board& board,
                                                   std::set<std::string>& taken_column_ids) {
  if (const auto* columns = std::get_if<records::ImportSectionColumns>(&node.children)) {
    std::vector<std::string> ids;
    for (const std::string& name : columns->column_names) {
      for (const model::Column& column : board.columns) {
        if (column.name == name && !taken_column_ids.contains(column.id)) {
          taken_column_ids.insert(column.id);
          ids.push_back(column.id);
          break;
        }
      }
    }
    return model::SectionNode::new_columns(node.name, std::move(ids));
  }
  std::vector<model::SectionNode> items;
  for (const records::ImportSectionNode& child : std::get<records::ImportSectionItems>(node.children).items) {
    items.push_back(import_sections_to_section_tree(child, board, taken_column_ids));
  }
  return model::SectionNode::new_sections(node.name, std::move(items));
}

void apply_import_board_layout(model::Board& board, const ImportBoard& plan_board) {
  if (!plan_board.sections) {
    board.ensure_section_tree();
    return;
  }
  std::set<std::string> taken;
  board.sections = import_sections_to_section_tree(*plan_board.sections, board, taken);
  // Columns no section claimed, including those an existing board already had, are attached
  // afterwards so that none drops out of the layout. The ids are gathered first, so the board is
  // not changed while its columns are being walked.
  std::vector<std::string> left_out;
  for (const model::Column& column : board.columns) {
    if (!taken.contains(column.id)) left_out.push_back(column.id);
  }
  for (const std::string& id : left_out) board.attach_column(std::nullopt, id);
}

Result<model::Project> project_from_import_plan(const ImportPlan& plan, std::string name) {
  if (Status valid = validate_import_plan(plan); !valid) return valid.error();
  model::Project project = model::Project::create(std::move(name));
  project.screenplay_mode =
      plan.source == records::ImportSourceKind::FinalDraft || plan.source == records::ImportSourceKind::Fountain;
  std::vector<std::string> field_keys;
  for (const records::ImportFieldSchema& schema : plan.field_schemas) {
    field_keys.push_back(schema.key);
    // When a key occurs twice, the first schema stays and the later one adds no field.
    if (!model::has_field_key(project.fields, schema.key)) {
      project.fields.push_back({schema.key, schema.label, model::FieldKind::text()});
    }
  }
  // Each plan board becomes a new board here; unlike apply_board, equal names are not merged.
  for (const ImportBoard& plan_board : plan.boards) {
    // Trimmed before the story check, so " Story " also becomes the story board.
    model::Board board = new_import_board(std::string(model::trim_white_space(plan_board.name)));
    if (board.role == model::BoardRole::Story && !field_keys.empty()) {
      board.settings.card_face_fields = field_keys;
      board.settings.emphasized_fields = field_keys;
    }
    for (const records::ImportColumn& plan_column : plan_board.columns) {
      board.columns.push_back(model::Column::create(std::string(model::trim_white_space(plan_column.name))));
      const std::string column_id = board.columns.back().id;
      place_cards(plan_column, board, column_id, project);
    }
    if (board.columns.empty()) board.add_story_column();
    apply_import_board_layout(board, plan_board);
    project.boards.push_back(std::move(board));
  }
  if (plan.boards.empty()) project.boards.push_back(model::new_story_board());
  // The first board named "story" becomes the default; if there is none, the default stays as
  // Project::create left it.
  for (const model::Board& board : project.boards) {
    if (is_story_name(board.name)) {
      project.default_board_id = board.id;
      break;
    }
  }
  return project;
}

}  // namespace norvi::import
