#pragma once

// The fixed catalogue of the 41 tools a model may call: their identity (the tool index), the
// names models use, the names the author sees, their classes and the JSON definitions sent
// with every chat request (each provider family wraps them in its own form, in its file of
// ai/chat/families/).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace norvi::ai {

// The tool index, 0 to 40; kNoTool for a name that is no tool.
using AiTool = std::uint8_t;
inline constexpr AiTool kNoTool = 255;
inline constexpr std::size_t kToolCount = 41;

enum class AiToolClass { read, edit, destructive, memory };

// The tool indexes the other parts refer to by name.
namespace tool {
inline constexpr AiTool get_board_outline = 0, get_card_metadata = 1, list_board_columns = 2, get_card_body = 3,
                        list_boards = 4, get_board_settings = 5, list_project_fields = 6,
                        get_timeline_placements = 7, search_cards = 8, get_screen_context = 9,
                        read_conversation_history = 10, search_project_memory = 11, read_project_memory = 12,
                        remember_project_fact = 13, forget_project_fact = 14, create_card = 15, rename_card = 16,
                        set_card_fields = 17, place_card_on_board = 18, unplace_card = 19,
                        place_card_on_timeline = 20, create_card_on_timeline = 21, create_board = 22,
                        add_column = 23, rename_column = 24, delete_column = 25, set_column_card_order = 26,
                        set_section_column_order = 27, move_column_to_section = 28, add_section = 29,
                        insert_section = 30, rename_section = 31, delete_section = 32, set_section_order = 33,
                        delete_board = 34, trash_card = 35, write_card_body = 36, append_card_body = 37,
                        create_note_with_body = 38, split_card = 39, combine_cards = 40;
}  // namespace tool

// "read", "edit", "destructive", "memory".
std::string_view tool_class_spelling(AiToolClass tool_class);
// The class by the index ranges: 0-12 read, 13-14 memory, 25/32/34/35 destructive, else edit.
AiToolClass tool_class(AiTool tool);

// Exact, byte-for-byte lookup; kNoTool when no tool has that name.
AiTool tool_index_by_name(std::string_view name);
std::string_view tool_name(AiTool tool);
// The author-facing name of a tool name; any other text is answered unchanged.
std::string tool_display_name(std::string_view name);

// {"description", "name", "parameters": {"properties", "required", "type": "object"}}.
json::Value tool_schema_json(std::string_view name, std::string_view description, json::Object properties,
                             const std::vector<std::string>& required);

// The 41 definitions in catalogue order, built afresh on every call.
json::Array ai_tool_catalogue();

}  // namespace norvi::ai
