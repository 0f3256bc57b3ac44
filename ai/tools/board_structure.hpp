#pragma once

// The eleven tools that change a kanban board's layout: columns, sections and the orders of
// cards, columns and sections. Pure logic on a project value; refusals are written for the
// model and those about ids and orders send it back to get_board_outline.

#include "ai/tools/catalogue.hpp"
#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "workspace/errors.hpp"

namespace norvi::ai {

// Changes `project` in place. On a refusal the project may already hold the section tree made
// for the board (and, for a refused insertion next to the root, the new root): callers keep the
// project only on success.
workspace::WorkspaceStatus apply_board_structure_action(model::Project& project, AiTool tool,
                                                        const json::Value& arguments);

}  // namespace norvi::ai
