#include "ai/providers/model_output.hpp"

#include <gtest/gtest.h>

namespace norvi::ai {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ModelOutput, CutCharactersAndLoneSurrogateEscapesAreMendedAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<std::string> mended;
  };
  const Case cases[] = {
      {R"({"t":"caf)" "\xC3\xA9" R"( \ud83d\ude00 \\ud800 \n"})", std::nullopt},
      {R"({"t":"a)" "\xC3(" R"("})", R"({"t":"a)" + kReplacement + R"(("})"},
      {"\xFF\xFE", kReplacement + kReplacement},
      {R"({"t":"a\ud800b"})", R"({"t":"a\ufffdb"})"},
      {R"({"t":"a\udc00\ud83d"})", R"({"t":"a\ufffd\ufffd"})"},
      {R"({"t":"\uD83D\u0041"})", R"({"t":"\ufffd\u0041"})"},
      // Both faults in one text; the bytes of a cut escape are left to the reader to refuse.
      {"\xC3\\ud800", kReplacement + "\\ufffd"},
      {R"({"t":"ab\u00)", std::nullopt},
      {R"({"t":"ab\ud8)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mended_model_output(c.text), c.mended) << c.text;
}

TEST(ModelOutput, JsonIsReadMendedWhereItNeedsItAndOtherFaultsStayFailures) {
  struct Case {
    std::string text;
    std::optional<std::string> value;  // the string the object's "t" holds; none: a failure
  };
  const Case cases[] = {
      {R"({"t":"a\ud83d\ude00"})", "a\xF0\x9F\x98\x80"},
      {R"({"t":"a\ud800)" "\xC3(" R"("})", "a" + kReplacement + kReplacement + "("},
      {R"({"t":"a\ud800)", std::nullopt},
      {R"({"t":"ab\u00)", std::nullopt},
      {"", std::nullopt},
      {"<html>", std::nullopt},
      {"\xC3", std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<json::Value> read = read_model_json(c.text);
    ASSERT_EQ(read.ok(), c.value.has_value()) << c.text;
    if (c.value) {
      EXPECT_EQ(read->find("t")->as_string(), *c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace norvi::ai
