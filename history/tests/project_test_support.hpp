#pragma once

// Small projects for the snapshot and recorder tests, built with the model's own rules.

#include <string>
#include <string_view>

#include "core/model/project.hpp"

namespace norvi::history::testing {

// A project with two cards (bodies held, "Second" listed before "First" so that list order and
// id order differ), a kanban board holding both, a saved filter and a text field.
inline model::Project sample_project() {
  model::Project project = model::Project::create("Sample");
  model::Card second = model::Card::create("Second");
  second.id = "card-b";
  second.set_body("The second card.\n");
  model::Card first = model::Card::create("First");
  first.id = "card-a";
  first.set_body("The first card, with more words.\n");
  first.fields.emplace("mood", std::string("calm"));
  project.push_card(std::move(second));
  project.push_card(std::move(first));

  model::Board board = model::Board::new_kanban("Plot");
  board.id = "board-1";
  model::Column& column = board.add_story_column();
  const std::string column_id = column.id;
  board.append_card_to_column("card-b", column_id);
  board.append_card_to_column("card-a", column_id);
  project.push_board(std::move(board));
  project.default_board_id = "board-1";

  project.filters.push_back(model::SavedFilter{
      "filter-1", "Calm", {model::criterion::FieldMatch{"mood", model::FieldMatchKind::Exact, "calm"}}});
  project.fields.push_back(model::FieldSchema{"mood", "Mood", model::FieldKind::text()});
  return project;
}

// The card's body replaced (summary recomputed): a card edit.
inline model::Project with_body(model::Project project, std::string_view card_id, std::string body) {
  project.card_by_id(card_id)->set_body(std::move(body));
  return project;
}

}  // namespace norvi::history::testing
