/*
 * Checks the YAML writer by exact expected text and by round trips, in which a value is written,
 * trimmed at its end by `as_stored` and parsed back to an equal value. Hand-picked tables pin down
 * the spelling of texts, keys, numbers and nested layouts, and other tests drive the Writer call
 * by call, misuse included. `Gen` then sends seeded random values through the same
 * `expect_round_trip`. Non-finite numbers are the exception to equality, since they read back as
 * null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/records/yaml.hpp"

namespace norvi::yaml {
namespace {

using json::Array;
using json::Object;
using json::Value;

Object object_of(std::vector<Object::Member> members) { return Object::from_members(std::move(members)); }

// A failed write is recorded and gives an empty string, so the caller's comparison fails too
// instead of reading a Result that holds no value.
std::string written(const Value& v) {
  auto r = write_yaml_value(v);
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? *r : std::string();
}

// Drops trailing Unicode white space, as the card file store does before its closing fence,
// and gives the text back the line feed the fence line brings.
std::string as_stored(std::string text) {
  // These are whole multi-byte sequences, matched as a unit against the end of the text, so that
  // trimming never leaves half a character behind.
  static const char* const kWhite[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                       "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  // Different kinds of white space can alternate at the end, so passes repeat until one removes
  // nothing. For "a \n" the first pass drops the line feed, the second the space, and the third
  // finds `a` and stops.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    const char last = text.back();
    if (last == ' ' || (last >= '\t' && last <= '\r')) {
      text.pop_back();
      trimmed = true;
      continue;
    }
    for (const char* w : kWhite) {
      const std::size_t n = std::strlen(w);
      if (text.size() >= n && text.compare(text.size() - n, n, w) == 0) {
        text.resize(text.size() - n);
        trimmed = true;
      }
    }
    // U+2000..U+200A
    if (!trimmed && text.size() >= 3 && text.compare(text.size() - 3, 2, "\xE2\x80") == 0 &&
        static_cast<unsigned char>(text.back()) >= 0x80 && static_cast<unsigned char>(text.back()) <= 0x8A) {
      text.resize(text.size() - 3);
      trimmed = true;
    }
  }
  // Exactly one line feed comes back however many were trimmed. That is enough for a `|` block
  // ending in one line feed, but "a\n\n" would lose one, which is why the writer must escape it.
  return text + "\n";
}

// Tells whether a line, once its trailing white space is dropped, is exactly `---`. Leading blanks
// are kept, so an indented `---` inside a block scalar does not count.
bool has_fence_line(const std::string& yaml) {
  std::size_t start = 0;
  // With `<=` the piece after the last line feed is looked at too, even when empty. The step to
  // `end + 1` then moves past the size and ends the loop.
  while (start <= yaml.size()) {
    std::size_t end = yaml.find('\n', start);
    if (end == std::string::npos) end = yaml.size();
    std::string line = yaml.substr(start, end - start);
    if (as_stored(line) == "---\n") return true;
    start = end + 1;
  }
  return false;
}

// Writes, stores as the card file store would and reads back.
void expect_round_trip(const Value& v) {
  // An ASSERT leaves only this helper, not the test that called it, so callers with long loops
  // have to ask `HasFailure` themselves.
  auto yaml = write_yaml_value(v);
  ASSERT_TRUE(yaml.ok()) << yaml.message();
  // A line that trims to `---` would end the front matter early when the stored file is read, so
  // the writer must not produce one for any value.
  EXPECT_FALSE(has_fence_line(*yaml)) << *yaml;
  auto back = parse_yaml_value(as_stored(*yaml));
  ASSERT_TRUE(back.ok()) << *yaml << "\n-> " << back.message();
  EXPECT_EQ(*back, v) << *yaml << "\n-> " << json::to_compact_text(*back);
}

TEST(YamlWrite, TextStyles) {
  struct Case {
    std::string text;
    std::string line;  // what follows "v:"
  };
  // In a block header, `-` means that the text does not end in a line feed, and a digit gives the
  // indentation. The digit is needed when the first line starts with a blank, since a reader would
  // otherwise take that blank for indentation: "  indented\nx" becomes `|2-` with four spaces
  // before `indented`, two of them text.
  const Case cases[] = {
      // plain where plain reads back as the same text
      {"plain text", " plain text"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", " caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"a:b", " a:b"},
      {"a#b", " a#b"},
      {"it's", " it's"},
      {"yes", " yes"},
      {"-.nan", " '-.nan'"},
      {"x-.nan", " x-.nan"},
      {"x: y", " 'x: y'"},
      // texts a reader takes for another kind are single-quoted
      {"", " ''"},
      {"~", " '~'"},
      {"null", " 'null'"},
      {"Null", " 'Null'"},
      {"NULL", " 'NULL'"},
      {"true", " 'true'"},
      {"True", " 'True'"},
      {"FALSE", " 'FALSE'"},
      {"42", " '42'"},
      {"1984", " '1984'"},
      {"-5", " '-5'"},
      {"+5", " '+5'"},
      {"007", " '007'"},
      {"0x1F", " '0x1F'"},
      {"0o17", " '0o17'"},
      {"0b101", " '0b101'"},
      {"1.5", " '1.5'"},
      {"1e5", " '1e5'"},
      {".5", " '.5'"},
      {".nan", " '.nan'"},
      {".inf", " '.inf'"},
      {"-.inf", " '-.inf'"},
      {"1e400", " '1e400'"},
      // indicators, comments, document markers, edge blanks: quoted
      {"a: b", " 'a: b'"},
      {"- x", " '- x'"},
      {"#x", " '#x'"},
      {"a #x", " 'a #x'"},
      {"---", " '---'"},
      {"...", " '...'"},
      {"a:", " 'a:'"},
      {"'q'", " '''q'''"},
      {"\"q\"", " '\"q\"'"},
      {"[x]", " '[x]'"},
      {"&x", " '&x'"},
      {" lead", " ' lead'"},
      {"trail ", " 'trail '"},
      {"nbsp\xC2\xA0", " 'nbsp\xC2\xA0'"},
      // characters that cannot stand in plain or single-quoted text: escaped
      {"tab\there", " \"tab\\there\""},
      {"bell\x07", " \"bell\\x07\""},
      {"del\x7F", " \"del\\x7F\""},
      {"back\\slash\t", " \"back\\\\slash\\t\""},
      {"x\xE2\x80\xA8y", " \"x\\u2028y\""},
      {"\xC2\x85", " \"\\u0085\""},
      {"\xEF\xBB\xBFx", " \"\\uFEFFx\""},
      // line feeds: a literal block where it keeps the text exactly
      {"one\ntwo", " |-\n  one\n  two"},
      {"one\ntwo\n", " |\n  one\n  two"},
      {"one\n\ntwo", " |-\n  one\n\n  two"},
      {"\nafter", " |-\n\n  after"},
      {"  indented\nx", " |2-\n    indented\n  x"},
      {"\tt\nx", " |2-\n  \tt\n  x"},
      {"a\n---\nb", " |-\n  a\n  ---\n  b"},
      {"a\n \nb", " |-\n  a\n   \n  b"},
      // ... and escapes where a block would lose or change something
      {"\n", " \"\\n\""},
      {"a\n\n", " \"a\\n\\n\""},
      {"a\n ", " \"a\\n \""},
      {"a\n\xE3\x80\x80", " \"a\\n\xE3\x80\x80\""},
      {"a\r\nb", " \"a\\r\\nb\""},
      {"a\n\x01", " \"a\\n\\x01\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(Value(object_of({{"v", Value(c.text)}}))), "v:" + c.line + "\n") << c.text;
    // The exact text alone would not show that it reads back, nor would the round trip show which
    // style was chosen, so each case is checked both ways.
    expect_round_trip(Value(object_of({{"v", Value(c.text)}})));
  }
}

TEST(YamlWrite, KeysAreAlwaysMappingKeys) {
  struct Case {
    std::string key;
    std::string written;
  };
  // 1500 characters lie above the writer's limit of 1000 for a key on one line with its value,
  // which forces the `? key` form.
  const std::string long_key(1500, 'k');
  // A key is never written as a block scalar: a line feed in it is escaped inside double quotes,
  // so the key stays on one line.
  const Case cases[] = {
      {"Beta", "Beta: x\n"},
      {"a: b", "'a: b': x\n"},
      {"", "'': x\n"},
      {"1984", "'1984': x\n"},
      {"true", "'true': x\n"},
      {"---", "'---': x\n"},
      {"line\nbreak", "\"line\\nbreak\": x\n"},
      {long_key, "? " + long_key + "\n: x\n"},
  };
  for (const auto& c : cases) {
    const Value v(object_of({{c.key, Value("x")}}));
    EXPECT_EQ(written(v), c.written);
    expect_round_trip(v);
  }
  // After an explicit key the `:` stands on a line of its own, and each kind of value must follow
  // it just as it would follow a short key: a nested mapping, a sequence and a block scalar.
  const Value nested(object_of({{long_key, Value(object_of({{"a", Value(1)}}))},
                                {long_key + "2", Value(Array{Value("x"), Value("p\nq")})},
                                {long_key + "3", Value("block\ntext")}}));
  EXPECT_EQ(written(nested), "? " + long_key + "\n:\n  a: 1\n? " + long_key + "2\n:\n  - x\n  - |-\n    p\n    q\n? " +
                                 long_key + "3\n: |-\n  block\n  text\n");
  expect_round_trip(nested);
}

TEST(YamlWrite, Numbers) {
  struct Case {
    Value value;
    std::string text;
  };
  // Whole doubles keep `.0`, or they would read back as integers. The rows around 1e15 and 1e16,
  // and around 0.00001 and 1e-6, fix where the writer changes from positional to exponent form.
  const Case cases[] = {
      {Value(3.0), "3.0"},
      {Value(0.1), "0.1"},
      {Value(0.0), "0.0"},
      {Value(-0.0), "-0.0"},
      {Value(1.5), "1.5"},
      {Value(-2.75), "-2.75"},
      {Value(1e15), "1000000000000000.0"},
      {Value(1e16), "1e16"},
      {Value(0.00001), "0.00001"},
      {Value(1e-6), "1e-6"},
      {Value(1e-7), "1e-7"},
      {Value(1.5e300), "1.5e300"},
      {Value(std::numeric_limits<double>::denorm_min()), "5e-324"},
      {Value(std::nan("")), ".nan"},
      {Value(std::numeric_limits<double>::infinity()), ".inf"},
      {Value(-std::numeric_limits<double>::infinity()), "-.inf"},
      {Value(std::uint64_t{42}), "42"},
      {Value(std::int64_t{-5}), "-5"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(Value(object_of({{"n", c.value}}))), "n: " + c.text + "\n");
    auto back = parse_yaml_value(written(c.value));
    ASSERT_TRUE(back.ok());
    // Non-numbers count as finite here, so they must come back equal. NaN and the infinities are
    // expected as null; NaN could not be compared with itself anyway.
    const bool finite = !c.value.is_number() || std::isfinite(c.value.number_as_double());
    EXPECT_EQ(*back, finite ? c.value : Value()) << c.text;
  }
}

// The calls a front matter writer makes, members in the caller's order.
TEST(YamlWrite, FrontMatterLayout) {
  // Each `key` is followed by exactly one value or one begin/end pair, the order of calls the
  // Writer insists on.
  Writer w;
  w.begin_object();
  w.key("id");
  w.string("c1");
  w.key("title");
  w.string("1984");
  w.key("fields");
  w.begin_object();
  w.key("Beta");
  w.boolean(true);
  w.key("alpha");
  w.floating(3.0);
  w.key("beta");
  w.begin_array();
  w.end_array();
  w.key("notes");
  w.string("line one\nline two\n");
  w.key("tags");
  w.begin_array();
  w.string("a");
  w.string("42");
  w.end_array();
  w.end_object();
  w.key("formatting");
  w.string("normal");
  w.end_object();
  auto text = w.finish();
  ASSERT_TRUE(text.ok()) << text.message();
  // The members stay in the order of the calls, so `Beta` precedes `alpha` and `formatting` comes
  // last.
  EXPECT_EQ(*text,
            "id: c1\n"
            "title: '1984'\n"
            "fields:\n"
            "  Beta: true\n"
            "  alpha: 3.0\n"
            "  beta: []\n"
            "  notes: |\n"
            "    line one\n"
            "    line two\n"
            "  tags:\n"
            "    - a\n"
            "    - '42'\n"
            "formatting: normal\n");
  auto back = parse_yaml_value(*text);
  ASSERT_TRUE(back.ok()) << back.message();
  // The value that is read back lists its members in byte order instead: `fields`, `formatting`,
  // `id`, `title`.
  EXPECT_EQ(json::to_compact_text(*back),
            R"({"fields":{"Beta":true,"alpha":3.0,"beta":[],"notes":"line one\nline two\n","tags":["a","42"]},)"
            R"("formatting":"normal","id":"c1","title":"1984"})");

  // Empty values still need a spelling of their own. With nothing after the colon, `title` and
  // `fields` would both read as null.
  Writer empty;
  empty.begin_object();
  empty.key("id");
  empty.string("c2");
  empty.key("title");
  empty.string("");
  empty.key("fields");
  empty.begin_object();
  empty.end_object();
  empty.end_object();
  EXPECT_EQ(empty.finish().value(), "id: c2\ntitle: ''\nfields: {}\n");
}

TEST(YamlWrite, NestedCollections) {
  const Value v(object_of({
      {"list", Value(Array{Value(object_of({{"a", Value(1)}, {"b", Value("x\ny")}})), Value(Array{}),
                           Value(Array{Value("p"), Value(Array{Value("q")})}), Value(Object{})})},
      {"map", Value(object_of({{"inner", Value(object_of({{"deep", Value("  lead\nz")}}))}}))},
  }));
  // The first entry of a collection inside a sequence shares the line of its dash, hence `- a: 1`
  // and `- - p`. The block under `deep` counts its indentation from the key's column: 4 plus 2
  // gives 6, and the two blanks of the text put `lead` at column 8.
  EXPECT_EQ(written(v),
            "list:\n"
            "  - a: 1\n"
            "    b: |-\n"
            "      x\n"
            "      y\n"
            "  - []\n"
            "  - - p\n"
            "    - - q\n"
            "  - {}\n"
            "map:\n"
            "  inner:\n"
            "    deep: |2-\n"
            "        lead\n"
            "      z\n");
  expect_round_trip(v);
  // These cover root values that are no mapping, where the writer has no enclosing key or dash to
  // indent from, and a long key inside a sequence item.
  expect_round_trip(Value(Array{Value("- x"), Value("a\nb"), Value(Array{})}));
  expect_round_trip(Value("top\nlevel"));
  expect_round_trip(Value("  indented\ntop"));
  expect_round_trip(Value(Array{Value("  indented\nitem"), Value(object_of({{std::string(1200, 'k'), Value("v")}}))}));
  expect_round_trip(Value(""));
  expect_round_trip(Value(Object{}));
  expect_round_trip(Value(Array{}));
}

TEST(YamlWrite, RefusesWhatCannotBeWritten) {
  EXPECT_EQ(write_yaml_value(Value(object_of({{"t", Value("bad \xFF byte")}}))).message(), "text is not valid UTF-8");
  EXPECT_EQ(write_yaml_value(Value(object_of({{"\xC3", Value("x")}}))).message(), "text is not valid UTF-8");

  Value deep = Value("leaf");
  // 200 levels exceed the limit, while `fits` below has exactly kMaxDepth levels and must pass
  // both the writer and the reader, which apply the same bound.
  for (int i = 0; i < 200; ++i) deep = Value(Array{std::move(deep)});
  EXPECT_EQ(write_yaml_value(deep).message(), "nesting deeper than 127 levels");
  Value fits = Value("leaf");
  for (std::size_t i = 0; i < kMaxDepth; ++i) fits = Value(Array{std::move(fits)});
  expect_round_trip(fits);

  Writer open;
  open.begin_object();
  open.key("a");
  // The mapping is still open, so no root value was completed and `finish` refuses to hand out
  // partial text.
  EXPECT_EQ(open.finish().message(), "the YAML document is not complete");

  Writer misuse;
  misuse.begin_object();
  misuse.string("no key");
  // Closing the mapping after the misuse changes nothing: the Writer keeps its first error, and
  // that is the one `finish` reports.
  misuse.end_object();
  EXPECT_EQ(misuse.finish().message(), "a mapping value needs its key first");

  Writer unbalanced;
  unbalanced.begin_array();
  unbalanced.end_object();
  EXPECT_EQ(unbalanced.finish().message(), "no open mapping to close");
}

// --- randomized round trips ------------------------------------------------------------------

class Gen {
 public:
  // The seed is fixed by each test, so a rerun of the same build draws the same values and a
  // failure can be reproduced.
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  // Joins zero to six fragments. Many are harmless alone and special side by side, such as "-"
  // before ".inf" or ":" before " ", so random joins reach quoting cases that the tables above do
  // not list.
  std::string text() {
    static const char* const kFragments[] = {
        "a", "Z", "word", " ", "  ", "\t", "\n", "\n\n", "\r", "\r\n", ":", ": ", "#", " #", "-", "- ", "?", ",",
        "[", "]", "{", "}", "&", "*", "!", "|", ">", "'", "\"", "\\", "%", "@", "`", "~", ".", "...", "---", "0",
        "007", "1", "42", "-3", "+", "e", "E5", "0x", "1F", "0o", "0b", ".inf", ".nan", "true", "False", "NULL",
        "null", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8",
        "\xC2\x85", "\xEF\xBB\xBF", "\x01", "\x1F", "\x7F", "\xEF\xBF\xBE"};
    std::string s;
    const int n = static_cast<int>(rng_() % 7);
    for (int i = 0; i < n; ++i) s += kFragments[rng_() % std::size(kFragments)];
    return s;
  }

  // Random bits taken as a double cover the whole exponent range, subnormals and negative zero
  // included. About half the draws are replaced by an integer over 8, such as 12 / 8 = 1.5,
  // because random bits seldom give short decimals. NaN and infinity are drawn again, as they
  // would not round-trip.
  double number() {
    for (;;) {
      std::uint64_t bits = (std::uint64_t{rng_()} << 32) | rng_();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (rng_() % 2) d = static_cast<double>(static_cast<std::int32_t>(rng_())) / 8;  // short decimals too
      if (std::isfinite(d)) return d;
    }
  }

  // From depth 4 on only picks 0 to 5 are possible, all of them scalars, so the recursion ends.
  // Texts have two cases and come up twice as often as any other kind.
  Value value(int depth) {
    const unsigned pick = rng_() % (depth >= 4 ? 6 : 8);
    switch (pick) {
      case 0: return Value();
      case 1: return Value(rng_() % 2 == 0);
      case 2: return Value(static_cast<std::int64_t>((std::uint64_t{rng_()} << 32) | rng_()));
      case 3: return Value(number());
      case 4:
      case 5: return Value(text());
      case 6: {
        Array a;
        for (unsigned i = rng_() % 4; i > 0; --i) a.push_back(value(depth + 1));
        return Value(std::move(a));
      }
      default: {
        std::vector<Object::Member> members;
        // Keys are random texts too and may repeat or be empty, so `from_members` is also given
        // duplicates.
        for (unsigned i = rng_() % 4; i > 0; --i) members.emplace_back(text(), value(depth + 1));
        return Value(Object::from_members(std::move(members)));
      }
    }
  }

 private:
  std::mt19937 rng_;
};

TEST(YamlWrite, RandomValuesRoundTrip) {
  Gen gen(7);
  for (int i = 0; i < 3000; ++i) {
    std::vector<Object::Member> members;
    for (int k = 0; k < 3; ++k) members.emplace_back(gen.text(), gen.value(1));
    expect_round_trip(Value(Object::from_members(std::move(members))));
    // Stops at the first bad value; otherwise one writer mistake could be reported thousands of
    // times.
    if (HasFailure()) return;
  }
}

TEST(YamlWrite, NumbersRoundTripBitForBit) {
  Gen gen(11);
  for (int i = 0; i < 5000; ++i) {
    const double d = gen.number();
    auto back = parse_yaml_value(written(Value(d)));
    ASSERT_TRUE(back.ok());
    // The kind is checked before the number is taken: a double such as 3.0 written without its
    // fraction would come back as an integer.
    ASSERT_EQ(back->kind(), Value::Kind::floating) << written(Value(d));
    const double r = back->as_double();
    // Comparing bytes tells 0.0 from -0.0, which `==` treats as equal.
    ASSERT_EQ(std::memcmp(&r, &d, sizeof d), 0) << written(Value(d));
  }
}

}  // namespace
}  // namespace norvi::yaml
