/*
 * Pins the JSON layout of the text expansions file, the grammar highlighting file and the answer
 * listing grammar spans. States are built in memory, compared with exact golden text, and read
 * back from text and from parsed values to show that both give the same record. Spans are only
 * written here. Failures are grouped by road: a message common to both is listed once, and an
 * overlong array is listed apart because its wording differs.
 */
#include "core/records/side_expansions.hpp"

#include <gtest/gtest.h>

#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using namespace side_testing;

TEST(SideExpansions, FileIsPrettyAndKeepsOrderAndRepeats) {
  // Neither reading nor writing drops or merges entries: the repeated trigger and the empty one
  // survive in order, so code that looks up triggers must expect both. In the golden raw text `\n`
  // is a backslash and an n, the escaped line break, while é appears as the character itself and
  // not as an escape.
  ProjectExpansionsState s{{{"sig", "Yours,\nA."}, {"sig", ""}, {"", "\u00e9"}}};
  constexpr std::string_view file = R"({
  "expansions": [
    {
      "trigger": "sig",
      "replacement": "Yours,\nA."
    },
    {
      "trigger": "sig",
      "replacement": ""
    },
    {
      "trigger": "",
      "replacement": "é"
    }
  ]
})";
  EXPECT_EQ(json::to_pretty(s), file);
  EXPECT_EQ(read_both<ProjectExpansionsState>(file), s);
  EXPECT_EQ(json::to_pretty(ProjectExpansionsState{}), "{\n  \"expansions\": []\n}");
}

TEST(SideExpansions, ReadingForms) {
  ProjectExpansionsState one{{{"a", "b"}}};
  EXPECT_EQ(read_both<ProjectExpansionsState>("{}"), ProjectExpansionsState{});
  EXPECT_EQ(read_both<ProjectExpansionsState>("[]"), ProjectExpansionsState{});
  // The three brackets are, from outside in, the state, its list of expansions and one expansion
  // with trigger and replacement.
  EXPECT_EQ(read_both<ProjectExpansionsState>(R"([[["a","b"]]])"), one);
  // Order in the object is free, and the unknown `enabled` is skipped.
  EXPECT_EQ(read_both<ProjectExpansionsState>(R"({"expansions":[{"enabled":true,"replacement":"b","trigger":"a"}]})"),
            one);
  // Absence and null differ here as well: `{}` gives an empty list, a null list is an error. In
  // `[5]` the 5 stands in the place of the list, hence "expected a sequence". When both members of
  // an expansion are missing, the first one, `trigger`, is named.
  expect_failures_on_both_roads<ProjectExpansionsState>({
      {R"({"expansions":null})", "invalid type: null, expected a sequence"},
      {R"([5])", "invalid type: integer `5`, expected a sequence"},
      {R"({"expansions":[3]})", "invalid type: integer `3`, expected struct TextExpansion"},
      {R"({"expansions":[{"trigger":"a"}]})", "missing field `replacement`"},
      {R"({"expansions":[{}]})", "missing field `trigger`"},
      {R"({"expansions":[["a"]]})", "invalid length 1, expected struct TextExpansion with 2 elements"},
      {R"({"expansions":[{"trigger":"a","replacement":null}]})", "invalid type: null, expected a string"},
      {R"("x")", R"(invalid type: string "x", expected struct ProjectExpansionsState)"},
  });
  expect_value_failures<ProjectExpansionsState>({{"[[],1]", "invalid length 2, expected fewer elements in array"}});
}

TEST(SideGrammar, FileAndAnswerLayout) {
  // An empty map closes on the same line, like an empty list.
  EXPECT_EQ(json::to_pretty(GrammarHighlightingState{true, {}}), "{\n  \"enabled\": true,\n  \"categories\": {}\n}");
  EXPECT_EQ(json::to_pretty(GrammarHighlightingState{false, {{"nouns", true}}}),
            "{\n  \"enabled\": false,\n  \"categories\": {\n    \"nouns\": true\n  }\n}");
  EXPECT_EQ(json::to_compact(GrammarHighlightingState{}), R"({"enabled":false,"categories":{}})");

  // Category names are free text: `myOwnCategory` is kept like the others, and a category switched
  // off stays in the map as false instead of being dropped.
  GrammarHighlightingState many{true, {{"nouns", true}, {"adverbs", false}, {"passiveConstructions", true},
                                       {"myOwnCategory", false}}};
  EXPECT_EQ(read_both<GrammarHighlightingState>(json::to_pretty(many)), many);
  EXPECT_EQ(read_both<GrammarHighlightingState>(json::to_compact(many)), many);
}

TEST(SideGrammar, ReadingFormsAndFailures) {
  EXPECT_EQ(read_both<GrammarHighlightingState>("{}"), GrammarHighlightingState{});
  EXPECT_EQ(read_both<GrammarHighlightingState>("[]"), GrammarHighlightingState{});
  EXPECT_EQ(read_both<GrammarHighlightingState>("[true]"), (GrammarHighlightingState{true, {}}));
  // Categories form a map, so a repeated key is no error and the last value wins: true, then
  // false, reads as false. A repeated member of a record, such as the timeline's zoom, is refused
  // on the text road.
  EXPECT_EQ(read_both<GrammarHighlightingState>(R"({"categories":{"nouns":true,"nouns":false},"enabled":true})"),
            (GrammarHighlightingState{true, {{"nouns", false}}}));
  // Booleans are strict: 1, "true" and null are refused instead of being converted.
  expect_failures_on_both_roads<GrammarHighlightingState>({
      {R"({"enabled":null})", "invalid type: null, expected a boolean"},
      {R"({"categories":null})", "invalid type: null, expected a map"},
      {R"({"categories":{"nouns":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"categories":{"nouns":"true"}})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"categories":{"nouns":null}})", "invalid type: null, expected a boolean"},
      {"0", "invalid type: integer `0`, expected struct GrammarHighlightingState"},
  });
  // One input, two messages: the text road meets the third element where the array should end, the
  // value road compares lengths.
  expect_text_failures<GrammarHighlightingState>({{"[true,{},1]", "trailing characters"}});
  expect_value_failures<GrammarHighlightingState>({{"[true,{},1]", "invalid length 3, expected fewer elements in array"}});
}

TEST(SideGrammar, SpansAnswer) {
  EXPECT_EQ(json::to_compact(std::vector<GrammarSpan>{}), "[]");
  // A span's category is written as plain text after its start and end.
  EXPECT_EQ(json::to_compact(std::vector<GrammarSpan>{{0, 4, "nouns"}, {5, 9, "verbPhrases"}}),
            R"([{"start":0,"end":4,"category":"nouns"},{"start":5,"end":9,"category":"verbPhrases"}])");
}

}  // namespace
}  // namespace norvi::records
