#pragma once

// Building blocks of new projects: the Story board, the shipped templates' fields and
// columns, the novel's reference boards and the Characters guide card.

#include "core/model/project.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace norvi::model {

struct ShippedTemplate {
  std::string_view id;                     // "shipped:Novel" and so on
  std::vector<FieldSchema> fields;         // the default fields, in order
  std::vector<std::string> story_columns;  // the Story board's columns, left to right
  bool screenplay_mode = false;
};

// The shipped template with exactly this id, or nothing.
const ShippedTemplate* find_shipped_template(std::string_view template_id);

// A kanban board "Story" with the Story role, one column "Story" and a section tree of it.
Board new_story_board();

// For a shipped template: replaces the field catalogue with the template's fields and sets
// the first board's card-face and emphasized fields. Any other id changes nothing.
void default_project_fields(Project& project, std::string_view template_id);

// Adds the novel's reference boards (Settings, Characters, Notes) and records the board order.
void template_boards(Project& project);

// Adds one reference board, with the shared "aliases" field and one text field per label whose
// key is free.
void template_board(Project& project, std::string name, const std::vector<std::string>& columns,
                    const std::vector<std::string>& labels,
                    const std::vector<std::string>& face_keys,
                    const std::vector<std::string>& emphasized_keys, std::string scaffold);

// Puts the guide card at the end of the first column of the board named "Characters".
void add_characters_guide_card(Project& project);

}  // namespace norvi::model
