// The grammar of JSON text: every syntax failure with its position, numbers, strings, nesting.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json/read.hpp"
#include "core/json/tests/samples.hpp"

namespace norvi::json {
namespace {

using namespace std::string_literals;

struct Case {
  // A std::string and not a C string, so that an input can hold a NUL byte: "{}\0"s has three
  // bytes, and the third is the trailing character reported.
  std::string input;
  std::string expected;  // the error text, or the compact form of the value read
};

// Folds success and failure into one text. A value that parses is written out again, so the same
// table also checks how numbers are normalized and keys are sorted.
std::string parse_outcome(const std::string& input) {
  auto v = parse_json_value(input);
  return v ? to_compact_text(*v) : v.message();
}

TEST(Syntax, ErrorsAndPositions) {
  // Some orders of checking show in the positions. Invalid UTF-8 is reported at the closing quote,
  // so a bad byte at column 2 followed by an escape gives column 5, whereas a control character
  // stops the scan at once and wins over an earlier bad byte. An exponent that grows too large
  // stops the reader among its digits, at column 12 of the 13 bytes of 1e99999999999, but a zero
  // mantissa gives 0.0 for the same exponent. Integers beyond 64 bits become doubles instead of
  // failing.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n  ", "EOF while parsing a value at line 2 column 2"},
      {"{}\n", "{}"},
      {"{} \t\r\n ", "{}"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{}\0"s, "trailing characters at line 1 column 3"},
      {"{},", "trailing characters at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {R"({"note": nul})", "expected ident at line 1 column 13"},
      {"True", "expected value at line 1 column 1"},
      {"\xFF", "expected value at line 1 column 1"},
      {"{}\xFF", "trailing characters at line 1 column 3"},
      // Numbers.
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"Infinity", "expected value at line 1 column 1"},
      {"-Infinity", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"0x10", "trailing characters at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0e99999999999", "0.0"},
      {"-0", "-0.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1E2", "100.0"},
      {"2.50", "2.5"},
      // Strings.
      {"[\"\t\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"(["\t"])", R"(["\t"])"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("\uDE00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\uD83D")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD83D\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\uD83D\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\u00e9\/\b\f\n\r\"\\")", "\"\xC3\xA9/\\b\\f\\n\\r\\\"\\\\\""},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\xC3\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xFF\\n\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xFF\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // Objects: sorted keys, the later of a repeated key kept.
      {R"({"b":1,"a":2,"b":3,"":0})", R"({"":0,"a":2,"b":3})"},
      {R"({"card":1,"Z":2,"cards":3,"a":4})", R"({"Z":2,"a":4,"card":1,"cards":3})"},
  };
  // The input goes into the failure message because the whole table is checked from this one line.
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.input), c.expected) << "input: " << c.input;
}

// The limit applies to arrays and objects alike: 127 open brackets are accepted and the 128th is
// refused.
TEST(Syntax, NestingLimitCountsEveryBracket) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_json_value(ok).ok());
  // The error points at the opening bracket that crosses the limit, so the closing half of the
  // text is not reached.
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_outcome(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // One level is the five bytes {"a":, so 127 levels take 635 bytes and the 128th brace stands at
  // column 636. The text is left unclosed; the limit is reported before the end of input can be.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_outcome(objects), "recursion limit exceeded at line 1 column 636");
}

// A key the record does not declare is passed over without building a value, and that path has no
// depth limit. The generic reader does count: the outer object is level 1 and the first 20 bytes
// precede the array, so the 127th bracket is level 128, at column 147.
TEST(Syntax, SkippedValuesMayNestToAnyDepth) {
  std::string deep = std::string(200, '[') + std::string(200, ']');
  std::string doc = R"({"id":"a","unknown":)" + deep + "}";
  auto direct = from_text<samples::Sample>(doc);
  ASSERT_TRUE(direct.ok()) << direct.message();
  // The declared member read before the skipped one is kept.
  EXPECT_EQ(direct->id, "a");
  // The same document through a generic value fails.
  EXPECT_EQ(parse_json_value(doc).message(), "recursion limit exceeded at line 1 column 147");
  // A skipped value must still be well-formed.
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":[1,{"y":tru}]})").message(),
            "expected ident at line 1 column 26");
  // The text up to the colon after "x" takes 14 bytes, so the skipped array opens at column 15 and
  // its stray closing bracket stands at 18. Messages and positions in skipped values follow the
  // same rules as in values that are kept.
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":[1,]})").message(), "trailing comma at line 1 column 18");
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":{"y" 1}})").message(), "expected `:` at line 1 column 20");
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":[1 2]})").message(), "expected `,` or `]` at line 1 column 18");
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":"\q"})").message(), "invalid escape at line 1 column 17");
  EXPECT_EQ(from_text<samples::Sample>(R"({"id":"a","x":[)").message(), "EOF while parsing a list at line 1 column 15");
}

