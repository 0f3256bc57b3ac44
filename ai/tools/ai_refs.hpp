#pragma once

// The arguments a model writes for the AI actions that change a project: lists of card or board
// ids, and references to a board's sections by id or by name. Refusals are worded so that the
// model can correct itself.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/board.hpp"
#include "workspace/errors.hpp"

namespace norvi::ai {

using workspace::WorkspaceResult;

// One step of reading an id list: the trimmed text at `position` (which then moves on), none at
// the end of the array, or the refusal "<first key name> must contain only ids" for an element
// that is not a text or is blank. `key_names` are the argument's accepted keys.
WorkspaceResult<std::optional<std::string>> next_id_from_json_array(const json::Array& elements,
                                                                    std::size_t& position,
                                                                    std::span<const std::string_view> key_names);

// Every id of the array in order (duplicates kept), or the first refusal.
WorkspaceResult<std::vector<std::string>> read_id_list(const json::Array& elements,
                                                       std::span<const std::string_view> key_names);

// The id of the first section of the board (pre-order) whose id is the reference or whose name
// equals it ignoring ASCII case. Otherwise the refusal that quotes the
// reference and asks for get_board_outline.
WorkspaceResult<std::string> resolve_section_ref(const std::vector<model::Board>& boards, std::string_view board_id,
                                                 std::string_view reference);

}  // namespace norvi::ai
