/*
 * Keeps the identity of the tools in one table and their definitions for the model in another, and
 * answers lookups from both. The row position in kTools is the tool index, so tool_name and
 * tool_display_name read a row directly, while tool_index_by_name searches for it.
 * ai_tool_catalogue walks definitions() instead and builds each JSON definition with
 * parameter_schema and tool_schema_json. The two tables are joined only by the tool's name, which
 * must be spelled alike in both. Nothing here changes after start, so there is no order in which
 * the functions have to be called.
 */
#include "ai/tools/catalogue.hpp"

#include <array>
#include <initializer_list>

namespace norvi::ai {
namespace {

// A row's place in kTools must equal the constant of the same name in the header: trash_card is 35
// there and has 35 rows before it here. The array size stops a row too many from compiling, but a
// row too few compiles and leaves an empty row at the end, and a row out of place gives a tool
// another's name.
struct ToolRow {
  std::string_view name;
  std::string_view display_name;
};

// Names and display names in tool-index order.
constexpr std::array<ToolRow, kToolCount> kTools{{
    ToolRow{"get_board_outline", "Read board outline"},
    ToolRow{"get_card_metadata", "Read card details"},
    ToolRow{"list_board_columns", "Read board columns"},
    ToolRow{"get_card_body", "Read card body"},
    ToolRow{"list_boards", "List boards"},
    ToolRow{"get_board_settings", "Read board settings"},
    ToolRow{"list_project_fields", "List project fields"},
    ToolRow{"get_timeline_placements", "Read Timeline"},
    ToolRow{"search_cards", "Search cards"},
    ToolRow{"get_screen_context", "Refresh screen context"},
    ToolRow{"read_conversation_history", "Read chat history"},
    ToolRow{"search_project_memory", "Search project memory"},
    ToolRow{"read_project_memory", "Read project memory"},
    ToolRow{"remember_project_fact", "Remember project fact"},
    ToolRow{"forget_project_fact", "Forget project fact"},
    ToolRow{"create_card", "Create card"},
    ToolRow{"rename_card", "Rename card"},
    ToolRow{"set_card_fields", "Set card fields"},
    ToolRow{"place_card_on_board", "Place card on board"},
    ToolRow{"unplace_card", "Remove card from board"},
    ToolRow{"place_card_on_timeline", "Place card on Timeline"},
    ToolRow{"create_card_on_timeline", "Create card on Timeline"},
    ToolRow{"create_board", "Create board"},
    ToolRow{"add_column", "Add column"},
    ToolRow{"rename_column", "Rename column"},
    ToolRow{"delete_column", "Delete column"},
    ToolRow{"set_column_card_order", "Set card order"},
    ToolRow{"set_section_column_order", "Set column order"},
    ToolRow{"move_column_to_section", "Move column to section"},
    ToolRow{"add_section", "Add section"},
    ToolRow{"insert_section", "Insert section"},
    ToolRow{"rename_section", "Rename section"},
    ToolRow{"delete_section", "Delete section"},
    ToolRow{"set_section_order", "Set section order"},
    ToolRow{"delete_board", "Delete board"},
    ToolRow{"trash_card", "Move card to Trash"},
    ToolRow{"write_card_body", "Write card body"},
    ToolRow{"append_card_body", "Append card body"},
    ToolRow{"create_note_with_body", "Create research note"},
    ToolRow{"split_card", "Split card"},
    ToolRow{"combine_cards", "Combine cards"},
}};

// One parameter of a definition: its JSON type, whether it is required, and the optional
// description and enumerated values. Array parameters take text items.
struct P {
  const char* name;
  // A JSON Schema type name, copied as it stands into the definition. "array" also makes
  // parameter_schema add the item type.
  const char* type;
  bool required;
  // Null means that the definition carries no description key; the pointer must not be read
  // without that test.
  const char* description;
  // Empty means that the value is free. Only the pointers are held, which works because they point
  // to string literals.
  std::initializer_list<const char*> values;
};

// A definition without parameters, such as list_boards, still yields an object schema, with empty
// properties and an empty required list.
struct Definition {
  const char* name;
  const char* description;
  std::initializer_list<P> parameters;
};

// The definitions in catalogue order (which differs from the tool-index order at positions 1
// and 2).
const std::initializer_list<Definition>& definitions() {
  // The list is static because the function returns a reference to it and an initializer_list does
  // not own its elements; as a plain local it would be gone on return. The parameter names are the
  // keys the tools look up, so renaming one here means changing its reader too:
  // board_structure.cpp reads "section" and "column" as the alternatives to "sectionId" and
  // "columnId". The list has no fixed size, so the compiler does not notice a tool that has a row
  // in kTools but no definition here.
  static const std::initializer_list<Definition> list = {
{"get_board_outline",
     "Read board sections, columns, and card titles with 0-based indexes. Read this before any structure or order edit",
     {P{"board", "string", true, "Board name or id", {}}}},
    {"list_board_columns",
     "Read columns for a board",
     {P{"board", "string", true, "Board name or id", {}}}},
    {"get_card_metadata",
     "Read a card title, fields, and placements",
     {P{"card", "string", true, "Card title or id", {}}}},
    {"get_card_body",
     "Read a card body, including Story. Prefer card id from a recent tool result; after splits, titles and line numbers change",
     {P{"card", "string", true, "Card title or id", {}}}},
    {"list_boards",
     "List project boards",
     {}},
    {"get_board_settings",
     "Read role, kind, and settings for a board",
     {P{"board", "string", true, "Board name or id", {}}}},
    {"list_project_fields",
     "List project field definitions",
     {}},
    {"get_timeline_placements",
     "Read ordered Timeline items",
     {P{"board", "string", true, "Board name or id", {}}}},
    {"search_cards",
     "Search card titles, fields, and bodies",
     {P{"query", "string", true, nullptr, {}}}},
    {"get_screen_context",
     "Read the current minimal screen context",
     {}},
    {"read_conversation_history",
     "Read bounded excerpts from the stored chat conversation when the summary is not enough",
     {P{"query", "string", false, nullptr, {}}, P{"offset", "integer", false, nullptr, {}}, P{"limit", "integer", false, nullptr, {}}}},
    {"search_project_memory",
     "Search durable project memory (preferences and prior decisions) by keyword",
     {P{"query", "string", true, "Keywords to find in project memory", {}}}},
    {"read_project_memory",
     "Read project memory summary, handbook, or one evidence note. target: summary | handbook | evidence id",
     {P{"target", "string", false, "summary, handbook, or evidence id from search", {}}}},
    {"remember_project_fact",
     "Store a durable project preference or decision in project memory (applies immediately). Use when the author says remember this.",
     {P{"fact", "string", true, "Short preference or decision to keep", {}}}},
    {"forget_project_fact",
     "Remove a matching durable note from project memory (applies immediately). Use when the author says forget that.",
     {P{"fact", "string", true, "Text matching the memory to remove", {}}}},
    {"create_card",
     "Create an empty card, optionally on a board",
     {P{"title", "string", true, nullptr, {}}, P{"board", "string", false, nullptr, {}}, P{"column", "string", false, nullptr, {}}}},
    {"rename_card",
     "Rename a card without changing its body",
     {P{"card", "string", true, nullptr, {}}, P{"title", "string", true, nullptr, {}}}},
    {"set_card_fields",
     "Set field values on a card. Object keys must be field keys from list_project_fields (not labels).",
     {P{"card", "string", true, nullptr, {}}, P{"fields", "object", true, "Map of field key → value. Use keys from list_project_fields, not display labels.", {}}}},
    {"place_card_on_board",
     "Place or move a card on a board",
     {P{"card", "string", true, nullptr, {}}, P{"board", "string", true, nullptr, {}}, P{"column", "string", false, nullptr, {}}}},
    {"unplace_card",
     "Remove a card from a board without deleting it",
     {P{"card", "string", true, nullptr, {}}, P{"board", "string", true, nullptr, {}}}},
    {"place_card_on_timeline",
     "Place a card on a Timeline before another card",
     {P{"card", "string", true, nullptr, {}}, P{"board", "string", true, nullptr, {}}, P{"beforeCard", "string", false, nullptr, {}}}},
    {"create_card_on_timeline",
     "Create an empty titled card on a Timeline",
     {P{"title", "string", true, nullptr, {}}, P{"board", "string", true, nullptr, {}}, P{"beforeCard", "string", false, nullptr, {}}}},
    {"create_board",
     "Create a new board or Timeline only when the author asked for a new board/Timeline. Never for a chapter column — use add_column. Chapter-style names (Chapter 3, CHAPTER III, Ch. II) are refused",
     {P{"name", "string", true, nullptr, {}}, P{"role", "string", false, nullptr, {"story", "notes", "tasks"}}, P{"kind", "string", false, nullptr, {"kanban", "timeline"}}}},
    {"add_column",
     "Add a column (swimlane) to an existing kanban board. Prefer this when the author says column, chapter grouping, or chapter N on a board. Pass section to add it to one section's strip",
     {P{"board", "string", true, nullptr, {}}, P{"name", "string", true, nullptr, {}}, P{"section", "string", false, "Section id from get_board_outline; omit for the first strip", {}}}},
    {"rename_column",
     "Rename a column on a kanban board",
     {P{"board", "string", true, nullptr, {}}, P{"column", "string", true, nullptr, {}}, P{"name", "string", true, nullptr, {}}}},
    {"delete_column",
     "Remove a column from a kanban board. Cards stay in the project; a board keeps at least one column",
     {P{"board", "string", true, nullptr, {}}, P{"column", "string", true, nullptr, {}}}},
    {"set_column_card_order",
     "Set the card order inside one column. cardIds must list every card in that column exactly once, in the order you want; omitting, repeating, or inventing an id is an error. Re-read get_board_outline first. Do not nudge cards one step at a time",
     {P{"board", "string", true, nullptr, {}}, P{"column", "string", true, "Column id from get_board_outline", {}}, P{"cardIds", "array", true, "Every card id in that column, in the new order", {}}}},
    {"set_section_column_order",
     "Set the left-to-right column order inside one section's strip. columnIds must list every column in that section exactly once. Re-read get_board_outline first",
     {P{"board", "string", true, nullptr, {}}, P{"section", "string", true, "Section id from get_board_outline (a section that holds columns)", {}}, P{"columnIds", "array", true, "Every column id in that section, in the new order", {}}}},
    {"move_column_to_section",
     "Move a column into another section's strip at an optional 0-based index",
     {P{"board", "string", true, nullptr, {}}, P{"column", "string", true, nullptr, {}}, P{"section", "string", true, "Destination section id (must hold columns)", {}}, P{"index", "integer", false, "0-based position in the destination strip; omit for the end", {}}}},
    {"add_section",
     "Add an empty section band below the existing sections of a kanban board",
     {P{"board", "string", true, "Board name or id", {}}}},
    {"insert_section",
     "Insert an empty section above, below, or nested inside an existing section",
     {P{"board", "string", true, nullptr, {}}, P{"section", "string", true, "Existing section id to insert next to", {}}, P{"relation", "string", false, nullptr, {"above", "below", "child"}}}},
    {"rename_section",
     "Rename a section on a kanban board",
     {P{"board", "string", true, nullptr, {}}, P{"section", "string", true, nullptr, {}}, P{"name", "string", true, nullptr, {}}}},
    {"delete_section",
     "Remove a section; its columns or nested sections move up to the parent, as in the board UI",
     {P{"board", "string", true, nullptr, {}}, P{"section", "string", true, nullptr, {}}}},
    {"set_section_order",
     "Set the top-to-bottom order of sibling sections. sectionIds must list every sibling exactly once. Omit parentSection for the board's top-level sections",
     {P{"board", "string", true, nullptr, {}}, P{"sectionIds", "array", true, "Every sibling section id, in the new order", {}}, P{"parentSection", "string", false, "Parent section id when reordering nested sections", {}}}},
    {"delete_board",
     "Delete a board the author asked to remove (for example a mistaken chapter board). Default keeps cards. Set deleteCards true only when they also want those cards trashed",
     {P{"board", "string", true, nullptr, {}}, P{"deleteCards", "boolean", false, nullptr, {}}}},
    {"trash_card",
     "Move a card to Trash",
     {P{"card", "string", true, "Card title or id", {}}}},
    {"write_card_body",
     "Replace a non-Story card body",
     {P{"card", "string", true, nullptr, {}}, P{"body", "string", true, nullptr, {}}}},
    {"append_card_body",
     "Append to a non-Story card body",
     {P{"card", "string", true, nullptr, {}}, P{"body", "string", true, nullptr, {}}}},
    {"create_note_with_body",
     "Create a titled non-Story note with a body",
     {P{"title", "string", true, nullptr, {}}, P{"body", "string", true, nullptr, {}}, P{"board", "string", false, nullptr, {}}}},
    {"split_card",
     "Split a card body at a Markdown line without changing wording; works on Story. Applied results include source/new card ids and sourceLineCount for follow-up calls. For multiple scenes, call repeatedly (highest atLine first on the same card) without asking whether to continue",
     {P{"card", "string", true, "Card title or id (prefer id from a recent tool result)", {}}, P{"atLine", "integer", true, "1-based Markdown line where the new card starts", {}}, P{"newTitle", "string", false, nullptr, {}}, P{"board", "string", false, nullptr, {}}}},
    {"combine_cards",
     "Combine two cards into the first without changing wording; works on Story",
     {P{"first", "string", true, "Surviving card title or id", {}}, P{"second", "string", true, "Card to merge then remove", {}}}},
  };
  return list;
}

// Writes only the keys that say something. The role of create_board becomes a type of "string"
// with an enum of story, notes and tasks and no description, while cardIds becomes a type of
// "array" with its description and items of type "string".
json::Value parameter_schema(const P& parameter) {
  json::Object schema;
  schema.set("type", parameter.type);
  if (parameter.description != nullptr) schema.set("description", parameter.description);
  // An empty enum would permit no value at all under JSON Schema, so the key is left out when
  // there is nothing to list.
  if (parameter.values.size() != 0) {
    json::Array values;
    for (const char* value : parameter.values) values.emplace_back(value);
    schema.set("enum", std::move(values));
  }
  // Wrapped in a string_view to compare the characters; == on two plain char pointers would
  // compare addresses.
  if (std::string_view(parameter.type) == "array") {
    json::Object items;
    items.set("type", "string");
    schema.set("items", std::move(items));
  }
  return schema;
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a class is added. The return after it serves values outside the enumeration.
std::string_view tool_class_spelling(AiToolClass tool_class) {
  switch (tool_class) {
    case AiToolClass::read: return "read";
    case AiToolClass::edit: return "edit";
    case AiToolClass::destructive: return "destructive";
    case AiToolClass::memory: return "memory";
  }
  return "edit";
}

// Depends on the order of the indexes. Up to 12 is read, and since those have already returned,
// the second test catches just 13 and 14. Then delete_column (25) is picked out by the switch,
// while create_card (15) falls to the default. A new tool that alters or removes something for
// good has to be added to the switch, or it counts as an ordinary edit. kNoTool (255) also ends as
// edit, so an unknown name has to be caught before its class is asked for.
AiToolClass tool_class(AiTool tool) {
  if (tool <= tool::read_project_memory) return AiToolClass::read;
  if (tool <= tool::forget_project_fact) return AiToolClass::memory;
  switch (tool) {
    case tool::delete_column:
    case tool::delete_section:
    case tool::delete_board:
    case tool::trash_card: return AiToolClass::destructive;
    default: return AiToolClass::edit;
  }
}

// Goes through the rows in order, which is cheap for 41 entries. The cast loses nothing, because
// the highest index is 40, and for the same reason kNoTool at 255 cannot be mistaken for a row.
AiTool tool_index_by_name(std::string_view name) {
  for (std::size_t index = 0; index < kTools.size(); ++index) {
    if (kTools[index].name == name) return static_cast<AiTool>(index);
  }
  return kNoTool;
}

// The bound makes kNoTool and any index from 41 up answer with an empty name instead of reading
// past the table. The view points to a string literal, so it stays valid for the whole run.
std::string_view tool_name(AiTool tool) { return tool < kTools.size() ? kTools[tool].name : std::string_view(); }

// Returns an owned string, because for an unknown name the text comes from the caller's view,
// which may not last. "trash_card" gives "Move card to Trash", and "my_tool" comes back as
// "my_tool".
std::string tool_display_name(std::string_view name) {
  const AiTool tool = tool_index_by_name(name);
  // The test must come before the row is read, since kNoTool would index row 255 of a table with
  // 41.
  return std::string(tool == kNoTool ? name : kTools[tool].display_name);
}

// Puts the parts together without checking them: the name is not looked up in kTools, and the
// entries of required are not compared with the properties. The properties are taken by value so
// that a caller can move them in.
json::Value tool_schema_json(std::string_view name, std::string_view description, json::Object properties,
                             const std::vector<std::string>& required) {
  json::Object parameters;
  parameters.set("type", "object");
  parameters.set("properties", std::move(properties));
  // Set even when nothing is required, so readers of the definition find the key for each tool.
  parameters.set("required", json::string_array_value(required));
  json::Object definition;
  definition.set("name", name);
  definition.set("description", description);
  definition.set("parameters", std::move(parameters));
  return definition;
}

// The position of an entry is not its tool index: entry 1 is list_board_columns, whose index is 2.
// Code that holds an entry has to go through the name and tool_index_by_name to reach the tool.
json::Array ai_tool_catalogue() {
  json::Array catalogue;
  // Only makes room; the number of entries is decided by definitions().
  catalogue.reserve(kToolCount);
  for (const Definition& definition : definitions()) {
    // Both are made anew for each definition, so the move further down leaves nothing behind for
    // the next tool.
    json::Object properties;
    std::vector<std::string> required;
    for (const P& parameter : definition.parameters) {
      properties.set(parameter.name, parameter_schema(parameter));
      // Required names keep the order of the parameters. For add_column the properties are board,
      // name and section, and required holds board and name.
      if (parameter.required) required.emplace_back(parameter.name);
    }
    catalogue.push_back(tool_schema_json(definition.name, definition.description, std::move(properties), required));
  }
  return catalogue;
}

}  // namespace norvi::ai
