#pragma once

// Putting an import plan into a project in memory: the checks a plan must pass, filling an open
// project (boards and columns matched by name, or one target column for a one-column plan), and
// building a new project from a plan. Nothing here reads or writes files.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/model/project.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

// The first fault of the plan's title, board names, column names and card titles, in order.
Status validate_import_plan(const records::ImportPlan& plan);

// Adds the plan's cards to the project; answers how many were made. A refused plan leaves the
// project as it was.
Result<std::uint64_t> apply_import_plan(const records::ImportPlan& plan, model::Project& project,
                                        const std::optional<std::string>& board_id,
                                        const std::optional<std::string>& column_id);

model::Card new_card_from_import(const records::ImportCard& card);

// Gives a board whose columns exist the plan board's section tree (or a root holding them all).
void apply_import_board_layout(model::Board& board, const records::ImportBoard& plan_board);

model::SectionNode import_sections_to_section_tree(const records::ImportSectionNode& node, const model::Board& board,
                                                   std::set<std::string>& taken_column_ids);

// A new project named `name` (already trimmed) from the plan.
Result<model::Project> project_from_import_plan(const records::ImportPlan& plan, std::string name);

}  // namespace norvi::import
