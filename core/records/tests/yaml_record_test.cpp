// A record declared for the JSON record framework, written as YAML through yaml::Writer and
// read back in two steps: YAML text to a value, then the record from the value.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"
#include "core/records/yaml.hpp"

namespace norvi::yaml {
namespace {

// The inherited constructors let the tests build an Entry straight from a bool, double, text or
// list. There is no integer alternative, so a YAML `3` is held as the double 3.0.
struct Entry : std::variant<bool, double, std::string, std::vector<std::string>> {
  using variant::variant;
};

struct Note {
  std::string id;
  std::string title;
  std::map<std::string, Entry> fields;
  std::optional<std::string> image;
  friend bool operator==(const Note&, const Note&) = default;
};

}  // namespace
}  // namespace norvi::yaml

// An explicit specialization must stand in a namespace that encloses `norvi::json`, so the blocks
// above are closed first and reopened below.
template <>
struct norvi::json::UntaggedDecl<norvi::yaml::Entry> {
  static constexpr std::string_view name = "Entry";
};

template <>
struct norvi::json::RecordDecl<norvi::yaml::Note> {
  using Note = norvi::yaml::Note;
  static constexpr std::string_view name = "Note";
  // The two modifiers differ on null: `fields` refuses it ("expected a map"), while `image`
  // accepts `~`. An empty `image` is left out of the written text, but an empty `fields` is
  // written as `{}`.
  static constexpr auto fields = std::tuple{
      field("id", &Note::id),
      field("title", &Note::title),
      field("fields", &Note::fields).defaulted(),
      field("image", &Note::image).optional(),
  };
};

namespace norvi::yaml {
namespace {

// The codec drives the Writer directly, with no json::Value in between. It returns no status here,
// so a write error only comes out of `finish`.
Result<std::string> write_note(const Note& note) {
  Writer w;
  json::Codec<Note>::write(w, note);
  return w.finish();
}

// A failure of either step comes back in the same Result: malformed YAML from the parser, or a
// type mismatch from the record reader.
Result<Note> read_note(std::string_view text) {
  auto value = parse_yaml_value(text);
  if (!value) return value.error();
  return json::from_value<Note>(*value);
}

TEST(YamlRecord, WritesAndReadsBack) {
  Note note{"c1", "1984",
            {{"b", Entry(2.0)},
             {"a", Entry(true)},
             {"Notes", Entry(std::string("first\nsecond"))},
             {"tags", Entry(std::vector<std::string>{"x", "007"})},
             {"empty", Entry(std::vector<std::string>{})}},
            std::nullopt};
  auto text = write_note(note);
  ASSERT_TRUE(text.ok()) << text.message();
  // The map iterates in byte order, so `Notes` comes before `a` whatever the initializer's order.
  // The quotes on '1984' and '007' keep them texts on reading, and `2.0` keeps its fraction so
  // that it stays a double.
  EXPECT_EQ(*text,
            "id: c1\n"
            "title: '1984'\n"
            "fields:\n"
            "  Notes: |-\n"
            "    first\n"
            "    second\n"
            "  a: true\n"
            "  b: 2.0\n"
            "  empty: []\n"
            "  tags:\n"
            "    - x\n"
            "    - '007'\n");
  auto back = read_note(*text);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, note);

  note.fields.clear();
  note.image = "images/cover.png";
  text = write_note(note);
  EXPECT_EQ(*text, "id: c1\ntitle: '1984'\nfields: {}\nimage: images/cover.png\n");
  EXPECT_EQ(*read_note(*text), note);
}

TEST(YamlRecord, ResolvedKindsReachTheRecordReader) {
  struct Case {
    std::string yaml;
    std::string message;
  };
  const Case cases[] = {
      {"id: a\ntitle: 1984\n", "invalid type: integer `1984`, expected a string"},
      {"id: a\ntitle:\n", "invalid type: null, expected a string"},
      {"id: a\ntitle: true\n", "invalid type: boolean `true`, expected a string"},
      {"id: a\ntitle: t\nfields:\n", "invalid type: null, expected a map"},
      {"id: a\ntitle: t\nfields:\n  n: .nan\n", "data did not match any variant of untagged enum Entry"},
      {"title: t\n", "missing field `id`"},
      {"just text", "invalid type: string \"just text\", expected struct Note"},
  };
  // Each text parses as YAML, so each message comes from the second step. `.nan` fails there
  // because it resolves to null, which no Entry alternative takes.
  for (const auto& c : cases) {
    auto r = read_note(c.yaml);
    ASSERT_FALSE(r.ok()) << c.yaml;
    EXPECT_EQ(r.message(), c.message) << c.yaml;
  }
  auto quoted = read_note("id: a\ntitle: '1984'\nfields:\n  n: 3\n  t: '3'\n  f: true\nimage: ~\n");
  ASSERT_TRUE(quoted.ok()) << quoted.message();
  EXPECT_EQ(quoted->title, "1984");
  EXPECT_EQ(quoted->fields.at("n"), Entry(3.0));
  EXPECT_EQ(quoted->fields.at("t"), Entry(std::string("3")));
  EXPECT_EQ(quoted->fields.at("f"), Entry(true));
}

// Infinity is spelled `.inf` on writing but resolves to null on reading, so such a record can be
// written and not read back.
TEST(YamlRecord, NonFiniteNumbersAreWrittenButReadAsNoValue) {
  Note note{"c1", "t", {{"n", Entry(std::numeric_limits<double>::infinity())}}, std::nullopt};
  auto text = write_note(note);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "id: c1\ntitle: t\nfields:\n  n: .inf\n");
  EXPECT_EQ(read_note(*text).message(), "data did not match any variant of untagged enum Entry");
}

}  // namespace
}  // namespace norvi::yaml
