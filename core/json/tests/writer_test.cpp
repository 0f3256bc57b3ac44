// The compact and pretty text forms, number layout, escapes and record writing.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/read.hpp"
#include "core/json/tests/samples.hpp"

namespace norvi::json {
namespace {

using namespace samples;

// take() hands over the finished text, and the writer is not used afterwards.
std::string compact_double(double d) {
  Writer w;
  w.floating(d);
  return w.take();
}

// Digits are the shortest that read back to the same double; the magnitude picks the layout. 1e-5
// and 1e15 are written out in full, 1e-6 and 1e16 with an exponent. A whole number in the plain
// layout keeps ".0", so it reads back as floating. Near 1234567890123456.7 doubles are 0.25 apart:
// the stored value ends in .75, and .8 is enough to find it again. NaN and the infinities have no
// JSON spelling and become null.
TEST(Writer, DoubleLayout) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e20, "1.5e20"},
      {1.234e-7, "1.234e-7"},
      {1e30, "1e30"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {1.15, "1.15"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456789012345.6, "123456789012345.6"},
      {1234567890123456.7, "1234567890123456.8"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(compact_double(d), text) << text;
  // Every written double reads back to itself.
  for (double d : {0.1, 1e16, 1e-7, 5e-324, 1.7976931348623157e308, 123.456, 2.2250738585072014e-308}) {
    auto back = parse_json_value(compact_double(d));
    ASSERT_TRUE(back.ok());
    // Exact comparison: a text one digit too short would come back as a neighbouring double.
    EXPECT_EQ(back->as_double(), d);
  }
}

// The writer places the commas itself; the calls pass nothing but values between begin_array and
// end_array.
TEST(Writer, Integers) {
  Writer w;
  w.begin_array();
  w.unsigned_int(0);
  w.unsigned_int(18446744073709551615ull);
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal, and
  // the minus sign would be applied after the literal is read.
  w.signed_int(-9223372036854775807 - 1);
  w.signed_int(-5);
  w.end_array();
  EXPECT_EQ(w.text(), "[0,18446744073709551615,-9223372036854775808,-5]");
}

TEST(Writer, StringEscapes) {
  Writer w;
  w.string("q\" b\\ \b\f\n\r\t \x01\x1f / \x7f \xC3\xA9 \xE2\x80\xA8");
  EXPECT_EQ(w.text(), "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f / \x7f \xC3\xA9 \xE2\x80\xA8\"");
}

// Every byte that takes an escape is escaped wherever it stands among the bytes copied whole
// (runs of text are passed over several bytes at a time), and no other byte is: the bytes just
// past each escaped range (0x20, 0x7f, 0x80, 0xff) and the neighbours of '"' and '\\' stay.
TEST(Writer, StringEscapesAtEveryPlace) {
  // A plain byte-by-byte model of the expected output. It takes an unsigned char because a signed
  // one would make bytes from 0x80 up negative, and they would then pass the c < 0x20 test.
  const auto escaped = [](unsigned char c) -> std::string {
    switch (c) {
      case '"': return "\\\"";
      case '\\': return "\\\\";
      case '\b': return "\\b";
      case '\f': return "\\f";
      case '\n': return "\\n";
      case '\r': return "\\r";
      case '\t': return "\\t";
      default: break;
    }
    if (c < 0x20) return fmt::format("\\u{:04x}", c);
    return std::string(1, static_cast<char>(c));
  };
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t place = 0; place < 19; ++place) {
      // Puts the byte last in the text, then with eight bytes after it, then inside a text of 40,
      // so it meets both the end of a text and longer runs.
      for (const std::size_t length : {place + 1, place + 9, std::size_t{40}}) {
        std::string text(length, 'a');
        text[place] = static_cast<char>(byte);
        std::string expected = "\"";
        for (const char c : text) expected += escaped(static_cast<unsigned char>(c));
        expected += "\"";
        std::string written;
        append_json_string(written, text);
        ASSERT_EQ(written, expected) << "byte " << byte << " at " << place << " of " << length;
      }
    }
  }
  // Several escapes in one text, with plain runs of 16, 7 and 9 bytes between them, check that
  // copying resumes correctly after an escape.
  std::string two = std::string(16, 'x') + "\"" + std::string(7, 'y') + "\n" + std::string(9, 'z') + "\x01";
  std::string written;
  append_json_string(written, two);
  EXPECT_EQ(written, "\"" + std::string(16, 'x') + "\\\"" + std::string(7, 'y') + "\\n" + std::string(9, 'z') + "\\u0001\"");
}

