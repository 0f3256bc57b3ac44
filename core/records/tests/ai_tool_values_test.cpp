/*
 * Checks the JSON values built from model records for the AI tools: field definitions, search
 * hits, board columns, board settings and card fields. Each list or map is built in C++ and the
 * compact text of its value is compared as a whole. Keys come out in alphabetical order in these
 * goldens, whatever order the records or the initialisers have.
 */
#include "core/records/ai_tool_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/writer.hpp"

namespace norvi::records {
namespace {

// Sorting applies inside nested objects too, so options stands before type. A text field's kind
// has the type alone, with no empty options list.
TEST(AiToolValues, FieldDefinitions) {
  EXPECT_EQ(json::to_compact_text(field_schemas_to_value({})), "[]");
  const std::vector<model::FieldSchema> fields = {
      {"status", "Status", model::FieldKind::select({"Draft", "Final"})},
      {"pov", "POV", model::FieldKind::text()},
  };
  EXPECT_EQ(json::to_compact_text(field_schemas_to_value(fields)),
            R"([{"key":"status","kind":{"options":["Draft","Final"],"type":"select"},"label":"Status"},)"
            R"({"key":"pov","kind":{"type":"text"},"label":"POV"}])");
}

TEST(AiToolValues, HitsColumnsAndBoardSettings) {
  EXPECT_EQ(json::to_compact_text(card_search_hits_to_value({{"c1", "Title", "…preview…"}})),
            R"([{"card":"c1","preview":"…preview…","title":"Title"}])");
  model::Column empty;
  empty.id = "col1";
  empty.name = "Ideas";
  // The copy takes the name along, so both columns are expected to be called "Ideas".
  model::Column full = empty;
  full.id = "col2";
  full.placements.push_back(model::Placement{"c9"});
  EXPECT_EQ(json::to_compact_text(board_columns_to_value({empty, full})),
            R"([{"id":"col1","name":"Ideas","placements":[]},{"id":"col2","name":"Ideas","placements":[{"card":"c9"}]}])");
  // A board without a role gives JSON null, not an empty string.
  EXPECT_TRUE(board_role_to_value(std::nullopt).is_null());
  EXPECT_EQ(board_role_to_value(model::BoardRole::Notes), json::Value("notes"));
  EXPECT_EQ(board_kind_to_value(model::BoardKind::Timeline), json::Value("timeline"));
}

TEST(AiToolValues, CardFieldValues) {
  EXPECT_EQ(json::to_compact_text(card_fields_to_value({})), "{}");
  // JSON has no NaN, so that number becomes null, while its key stays. The whole number 3.0 keeps
  // its decimal part, and words, entered first, is written last.
  model::CardFields fields{{"words", 3.0},
                           {"done", false},
                           {"tags", std::vector<std::string>{"a", "b"}},
                           {"odd", std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_EQ(json::to_compact_text(card_fields_to_value(fields)),
            R"({"done":false,"odd":null,"tags":["a","b"],"words":3.0})");
}

}  // namespace
}  // namespace norvi::records
