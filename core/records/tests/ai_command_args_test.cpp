/*
 * Checks how command arguments written as JSON text become typed records, and the exact error text
 * when they do not fit. Each accepted text is parsed, looked up by its key and compared with a
 * record built in C++. Refusals go through a second helper that turns the result into a string, so
 * a test can compare the whole message, including the prefix naming argument and command. The
 * tests share no state and can run in any order.
 */
#include "core/records/ai_command_args.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::read_value;

// The argument `key` of `command` read from the arguments text, or the command's error text.
template <class T>
Result<T> argument(std::string_view command, std::string_view key, std::string_view args_text) {
  // The request below holds a pointer into this local value, so it has to stay alive until
  // command_arg returns.
  auto args = json::parse_json_value(args_text);
  // EXPECT is used because a fatal ASSERT needs a function returning void; the next line leaves
  // early instead.
  EXPECT_TRUE(args.ok()) << args_text;
  if (!args) return args.error();
  return json::command_arg<T>({command, key, &*args});
}

// An argument that is read after all yields "<read>", so a wrongly accepted input shows up as a
// plain string mismatch.
template <class T>
std::string argument_failure(std::string_view command, std::string_view key, std::string_view args_text) {
  auto r = argument<T>(command, key, args_text);
  return r ? "<read>" : r.message();
}

// A card may be an object or an array of its members in order: title, column, body, field values.
// The third card also carries an extra key, which must not make it fail.
TEST(GeneratedBoardCards, ReadInBothForms) {
  auto cards = argument<std::vector<GeneratedBoardApplyCard>>(
      "apply_generated_board", "cards",
      R"({"cards":[{"title":"A","column":"Act One","fieldValues":{"z":3,"a":true,"m":["x","y"],"t":"s"}},)"
      R"(["B","Act Two",null,{}],{"title":"C","column":"","bodyMarkdown":"","fieldValues":{},"other":[1]}]})");
  ASSERT_TRUE(cards.ok()) << cards.message();
  // Stops the test here on a wrong count, since the indexing below relies on three cards.
  ASSERT_EQ(cards->size(), 3u);
  const GeneratedBoardApplyCard& first = (*cards)[0];
  EXPECT_EQ(first.body_markdown, std::nullopt);
  // The JSON integer 3 is expected as the floating-point value 3.0, and the array as a list of
  // strings.
  model::CardFields expected{{"a", true}, {"m", std::vector<std::string>{"x", "y"}}, {"t", std::string("s")}, {"z", 3.0}};
  EXPECT_EQ(first.field_values, expected);
  EXPECT_EQ((*cards)[1], (GeneratedBoardApplyCard{"B", "Act Two", std::nullopt, {}}));
  // An empty body stays an empty string, distinct from the absent body of the first card and the
  // null of the second.
  EXPECT_EQ((*cards)[2].body_markdown, "");
  EXPECT_TRUE(argument<std::vector<GeneratedBoardApplyCard>>("apply_generated_board", "cards", R"({"cards":[]})")->empty());
}

TEST(GeneratedBoardCards, RefusedCards) {
  const std::string prefix = "invalid args `cards` for command `apply_generated_board`: ";
  struct Case {
    std::string_view args;
    std::string_view message;
  };
  // The first row leaves out bodyMarkdown too, yet only fieldValues is reported, as the body is
  // optional in an object. The array form is stricter: ["A","C",null] has three elements and is
  // refused, because all four positions must be there. A list value must hold strings throughout,
  // so ["a",1] matches no kind of field value.
  const Case cases[] = {
      {R"({"cards":[{"title":"A","column":"C"}]})", "missing field `fieldValues`"},
      {R"({"cards":[{"title":"A","column":"C","fieldValues":null}]})", "invalid type: null, expected a map"},
      {R"({"cards":[{"title":"A","column":"C","fieldValues":{"k":null}}]})",
       "data did not match any variant of untagged enum FieldValue"},
      {R"({"cards":[{"title":"A","column":"C","fieldValues":{"k":["a",1]}}]})",
       "data did not match any variant of untagged enum FieldValue"},
      {R"({"cards":[["A","C",null]]})", "invalid length 3, expected struct GeneratedBoardApplyCard with 4 elements"},
      {R"({"cards":["A"]})", "invalid type: string \"A\", expected struct GeneratedBoardApplyCard"},
      {R"({"cards":{}})", "invalid type: map, expected a sequence"},
      {R"({"cards":[{"title":null,"column":"C","fieldValues":{}}]})", "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(argument_failure<std::vector<GeneratedBoardApplyCard>>("apply_generated_board", "cards", c.args),
              prefix + std::string(c.message))
        << c.args;
  }
}