// Each level is indented by two spaces. Keys come out sorted, a before b, because the parsed
// object orders them.
TEST(Writer, PrettyLayouts) {
  auto v = parse_json_value(R"({"b":["x","y"],"a":1})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(to_pretty_text(*v), "{\n  \"a\": 1,\n  \"b\": [\n    \"x\",\n    \"y\"\n  ]\n}");
  EXPECT_EQ(to_compact_text(*v), R"({"a":1,"b":["x","y"]})");

  auto empties = parse_json_value(R"({"o":{},"l":[],"n":[{},[],{"x":[]}]})");
  ASSERT_TRUE(empties.ok());
  // Empty arrays and objects stay on one line as [] and {}, even as elements of a container that
  // is itself spread over lines.
  EXPECT_EQ(to_pretty_text(*empties),
            "{\n  \"l\": [],\n  \"n\": [\n    {},\n    [],\n    {\n      \"x\": []\n    }\n  ],\n  \"o\": {}\n}");
  EXPECT_EQ(to_pretty_text(*parse_json_value("[{},{}]")), "[\n  {},\n  {}\n]");
  EXPECT_EQ(to_pretty_text(*parse_json_value(R"({"a":1})")), "{\n  \"a\": 1\n}");
  EXPECT_EQ(to_pretty_text(*parse_json_value("{}")), "{}");
  EXPECT_EQ(to_pretty_text(*parse_json_value("\"s\"")), "\"s\"");
}

// A record written directly follows its declaration, so id comes before count here, unlike the key
// order of a generic value.
TEST(Writer, RecordsInDeclarationOrder) {
  Sample s{"a", std::nullopt, 3, {"t"}, std::nullopt};
  // Absent optional members are left out.
  EXPECT_EQ(to_compact(s), R"({"id":"a","count":3,"tags":["t"]})");
  s.note = "n";
  EXPECT_EQ(to_pretty(s), "{\n  \"id\": \"a\",\n  \"note\": \"n\",\n  \"count\": 3,\n  \"tags\": [\n    \"t\"\n  ]\n}");

  Widths w;
  EXPECT_EQ(to_compact(w), R"({"v":0,"words":0,"sentMs":0,"zoom":1.0,"baseline":null})");

  Card card;
  card.id = "c";
  card.items.push_back(TimelineLabel{"l", "x"});
  // "b" is inserted before "a", yet the expected text has "a" first, since the map orders its
  // keys.
  card.fields.insert_or_assign("b", FieldValue(std::string("t")));
  card.fields.insert_or_assign("a", FieldValue(2.0));
  card.role = BoardRole::notes;
  // formatting is missing from the text because it still has the value that is_screenplay matches,
  // while extra, a default Value, is written as null.
  EXPECT_EQ(to_compact(card),
            R"({"id":"c","role":"notes","resolvedAt":null,"items":[{"kind":"label","id":"l","text":"x"}],"fields":{"a":2.0,"b":"t"},"extra":null})");
  card.formatting = CardFormatting::normal;
  EXPECT_NE(to_compact(card).find(R"("formatting":"normal")"), std::string::npos);
}

TEST(Writer, UnionsWriteTheTagFirst) {
  FieldKind select = SelectKind{{"a"}};
  EXPECT_EQ(to_compact(select), R"({"type":"select","options":["a"]})");
  EXPECT_EQ(to_compact(FieldKind(FlagKind{})), R"({"type":"flag"})");
  // The tag comes last in this input, so the reader must find it wherever it stands. Writing puts
  // it back first, followed by the members in declaration order.
  auto read = from_text<TimelineItem>(R"({"cardId":"k","id":"1","kind":"card"})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(to_compact(*read), R"({"kind":"card","id":"1","cardId":"k"})");
}

TEST(Writer, ValuesOfRecordsAreOrderedByKey) {
  Sample s{"a", "n", 3, {}, true};
  // Going through a Value loses the declaration order: its object sorts by key, so count precedes
  // id. from_value finds members by key and still restores an equal record.
  Value v = to_value(s);
  EXPECT_EQ(to_compact_text(v), R"({"count":3,"id":"a","note":"n","pinned":true,"tags":[]})");
  auto back = from_value<Sample>(v);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, s);
  // Read back and written again gives the same text.
  auto card = from_text<Card>(R"({"id":"c","formatting":"default","extra":{"b":1,"a":2}})");
  ASSERT_TRUE(card.ok());
  // "default" was read as screenplay and is therefore left out here. The keys missing from the
  // input appear with their defaults, and the keys inside extra are sorted.
  EXPECT_EQ(to_compact(*card), R"({"id":"c","resolvedAt":null,"items":[],"fields":{},"extra":{"a":2,"b":1}})");
  Object o;
  o.set("b", Value(1));
  o.set("a", Value(2));
  EXPECT_EQ(to_compact_text(Value(o)), R"({"a":2,"b":1})");
}

}  // namespace
}  // namespace norvi::json