// The kind follows from the spelling: a whole number is unsigned, or signed with a minus, while a
// fraction or an exponent makes it floating even when the value is whole, as in 3.0 and 1e2.
TEST(Syntax, NumbersKeepTheirKind) {
  auto v = parse_json_value("[0, 3, -3, 3.0, 1e2, -0, 1e-400, 123456789012345678901]");
  ASSERT_TRUE(v.ok());
  // A reference into v, which must stay alive while the elements are checked.
  const Array& a = v->as_array();
  EXPECT_EQ(a[0].kind(), Value::Kind::unsigned_int);
  EXPECT_EQ(a[1].as_unsigned(), 3u);
  EXPECT_EQ(a[2].as_signed(), -3);
  EXPECT_EQ(a[3].kind(), Value::Kind::floating);
  EXPECT_EQ(a[4].as_double(), 100.0);
  // Compares the sign bit, because -0.0 == 0.0 holds and an equality check would miss a lost sign.
  EXPECT_TRUE(std::signbit(a[5].as_double()));
  EXPECT_EQ(a[6].as_double(), 0.0);
  // 21 digits exceed the largest unsigned 64-bit integer, about 1.8e19, so the number is kept as a
  // double.
  EXPECT_EQ(a[7].as_double(), 123456789012345678901.0);
  // Decimal texts read as the nearest double.
  for (const char* text : {"0.1", "2.2250738585072014e-308", "1.7976931348623157e308", "5e-324",
                           "0.30000000000000004", "9007199254740993", "1.00000000000000011102230246251565"}) {
    auto parsed = parse_json_value(text);
    ASSERT_TRUE(parsed.ok()) << text;
    // Exact equality against the C library, with no tolerance. number_as_double also converts
    // integers: 9007199254740993 is 2^53 + 1, is read as an integer, and rounds to
    // 9007199254740992 as a double.
    EXPECT_EQ(parsed->number_as_double(), std::strtod(text, nullptr)) << text;
  }
}

TEST(Syntax, TextAndBytesAgree) {
  // The first document is valid; the others give a number for a string, a fraction for an integer
  // on a later line, and a text that breaks off, so that error messages and positions are compared
  // too.
  const std::string docs[] = {R"({"id":"a","count":3})", R"({"id":1})", "{\n\"id\": \"x\",\n\"count\": 1.5}", "[\"a\",null,2,"};
  for (const auto& doc : docs) {
    auto a = from_text<samples::Sample>(doc);
    // The span views the bytes of doc without copying them, so both readers see identical input.
    auto b = from_bytes<samples::Sample>(std::span(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()));
    // Stops the test on disagreement, since the branches below dereference both results or take
    // the message of both.
    ASSERT_EQ(a.ok(), b.ok()) << doc;
    if (a.ok()) {
      EXPECT_EQ(*a, *b);
    } else {
      EXPECT_EQ(a.message(), b.message());
    }
  }
}

// These messages end without a line and column, because a Value has no source text to point into.
TEST(Syntax, StringFromJsonValue) {
  EXPECT_EQ(*string_from_json_value(Value("x")), "x");
  EXPECT_EQ(string_from_json_value(Value(5)).message(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(string_from_json_value(Value()).message(), "invalid type: null, expected a string");
  // Covers the call with an rvalue made from a named value; owned is not used again after the
  // move.
  Value owned("moved");
  EXPECT_EQ(*string_from_json_value(std::move(owned)), "moved");
}

}  // namespace
}  // namespace norvi::json
