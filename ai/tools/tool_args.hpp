#pragma once

// Reading the arguments a model writes for a tool call: texts and counts, references to cards,
// boards and columns by id or by title, and the project snapshot the tools read.
//
// Two reader families: the model-facing ones (`arg_card_ref`, `arg_board_ref`) whose refusals
// name the read tool to call next, and the applier's short-worded ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

// The value under `key` when it is a JSON string; none for any other type or an absent key.
const std::string* text_arg(const json::Value& arguments, std::string_view key);
// A JSON integer of zero or more, written without fraction or exponent; none otherwise.
std::optional<std::uint64_t> count_arg(const json::Value& arguments, std::string_view key);

// A title or name matches a reference when both have the same bytes once A-Z are folded.
bool title_matches(std::string_view title, std::string_view reference);

const model::Card* find_card(const std::vector<model::Card>& cards, std::string_view reference);
const model::Board* find_board(const std::vector<model::Board>& boards, std::string_view reference);

// ---- Model-facing readers ("cardId" then "card"; "boardId" then "board")

Result<const model::Card*> arg_card_ref(const std::vector<model::Card>& cards, const json::Value& arguments);
Result<const model::Board*> arg_board_ref(const std::vector<model::Board>& boards, const json::Value& arguments);

// ---- The applier's readers

workspace::WorkspaceResult<std::string> find_card_arg(const std::vector<model::Card>& cards,
                                                      const json::Value& arguments);
workspace::WorkspaceResult<std::string> find_board_arg(const std::vector<model::Board>& boards,
                                                       const json::Value& arguments);
workspace::WorkspaceResult<std::string> find_column_arg(const std::vector<model::Board>& boards,
                                                        std::string_view board_id, const json::Value& arguments);
workspace::WorkspaceResult<std::string> required_string_arg(const json::Value& arguments, std::string_view key);
workspace::WorkspaceResult<std::string> required_id_arg(const std::vector<model::Card>& cards,
                                                        const json::Value& arguments, std::string_view key,
                                                        std::string_view alternative_key);

// A copy of the window's project with every card body loaded; the window's session is left as
// it is. "No project is open." for a window without a project.
Result<model::Project> open_project_snapshot(workspace::Workspace& workspace, std::string_view window);

}  // namespace norvi::ai