// Null for an optional argument is a successful read holding no value, so the result and the
// optional inside it are checked separately.
TEST(DialogFilters, OptionalList) {
  auto none = json::parse_json_value(R"({"filters":null})");
  ASSERT_TRUE(none.ok());
  auto read = json::command_arg_optional<std::vector<DialogFilter>>({"choose_open_file", "filters", &*none});
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->has_value());
  EXPECT_EQ(read_value<std::vector<DialogFilter>>(R"([{"name":"Word","extensions":["docx"]},["Text",["txt","md"]]])"),
            (std::vector<DialogFilter>{{"Word", {"docx"}}, {"Text", {"txt", "md"}}}));
  EXPECT_EQ(argument_failure<std::vector<DialogFilter>>("choose_open_file", "filters", R"({"filters":[{"name":"W"}]})"),
            "invalid args `filters` for command `choose_open_file`: missing field `extensions`");
}

// 0 and 255 are the accepted bounds. 256 and -1 are integers out of range and give "invalid
// value", while 1.0 is refused for its type although it is a whole number.
TEST(FileBytes, EachElementIsAByte) {
  EXPECT_EQ(read_value<std::vector<std::uint8_t>>("[0,255]"), (std::vector<std::uint8_t>{0, 255}));
  const std::string prefix = "invalid args `bytes` for command `set_card_image`: ";
  EXPECT_EQ(argument_failure<std::vector<std::uint8_t>>("set_card_image", "bytes", R"({"bytes":[256]})"),
            prefix + "invalid value: integer `256`, expected u8");
  EXPECT_EQ(argument_failure<std::vector<std::uint8_t>>("set_card_image", "bytes", R"({"bytes":[-1]})"),
            prefix + "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(argument_failure<std::vector<std::uint8_t>>("set_card_image", "bytes", R"({"bytes":[1.0]})"),
            prefix + "invalid type: floating point `1.0`, expected u8");
}

TEST(FilterCriteria, ReadAsArguments) {
  auto criteria = argument<std::vector<model::FilterCriterion>>(
      "create_filter", "criteria",
      R"({"criteria":[{"type":"onBoard","boardId":"b"},["onBoard","b"],{"type":"notOnAnyBoard","x":1},)"
      R"({"type":"fieldMatch","field":"pov","kind":{"startsWith":null},"value":"A"}]})");
  ASSERT_TRUE(criteria.ok()) << criteria.message();
  ASSERT_EQ(criteria->size(), 4u);
  // The object and the array form of the same criterion must compare equal.
  EXPECT_EQ((*criteria)[0], (*criteria)[1]);
  // The kind was written as {"startsWith":null}, an object with the variant name as its key, and
  // reads as the plain enumerator.
  EXPECT_EQ((*criteria)[3],
            model::FilterCriterion(model::criterion::FieldMatch{"pov", model::FieldMatchKind::StartsWith, "A"}));
  const std::string prefix = "invalid args `criteria` for command `create_filter`: ";
  EXPECT_EQ(argument_failure<std::vector<model::FilterCriterion>>("create_filter", "criteria", R"({"criteria":[{"boardId":"b"}]})"),
            prefix + "missing field `type`");
  EXPECT_EQ(argument_failure<std::vector<model::FilterCriterion>>(
                "create_filter", "criteria", R"({"criteria":[{"type":"fieldMatch","field":"f","kind":"exact"}]})"),
            prefix + "missing field `value`");
  // Variant names are matched with their exact case, so "startswith" is unknown.
  EXPECT_EQ(argument_failure<std::vector<model::FilterCriterion>>(
                "create_filter", "criteria", R"({"criteria":[{"type":"fieldMatch","field":"f","kind":"startswith","value":"v"}]})"),
            prefix + "unknown variant `startswith`, expected one of `exact`, `contains`, `startsWith`");
  // A tag that is not a string fails as a wrong type, before any variant name is compared.
  EXPECT_EQ(argument_failure<std::vector<model::FilterCriterion>>("create_filter", "criteria", R"({"criteria":[{"type":1}]})"),
            prefix + "invalid type: integer `1`, expected variant identifier");
}

}  // namespace
}  // namespace norvi::records
