// Command arguments taken by key and the invoke error value.

#include <gtest/gtest.h>

#include "core/json/args.hpp"
#include "core/json/tests/samples.hpp"

namespace norvi::json {
namespace {

using namespace samples;

// EXPECT rather than ASSERT, because ASSERT returns without a value and this function must return
// one; a bad literal yields a default Value. The streamed v.message() is evaluated on failure
// alone, which matters because it throws on a successful result.
Value args(const char* text) {
  auto v = parse_json_value(text);
  EXPECT_TRUE(v.ok()) << v.message();
  return v ? *v : Value();
}

TEST(CommandArgs, LookupAndConversionMessages) {
  // big is one above the largest signed 64-bit integer, 9223372036854775807, and the second byte
  // is one above 255, so both hit a range limit rather than a wrong type.
  Value a = args(R"({"card":null,"index":-1,"real":2.5,"flag":true,"big":9223372036854775808,"role":{"tasks":null},
                     "goals":7,"fields":[],"bytes":[1,256],"previousCard":"x","label":""})");
  // The request points at a, so a must outlive the requests built here.
  auto req = [&](const char* command, const char* key) { return CommandArgRequest{command, key, &a}; };
  EXPECT_EQ(command_arg<std::string>(req("close_card_window", "missing")).message(),
            "invalid args `missing` for command `close_card_window`: command close_card_window missing required key missing");
  // A key that is present with null is not missing: the conversion runs and names the null.
  EXPECT_EQ(command_arg<std::string>(req("close_card_window", "card")).message(),
            "invalid args `card` for command `close_card_window`: invalid type: null, expected a string");
  EXPECT_EQ(command_arg_index(req("move_card", "index")).message(),
            "invalid args `index` for command `move_card`: invalid value: integer `-1`, expected usize");
  // The -1 above is a wrong value, since an integer is the right kind; 2.5 fails by type and is
  // not rounded.
  EXPECT_EQ(command_arg_index(req("move_card", "real")).message(),
            "invalid args `real` for command `move_card`: invalid type: floating point `2.5`, expected usize");
  EXPECT_EQ(command_arg_index(req("move_card", "flag")).message(),
            "invalid args `flag` for command `move_card`: invalid type: boolean `true`, expected usize");
  EXPECT_EQ(command_arg<std::int64_t>(req("flag_import_day", "big")).message(),
            "invalid args `big` for command `flag_import_day`: invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(*command_arg<BoardRole>(req("update_board_role", "role")), BoardRole::tasks);
  EXPECT_EQ(command_arg<Sample>(req("set_writing_goals", "goals")).message(),
            "invalid args `goals` for command `set_writing_goals`: invalid type: integer `7`, expected struct Sample");
  using Fields = std::map<std::string, FieldValue>;
  EXPECT_EQ(command_arg<Fields>(req("update_card", "fields")).message(),
            "invalid args `fields` for command `update_card`: invalid type: sequence, expected a map");
  EXPECT_EQ(command_arg<std::vector<std::uint8_t>>(req("store_card_attachment", "bytes")).message(),
            "invalid args `bytes` for command `store_card_attachment`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(*command_arg<std::string>(req("rename", "label")), "");
  // The same null that a string refuses is accepted when the target is Value itself.
  EXPECT_EQ(*command_arg<Value>(req("ai_chat", "card")), Value());
  // An empty key gets its own message instead of the missing-key one.
  EXPECT_EQ(command_arg<std::string>(req("cmd", "")).message(),
            "invalid args `` for command `cmd`: command cmd has an argument with no name with a non-optional value");
}

TEST(CommandArgs, OptionalArguments) {
  Value a = args(R"({"role":null,"other":"notes"})");
  auto opt = [&](const char* key) { return command_arg_optional<BoardRole>({"create_board", key, &a}); };
  // A missing key and a null both give nullopt, while a present value is converted as usual.
  EXPECT_EQ(*opt("missing"), std::nullopt);
  EXPECT_EQ(*opt("role"), std::nullopt);
  EXPECT_EQ(*opt("other"), BoardRole::notes);
  // Arguments that are no object: every required argument is missing, every optional one none.
  Value not_object = args("[1,2]");
  EXPECT_EQ(command_arg<std::string>({"c", "k", &not_object}).message(),
            "invalid args `k` for command `c`: command c missing required key k");
  EXPECT_EQ(*command_arg_optional<std::string>({"c", "k", &not_object}), std::nullopt);
  // A raw byte body.
  CommandArgRequest bytes{"c", "k", nullptr, true};
  const char* expected = "invalid args `k` for command `c`: command c expected a value for key k but the IPC call used a bytes payload";
  // A bytes payload has no keys to look up, so even the optional form fails here instead of giving
  // nullopt.
  EXPECT_EQ(command_arg<std::string>(bytes).message(), expected);
  EXPECT_EQ(command_arg_optional<std::string>(bytes).message(), expected);
}

TEST(CommandArgs, InvokeErrorIsOneJsonString) {
  EXPECT_EQ(string_error_to_invoke_error("no project is open in this window"), "\"no project is open in this window\"");
  // The quote, the backslash and the newline in the message come out escaped, inside one pair of
  // quotes.
  EXPECT_EQ(display_error_to_invoke_error(make_error("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\"");
}

}  // namespace
}  // namespace norvi::json
