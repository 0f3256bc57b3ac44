/*
 * Follows a model answer from raw text to a typed record. Extraction cuts the JSON out of prose
 * and fences, the repair passes mend common slips in that text, and parse_model_json joins these
 * steps with the strict reader. The repairs are tested through the whole reader first and then
 * singly, on small inputs where the exact output text matters.
 */
#include <gtest/gtest.h>

#include "ai/story_jobs/model_json.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_story.hpp"

namespace norvi::ai {
namespace {

struct Extraction {
  std::string answer;
  std::string value;  // empty: the error below
  std::string error = {};
};

TEST(ModelJson, TheValueIsFoundInsideFencesProseAndCutOffAnswers) {
  // The first opening bracket decides what is taken, so "See [1]." wins over the object after it,
  // and a brace inside a string does not count. A cut-off answer is taken up to its last closing
  // bracket even if that leaves it unbalanced; with no closing bracket at all it is an error.
  const Extraction cases[] = {
      {"Here it is:\n```json\n{\"a\":1}\n```\nHope that helps.", R"({"a":1})"},
      {"```JSON\n{\"a\":1}\n```", R"({"a":1})"},
      {"```\n{\"a\":[1]}\n```", R"({"a":[1]})"},
      {"```json\n{\"a\":1}", R"({"a":1})"},
      {"```Json\n{\"a\":1}\n```", R"({"a":1})"},
      {"[1, 2] and {\"a\":1}", "[1, 2]"},
      {"{\"a\":[1]} then [2]", R"({"a":[1]})"},
      {"See [1]. {\"a\":1}", "[1]"},
      {R"({"a":"}"} trailing } text)", R"({"a":"}"})"},
      {R"({"a":{"b":1},"c":)", R"({"a":{"b":1})"},
      {"no json here", "", "The model response did not include a JSON value."},
      {"{\"a\":1", "", "The model response did not include a complete JSON value."},
      {R"({"a":"```"})", "", "The model response did not include a JSON value."},
  };
  for (const Extraction& c : cases) {
    auto value = extract_json_value(c.answer);
    if (c.value.empty()) {
      ASSERT_FALSE(value) << c.answer;
      EXPECT_EQ(value.message(), c.error) << c.answer;
    } else {
      ASSERT_TRUE(value) << c.answer << ": " << value.message();
      EXPECT_EQ(*value, c.value) << c.answer;
    }
  }
}

TEST(ModelJson, RepairsReadMalformedAnswers) {
  struct Repair {
    std::string answer;
    std::string compact;
  };
  // The expected text has findings before notes and an empty list for a missing key, whatever the
  // answer held. A quote followed by more words belongs to the string, while two strings side by
  // side get a comma between them.
  const Repair cases[] = {
      {R"({"notes":["a","b",],"findings":[],})", R"({"findings":[],"notes":["a","b"]})"},
      {"{\"notes\":[\"line one\nline two\"]}", R"({"findings":[],"notes":["line one\nline two"]})"},
      {"{\"notes\":[\"bell\x07\"]}", R"({"findings":[],"notes":["bell\u0007"]})"},
      {R"({"notes":["she said "no" twice"]})", R"({"findings":[],"notes":["she said \"no\" twice"]})"},
      {R"({"notes":["a" "b"]})", R"({"findings":[],"notes":["a","b"]})"},
      {R"({"findings":[{"title":"x"} {"title":"y"}]})",
       R"({"findings":[{"title":"x","evidence":[]},{"title":"y","evidence":[]}],"notes":[]})"},
      {R"({"notes":["an "odd" one",]})", R"({"findings":[],"notes":["an \"odd\" one"]})"},
      {"{\"notes\":[\"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xF0\x9F\x99\x82\",]}",
       "{\"findings\":[],\"notes\":[\"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xF0\x9F\x99\x82\"]}"},
  };
  for (const Repair& c : cases) {
    auto read = parse_model_json<records::FindingsEnvelope>(c.answer);
    ASSERT_TRUE(read) << c.answer << ": " << read.message();
    EXPECT_EQ(json::to_compact(*read), c.compact) << c.answer;
  }
}

TEST(ModelJson, AnUnreadableAnswerGivesTheReadersMessageWithItsPosition) {
  // Valid JSON of the wrong shape: nothing needs repair, so there is one candidate and the message
  // is the reader's own.
  auto wrong_shape = parse_model_json<records::FindingsEnvelope>(R"({"findings":[5]})");
  ASSERT_FALSE(wrong_shape);
  EXPECT_NE(wrong_shape.message().find("struct RawFinding"), std::string::npos) << wrong_shape.message();
  EXPECT_NE(wrong_shape.message().find("line 1 column"), std::string::npos) << wrong_shape.message();
  EXPECT_EQ(model_json_candidates(R"({"findings":[5]})").size(), 1u);
  // A repeated key is refused; neither value wins silently.
  auto repeated = parse_model_json<records::FindingsEnvelope>(R"({"notes":[],"notes":[]})");
  ASSERT_FALSE(repeated);
  EXPECT_NE(repeated.message().find("notes"), std::string::npos) << repeated.message();
}

TEST(ModelJson, RepairPassesKeepTheStringState) {
  EXPECT_EQ(strip_trailing_commas(R"({"a":",]",})"), R"({"a":",]"})");
  // A vertical tab is not JSON whitespace, so the comma before it stays.
  EXPECT_EQ(strip_trailing_commas("[1,\v]"), "[1,\v]");
  // Just raw control characters inside the string are escaped: the newline after a backslash and
  // the one after the object are left as they are.
  EXPECT_EQ(escape_control_characters("{\"a\":\"x\\\ny\tz\x1b\"}\n"), "{\"a\":\"x\\\ny\\tz\\u001b\"}\n");
  // Numbers get no comma; strings, objects and arrays do.
  EXPECT_EQ(repair_quotes_and_commas(R"([1 2])"), R"([1 2])");
  EXPECT_EQ(repair_quotes_and_commas(R"([{"b":1} {"c":2}] [3])"), R"([{"b":1} ,{"c":2}] ,[3])");
  EXPECT_EQ(repair_quotes_and_commas("[\"a\"\xC2\xA0\"b\"]"), "[\"a\"\xC2\xA0,\"b\"]");
}

}  // namespace
}  // namespace norvi::ai
