// The tool catalogue: lookup by name, display names, classes and the definitions.

#include "ai/tools/catalogue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/writer.hpp"

namespace norvi::ai {
namespace {

// Checks that a tool's name, number, display name, class and definition agree. A tool is a plain
// number here and the tests write some of these numbers out, so inserting or reordering tools
// breaks them on purpose-built rows as well as in the definitions. The definitions are listed in
// number order except for two neighbours that are swapped, which the last test fixes. Schemas are
// compared as compact JSON text, so their wording counts too.
std::string text(const json::Value& value) { return json::to_compact_text(value); }

TEST(ToolCatalogue, NamesAreFoundExactly) {
  struct Case {
    std::string_view name;
    AiTool expected;
  };
  // A capital letter, a trailing blank or a missing last letter is enough to find nothing; there
  // is no nearest match.
  for (const Case& c : {Case{"get_card_metadata", 1}, Case{"list_board_columns", 2}, Case{"combine_cards", 40},
                        Case{"", kNoTool}, Case{"List_boards", kNoTool}, Case{"list_boards ", kNoTool},
                        Case{"list_board", kNoTool}}) {
    EXPECT_EQ(tool_index_by_name(c.name), c.expected) << c.name;
  }
  // Going from number to name and back must give the same number, so two tools sharing a name
  // would fail here.
  for (AiTool tool = 0; tool < kToolCount; ++tool) EXPECT_EQ(tool_index_by_name(tool_name(tool)), tool);
}

TEST(ToolCatalogue, DisplayNamesAndClasses) {
  EXPECT_EQ(tool_display_name("trash_card"), "Move card to Trash");
  EXPECT_EQ(tool_display_name("create_note_with_body"), "Create research note");
  // A name the catalogue does not know comes back unchanged instead of failing.
  EXPECT_EQ(tool_display_name("rename_cards"), "rename_cards");
  struct Case {
    AiTool tool;
    AiToolClass expected;
  };
  // The rows 12 to 15 stand at the borders between reading, memory and editing. Destructive tools
  // are not one range: 32 and 34 are destructive but 33, between them, is an edit, so a simple
  // comparison of numbers cannot decide the class.
  for (const Case& c : {Case{12, AiToolClass::read}, Case{13, AiToolClass::memory}, Case{14, AiToolClass::memory},
                        Case{15, AiToolClass::edit}, Case{25, AiToolClass::destructive},
                        Case{32, AiToolClass::destructive}, Case{33, AiToolClass::edit},
                        Case{34, AiToolClass::destructive}, Case{35, AiToolClass::destructive},
                        Case{40, AiToolClass::edit}}) {
    EXPECT_EQ(tool_class(c.tool), c.expected) << int(c.tool);
  }
}

TEST(ToolCatalogue, DefinitionsComeInCatalogueOrderWithTheirSchemas) {
  const json::Array catalogue = ai_tool_catalogue();
  ASSERT_EQ(catalogue.size(), kToolCount);
  // A second call must give an equal list.
  EXPECT_EQ(catalogue, ai_tool_catalogue());
  std::vector<std::string> names;
  for (const json::Value& definition : catalogue) names.push_back(definition.find("name")->as_string());
  EXPECT_THAT(std::vector<std::string>(names.begin(), names.begin() + 4),
              ::testing::ElementsAre("get_board_outline", "list_board_columns", "get_card_metadata", "get_card_body"));
  for (std::size_t position = 0; position < names.size(); ++position) {
    const AiTool tool = tool_index_by_name(names[position]);
    EXPECT_NE(tool, kNoTool);
    // Positions 1 and 2 are swapped against the numbers: position 1 holds list_board_columns,
    // which is tool 2, and position 2 holds get_card_metadata, tool 1. Elsewhere position and
    // number are the same.
    if (position != 1 && position != 2) {
      EXPECT_EQ(tool, position);
    }
  }
  // Finds a schema by tool name, so the checks do not depend on position. An unknown name gives
  // "missing", which fails the comparison.
  const auto parameters = [&](std::string_view name) {
    for (const json::Value& definition : catalogue) {
      if (definition.find("name")->as_string() == name) return text(*definition.find("parameters"));
    }
    return std::string("missing");
  };
  // Tools without arguments still carry a full object schema, with empty properties and an empty
  // required list.
  for (std::string_view name : {"list_boards", "list_project_fields", "get_screen_context"}) {
    EXPECT_EQ(parameters(name), R"({"properties":{},"required":[],"type":"object"})") << name;
  }
  EXPECT_EQ(parameters("read_project_memory"),
            R"({"properties":{"target":{"description":"summary, handbook, or evidence id from search","type":"string"}},"required":[],"type":"object"})");
  // The whole definition is compared, including the description the model reads, so a change of
  // wording must be repeated here.
  EXPECT_EQ(text(catalogue[26]),
            R"({"description":"Set the card order inside one column. cardIds must list every card in that column exactly once, in the order you want; omitting, repeating, or inventing an id is an error. Re-read get_board_outline first. Do not nudge cards one step at a time","name":"set_column_card_order","parameters":{"properties":{"board":{"type":"string"},"cardIds":{"description":"Every card id in that column, in the new order","items":{"type":"string"},"type":"array"},"column":{"description":"Column id from get_board_outline","type":"string"}},"required":["board","column","cardIds"],"type":"object"}})");
  EXPECT_EQ(parameters("create_board"),
            R"({"properties":{"kind":{"enum":["kanban","timeline"],"type":"string"},"name":{"type":"string"},"role":{"enum":["story","notes","tasks"],"type":"string"}},"required":["name"],"type":"object"})");
  EXPECT_EQ(parameters("set_card_fields"),
            "{\"properties\":{\"card\":{\"type\":\"string\"},\"fields\":{\"description\":\"Map of field key \u2192 "
            "value. Use keys from list_project_fields, not display labels.\",\"type\":\"object\"}},\"required\":["
            "\"card\",\"fields\"],\"type\":\"object\"}");
}

}  // namespace
}  // namespace norvi::ai
