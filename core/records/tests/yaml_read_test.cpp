/*
 * Checks that the YAML reader turns text into the same json::Value that equivalent JSON would
 * give, and that it refuses what has no such value with an exact message and position. Two tables
 * drive most of it, one pairing YAML with expected JSON and one pairing bad input with its
 * message. Separate tests cover number kinds, the limits that keep hostile nesting and aliases
 * from using up memory or stack, and randomly damaged input. The JSON parser supplies the expected
 * values, so a mistake in an expectation shows up as a failure in json_of.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/records/yaml.hpp"

namespace norvi::yaml {
namespace {

// Parses an expectation. A malformed one fails the test but still returns a null value, so the
// caller's comparison can go on without touching an empty result.
json::Value json_of(std::string_view text) {
  auto v = json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

// Renders either outcome for failure messages, so it can be called without knowing whether the
// read succeeded.
std::string show(const Result<json::Value>& r) {
  return r.ok() ? json::to_compact_text(r.value()) : "error: " + r.message();
}

TEST(YamlRead, ResolvesScalarsAndCollections) {
  struct Case {
    std::string yaml;
    std::string json;
  };
  // Some neighbours differ by little: 007 stays text because of its leading zeros, yet 007.5 is
  // the number 7.5; 0x1F is 31 but 0X1F is text. 18446744073709551615 is the largest unsigned
  // 64-bit integer, and one more falls over into a double. In "|2-" the 2 fixes the indentation,
  // so a line indented by four keeps two blanks, and the minus drops the final line feed. The tag
  // "!" makes a plain true into text, as "!!str" does for 12.
  const Case cases[] = {
      // texts: quoted scalars stay texts whatever they spell
      {"a: x", R"({"a":"x"})"},
      {"a: '1984'", R"({"a":"1984"})"},
      {"a: \"true\"", R"({"a":"true"})"},
      {"a: 'null'", R"({"a":"null"})"},
      {"a: ''", R"({"a":""})"},
      {"a: 'it''s'", R"({"a":"it's"})"},
      {"a: \"tab\\there\\x01\\u00e9\"", R"({"a":"tab\there\u0001é"})"},
      {"a: caf\xC3\xA9 au lait", R"({"a":"café au lait"})"},
      {"a: yes", R"({"a":"yes"})"},
      {"a: tRUE", R"({"a":"tRUE"})"},
      {"a: 0X1F", R"({"a":"0X1F"})"},
      {"a: 1_000", R"({"a":"1_000"})"},
      {"a: -.nan", R"({"a":"-.nan"})"},
      {"a: 007", R"({"a":"007"})"},
      {"a: -007", R"({"a":"-007"})"},
      {"a: !!str 12", R"({"a":"12"})"},
      {"a: ! true", R"({"a":"true"})"},
      // block scalars
      {"a: |\n  x\n  y\n", R"({"a":"x\ny\n"})"},
      {"a: |-\n  x\n\n  y\n", R"({"a":"x\n\ny"})"},
      {"a: |2-\n    x\n  y\n", R"({"a":"  x\ny"})"},
      {"a: >\n  x\n  y\n", R"({"a":"x y\n"})"},
      // null
      {"a:", R"({"a":null})"},
      {"a: ~", R"({"a":null})"},
      {"a: null", R"({"a":null})"},
      {"a: Null", R"({"a":null})"},
      {"a: NULL", R"({"a":null})"},
      // booleans
      {"a: true", R"({"a":true})"},
      {"a: True", R"({"a":true})"},
      {"a: TRUE", R"({"a":true})"},
      {"a: false", R"({"a":false})"},
      {"a: False", R"({"a":false})"},
      {"a: FALSE", R"({"a":false})"},
      // integers
      {"a: 0", R"({"a":0})"},
      {"a: 42", R"({"a":42})"},
      {"a: +42", R"({"a":42})"},
      {"a: -42", R"({"a":-42})"},
      {"a: 0x1F", R"({"a":31})"},
      {"a: -0x10", R"({"a":-16})"},
      {"a: 0o17", R"({"a":15})"},
      {"a: 0b101", R"({"a":5})"},
      {"a: 18446744073709551615", R"({"a":18446744073709551615})"},
      {"a: -9223372036854775808", R"({"a":-9223372036854775808})"},
      {"a: 18446744073709551616", R"({"a":1.8446744073709552e19})"},
      {"a: !!int 7", R"({"a":7})"},
      // floating point
      {"a: 3.0", R"({"a":3.0})"},
      {"a: 1.5", R"({"a":1.5})"},
      {"a: -0.25", R"({"a":-0.25})"},
      {"a: .5", R"({"a":0.5})"},
      {"a: 1.", R"({"a":1.0})"},
      {"a: 1e16", R"({"a":1e16})"},
      {"a: 1.5E+300", R"({"a":1.5e300})"},
      {"a: 1e-7", R"({"a":1e-7})"},
      {"a: 007.5", R"({"a":7.5})"},
      {"a: 1e-400", R"({"a":0.0})"},
      // non-finite numbers have no JSON form
      {"a: .nan", R"({"a":null})"},
      {"a: .NaN", R"({"a":null})"},
      {"a: .inf", R"({"a":null})"},
      {"a: -.Inf", R"({"a":null})"},
      {"a: +.INF", R"({"a":null})"},
      {"a: 1e400", R"({"a":null})"},
      // whole numbers beyond a double's range read as an infinite float does
      {"a: 10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", R"({"a":null})"},
      {"a: -0x100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", R"({"a":null})"},
      {"a: 0o7777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777", R"({"a":null})"},
      // collections
      {"a: [1, 'b', [c], {d: e}]", R"({"a":[1,"b",["c"],{"d":"e"}]})"},
      {"a:\n  - x\n  - 2\n  -\n", R"({"a":["x",2,null]})"},
      {"a:\n- x\n- y\n", R"({"a":["x","y"]})"},
      {"a: {}\nb: []", R"({"a":{},"b":[]})"},
      {"- a: 1\n  b: 2\n- - x\n  - y\n", R"([{"a":1,"b":2},["x","y"]])"},
      // keys are texts, whatever they spell; a repeated key keeps its later value
      {"1984: x\ntrue: y\n~: z\n'': w\n", R"({"":"w","1984":"x","true":"y","~":"z"})"},
      {"? long key\n: v\n", R"({"long key":"v"})"},
      {"a: 1\nb: 2\na: 3\n", R"({"a":3,"b":2})"},
      {"a: [1]\na: text\n", R"({"a":"text"})"},
      {"a: text\na:\n  b: 1\n", R"({"a":{"b":1}})"},
      // documents
      {"", "null"},
      {"# a comment only\n", "null"},
      {"plain", R"("plain")"},
      {"42", "42"},
      {"---\na: 1\n...\n", R"({"a":1})"},
      {"a: \xC3\xA9\n... \r\n\n  \n", R"({"a":"\u00e9"})"},
      {"\xEF\xBB\xBF" "a: 1\n", R"({"a":1})"},
      {"a: 1\r\nb: |\r\n  x\r\n  y\r\n", R"({"a":1,"b":"x\ny\n"})"},
      {"a: &anchor 1\n", R"({"a":1})"},
      {"a: 1 # trailing comment\n", R"({"a":1})"},
  };
  for (const auto& c : cases) {
    auto r = parse_yaml_value(c.yaml);
    // Stops the whole test at the first refused row, because the next line dereferences the
    // result. Rows after it then go unchecked until it is mended.
    ASSERT_TRUE(r.ok()) << c.yaml << " -> " << r.message();
    EXPECT_EQ(*r, json_of(c.json)) << c.yaml << " -> " << show(r);
  }
}

TEST(YamlRead, KeepsNumberKinds) {
  // Whole numbers stay integers and numbers with a point stay floating point, as in JSON.
  EXPECT_EQ(parse_yaml_value("7")->kind(), json::Value::Kind::unsigned_int);
  EXPECT_EQ(parse_yaml_value("-7")->kind(), json::Value::Kind::signed_int);
  EXPECT_EQ(parse_yaml_value("7.0")->kind(), json::Value::Kind::floating);
  // An exponent alone makes a number floating point, even when its value is whole.
  EXPECT_EQ(parse_yaml_value("1e2")->kind(), json::Value::Kind::floating);
  auto neg_zero = parse_yaml_value("-0.0");
  ASSERT_EQ(neg_zero->kind(), json::Value::Kind::floating);
  // Negative zero compares equal to zero, so the sign bit has to be examined on its own.
  EXPECT_TRUE(std::signbit(neg_zero->as_double()));
  // The smallest positive double must be read exactly and not flushed to zero; smaller numbers
  // such as 1e-400 in the table above do become 0.0.
  EXPECT_EQ(parse_yaml_value("4.9406564584124654e-324")->as_double(), std::numeric_limits<double>::denorm_min());
}

// Compares whole messages, positions included. Lines and columns count from 1: in "a: b: c" the
// second colon is at column 5. Scanner and parser errors also say in brackets where the unfinished
// construct began, so an open quote is reported at the end of the input together with its start at
// column 4.
TEST(YamlRead, RefusesMalformedAndUnboundedInput) {
  struct Case {
    std::string yaml;
    std::string message;
  };
  // Exactly at the limit: 127 open lists are accepted, as the last line of this test confirms. The
  // table wraps one more pair around it, and the error points at column 128, where the innermost
  // bracket now stands.
  const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
  // The row with a zero byte passes its length of 7 explicitly, since building the string from the
  // literal alone would stop at that byte and lose the rest.
  const Case cases[] = {
      {"a:\n\tb: 1\n",
       "found character that cannot start any token at line 2 column 1 "
       "(while scanning for the next token at line 2 column 1)"},
      {"a: 'open\n",
       "found unexpected end of stream at line 2 column 1 (while scanning a quoted scalar at line 1 column 4)"},
      {"a: \"open\n",
       "found unexpected end of stream at line 2 column 1 (while scanning a quoted scalar at line 1 column 4)"},
      {"a: b: c\n", "mapping values are not allowed in this context at line 1 column 5"},
      {"a: [1, 2\n",
       "did not find expected ',' or ']' at line 2 column 1 (while parsing a flow sequence at line 1 column 4)"},
      {"a: \xFF\n", "invalid leading UTF-8 octet at line 1 column 4"},
      {"a: caf\xC3\n", "invalid trailing UTF-8 octet at line 1 column 8"},
      {"a: x\x01y\n", "control characters are not allowed at line 1 column 5"},
      {std::string("a: x\0y\n", 7), "control characters are not allowed at line 1 column 5"},
      {"a: &x 1\nb: *x\n", "aliases are not allowed at line 2 column 4"},
      {"a: 1\n---\nb: 2\n", "expected a single YAML document at line 2 column 1"},
      // after the document end marker only blanks: a comment there belongs to no document
      {"a: 1\n...\n\n# Chapter One\n", "text after the document end marker \"...\" at line 4 column 1"},
      {"a: 1\n...\nPara one.\n", "text after the document end marker \"...\" at line 3 column 1"},
      {"a: 1\n... # end\n", "text after the document end marker \"...\" at line 2 column 5"},
      {"\xEF\xBB\xBF" "a: \xC3\xA9\xC3\xA9\n...\r\n# x\n", "text after the document end marker \"...\" at line 3 column 1"},
      {"? [k]\n: v\n", "a mapping key must be a scalar at line 1 column 3"},
      {"? {k: 1}\n: v\n", "a mapping key must be a scalar at line 1 column 3"},
      {"[" + deep_ok + "]", "nesting deeper than 127 levels at line 1 column 128"},
  };
  for (const auto& c : cases) {
    auto r = parse_yaml_value(c.yaml);
    ASSERT_FALSE(r.ok()) << c.yaml << " -> " << show(r);
    EXPECT_EQ(r.message(), c.message) << c.yaml;
  }
  EXPECT_TRUE(parse_yaml_value(deep_ok).ok());
}

TEST(YamlRead, AliasBombStopsAtTheFirstAlias) {
  std::string bomb = "a: &a [\"lol\", \"lol\", \"lol\", \"lol\", \"lol\", \"lol\", \"lol\", \"lol\", \"lol\"]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    // The arithmetic yields an int, so it is cast back for fmt to print a letter and not a number.
    const char prev = static_cast<char>(c - 1);
    bomb += fmt::format("{}: &{} [*{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}, *{p}]\n", c, c, fmt::arg("p", prev));
  }
  auto r = parse_yaml_value(bomb);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "aliases are not allowed at line 2 column 8");
}

TEST(YamlRead, DeepBlockNestingIsRefused) {
  std::string yaml;
  // Key number i is indented by 2 * i blanks, which opens one more mapping per line. The 128th
  // key, i = 127, is the first beyond the limit and starts at column 2 * 127 + 1 = 255. Block
  // nesting therefore shares its limit with the bracketed lists above.
  for (std::size_t i = 0; i < 200; ++i) yaml += std::string(i * 2, ' ') + "k:\n";
  auto r = parse_yaml_value(yaml);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "nesting deeper than 127 levels at line 128 column 255");
}

// Whatever the bytes, the reader answers a value or a message.
TEST(YamlRead, SurvivesArbitraryBytes) {
  // The fixed seed makes each run produce the same inputs, so a failure can be repeated. Taking
  // remainders of the raw output keeps that true across standard libraries, whose distribution
  // classes may differ.
  std::mt19937 rng(20240611);
  // Valid documents as starting points, so that a few edits reach deep into the reader instead of
  // failing at the first byte. They cover block and flow collections, tags, anchors, escapes and
  // block scalars.
  const std::string seeds[] = {
      "id: abc\ntitle: 'x'\nfields:\n  a: [1, 2]\n  b: |\n    text\n",
      "- [a, {b: c}]\n- ? k\n  : v\n- !!str x\n- &a y\n",
      "a: \"esc \\u00e9 \\x41\"\nb: >-\n  folded\n  text\n",
  };
  // Leans towards characters with a meaning in YAML, plus control bytes and pieces of UTF-8
  // sequences that are invalid when they land alone.
  const char alphabet[] = "-?:,[]{}#&*!|>'\"%@` \t\n\r\\~.0123456789abcxyz\x01\x7F\xC3\xA9\xE2\x80\xA8\xEF\xBB\xBF\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[round % 3];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // May equal the size, which is a valid place to insert but not to overwrite or erase, hence
      // the checks below. Earlier erasures can leave the text empty, and then the position is 0.
      const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
      // The subtraction leaves out the literal's terminating zero byte, so no zero bytes are
      // inserted.
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 1:
          if (at < text.size()) text[at] = c;
          break;
        default:
          // Up to four bytes go; erase stops at the end of the text if fewer remain.
          if (at < text.size()) text.erase(at, 1 + rng() % 4);
      }
    }
    auto r = parse_yaml_value(text);
    // Either outcome is accepted, since the damaged text may still be valid YAML. What the test
    // demands is that the call returns and that a refusal carries a message.
    if (!r.ok()) {
      EXPECT_FALSE(r.message().empty()) << text;
    }
  }
}

}  // namespace
}  // namespace norvi::yaml
