/*
 * Turns ids and section references written by a model into checked values, or into a refusal the
 * model can act on. read_id_list drives next_id_from_json_array, which keeps its place in the
 * caller's position, while resolve_section_ref works alone on the boards it is given.
 */
#include "ai/tools/ai_refs.hpp"

#include <fmt/format.h>

#include "core/model/text_rules.hpp"
#include "workspace/paths.hpp"

namespace norvi::ai {

using workspace::equals_ignoring_ascii_case;
using workspace::WorkspaceError;

WorkspaceResult<std::optional<std::string>> next_id_from_json_array(const json::Array& elements,
                                                                    std::size_t& position,
                                                                    std::span<const std::string_view> key_names) {
  if (position >= elements.size()) return std::optional<std::string>{};
  const json::Value& element = elements[position];
  // An element that is not text becomes an empty view, so it meets the same refusal as a blank
  // one.
  const std::string_view id = element.is_string() ? model::trim_white_space(element.as_string()) : std::string_view();
  if (id.empty()) {
    const std::string_view key = key_names.empty() ? std::string_view("ids") : key_names.front();
    return WorkspaceError::message(fmt::format("{} must contain only ids", key));
  }
  // Moves on only after success; on a refusal the position still points at the bad element.
  ++position;
  return std::optional<std::string>(std::string(id));
}

WorkspaceResult<std::vector<std::string>> read_id_list(const json::Array& elements,
                                                       std::span<const std::string_view> key_names) {
  std::vector<std::string> ids;
  std::size_t position = 0;
  while (true) {
    WorkspaceResult<std::optional<std::string>> next = next_id_from_json_array(elements, position, key_names);
    if (!next) return next.error();
    // An empty optional marks the end of the array, so an empty array gives an empty list and no
    // refusal.
    if (!next->has_value()) return ids;
    ids.push_back(std::move(**next));
  }
}

WorkspaceResult<std::string> resolve_section_ref(const std::vector<model::Board>& boards, std::string_view board_id,
                                                 std::string_view reference) {
  for (const model::Board& board : boards) {
    if (board.id != board_id) continue;
    // A board without sections ends in the same refusal as an unknown board or section.
    if (!board.sections) break;
    const std::vector<const model::SectionNode*> sections = board.sections->flatten();
    for (const model::SectionNode* section : sections) {
      // Ids must match exactly. Both tests run on each section in turn, so an earlier section
      // matching by name wins over a later one matching by id.
      if (section->id == reference || equals_ignoring_ascii_case(section->name, reference)) return section->id;
    }
    break;
  }
  return WorkspaceError::message(fmt::format(
      "section \u201c{}\u201d is not on this board. Re-read get_board_outline for the current ids and order, then retry.",
      reference));
}

}  // namespace norvi::ai
