// Records, enumerations and unions declared in the framework, read on the text road (straight
// from the document, with positions) and on the value road (from a parsed value).

#include <gtest/gtest.h>

#include <string>

#include "core/json/read.hpp"
#include "core/json/tests/samples.hpp"

namespace norvi::json {
namespace {

using namespace samples;

// Puts the outcome into one string, an ok marker or the message, so a table can hold successes and
// failures alike.
template <class T>
std::string text_error(const std::string& doc) {
  auto r = from_text<T>(doc);
  return r ? "<ok>" : r.message();
}

// A document that is not valid JSON never reaches from_value; its message gets a parse prefix,
// which separates a syntax failure from a refusal by the type.
template <class T>
std::string value_error(const std::string& doc) {
  auto v = parse_json_value(doc);
  if (!v) return "<parse> " + v.message();
  auto r = from_value<T>(*v);
  return r ? "<ok>" : r.message();
}

// One document with its expected outcome on each road. A text failure carries a line and column; a
// value failure does not, since a parsed value has no positions, except when the parse itself
// failed.
struct RoadCase {
  std::string doc;
  std::string text;   // outcome on the text road
  std::string value;  // outcome on the value road
};

// Text positions follow how far the reader got. A refused scalar has been read, so null in
// {"id":null} is reported at column 10, its last letter. A refused list or object has not been
// entered: for {"id":"a","tags":{}} the column is 17, the colon before the brace. A missing field
// is reported at the closing brace, as column 2 for {}.
TEST(Record, MemberRulesOnBothRoads) {
  // A repeated key fails on the text road, at the last column before its colon: 14 in
  // {"id":"a","id":"b"}, and 15 when a space follows the key. The value road accepts it, because
  // parsing has already merged the two. Likewise 1e400 inside the undeclared member extra is
  // skipped unconverted on the text road, but the parse needed for the value road refuses it.
  const RoadCase cases[] = {
      {R"({"id":"a"})", "<ok>", "<ok>"},
      {"{}", "missing field `id` at line 1 column 2", "missing field `id`"},
      {"{\n  \"note\": \"x\"\n}", "missing field `id` at line 3 column 1", "missing field `id`"},
      {R"({"Id":"a"})", "missing field `id` at line 1 column 10", "missing field `id`"},
      {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14", "<ok>"},
      {R"({"id":"a","id" :"b"})", "duplicate field `id` at line 1 column 15", "<ok>"},
      {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10",
       "invalid type: null, expected a string"},
      {R"({"id":"a","count":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 20",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id":"a","count":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 28",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":"a","count":2.0})", "invalid type: floating point `2.0`, expected u32 at line 1 column 21",
       "invalid type: floating point `2.0`, expected u32"},
      {R"({"id":"a","count":1e3})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 21",
       "invalid type: floating point `1000.0`, expected u32"},
      {R"({"id":"a","count":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 20",
       "invalid type: floating point `-0.0`, expected u32"},
      {R"({"id":"a","count":"3"})", "invalid type: string \"3\", expected u32 at line 1 column 21",
       "invalid type: string \"3\", expected u32"},
      {R"({"id":"a","count":null})", "invalid type: null, expected u32 at line 1 column 22",
       "invalid type: null, expected u32"},
      {R"({"id":"a","tags":null})", "invalid type: null, expected a sequence at line 1 column 21",
       "invalid type: null, expected a sequence"},
      {R"({"id":"a","tags":{}})", "invalid type: map, expected a sequence at line 1 column 17",
       "invalid type: map, expected a sequence"},
      {R"({"id":"a","tags":["x",3]})", "invalid type: integer `3`, expected a string at line 1 column 23",
       "invalid type: integer `3`, expected a string"},
      {R"({"id":"a","pinned":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 25",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"id":"a",})", "trailing comma at line 1 column 11", "<parse> trailing comma at line 1 column 11"},
      {R"({"\u0069d":"a","extra":{"deep":[1,{"x":null}],"n":1e400}})", "<ok>",
       "<parse> number out of range at line 1 column 55"},
      // Two wrong members: the text road reports the first in the text, the value road the
      // first in key order.
      {R"({"tags":null,"count":-1,"id":"a"})", "invalid type: null, expected a sequence at line 1 column 12",
       "invalid value: integer `-1`, expected u32"},
      // Array form.
      {R"(["a",null])", "<ok>", "<ok>"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 5 elements at line 1 column 5",
       "invalid length 1, expected struct Sample with 5 elements"},
      {"[]", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2",
       "invalid length 0, expected struct Sample with 5 elements"},
      {R"(["a",null,1,[],false,9])", "trailing characters at line 1 column 22",
       "invalid length 6, expected fewer elements in array"},
      {R"(["a",null,1,[],false,])", "trailing comma at line 1 column 22", "<parse> trailing comma at line 1 column 22"},
      {R"(["a",null,1,[],false)", "EOF while parsing a list at line 1 column 20",
       "<parse> EOF while parsing a list at line 1 column 20"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3",
       "invalid type: string \"x\", expected struct Sample"},
      {"7", "invalid type: integer `7`, expected struct Sample at line 1 column 1",
       "invalid type: integer `7`, expected struct Sample"},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4", "invalid type: null, expected struct Sample"},
  };
  // Array form gives the members by position. ["a",null] is enough because the last three have
  // defaults, while ["a"] fails: note may be absent as a key, but not as an element. A sixth
  // element is trailing characters in the text and a length of 6 on the value road, which knows
  // the full count.
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Sample>(c.doc), c.text) << c.doc;
    // Numbers are judged by how they are written: 2.0, 1e3 and -0 are floating point and no u32,
    // though their values would fit.
    EXPECT_EQ(value_error<Sample>(c.doc), c.value) << c.doc;
  }
}

TEST(Record, DefaultsNullAndArrayFormGiveTheSameRecord) {
  // 7 and true are the defaults of count and pinned. The documents reach them by a missing key, a
  // shortened array and explicit values.
  Sample expected{"a", std::nullopt, 7, {}, true};
  for (const char* doc : {R"({"id":"a"})", R"({"id":"a","note":null})", R"(["a",null])", R"(["a",null,7,[],true])"}) {
    auto t = from_text<Sample>(doc);
    ASSERT_TRUE(t.ok()) << doc << ": " << t.message();
    EXPECT_EQ(*t, expected) << doc;
    auto v = from_value<Sample>(*parse_json_value(doc));
    ASSERT_TRUE(v.ok()) << doc;
    EXPECT_EQ(*v, expected) << doc;
  }
  // An optional member with a default: only a missing key gives the default, null is absent.
  EXPECT_EQ(from_text<Sample>(R"({"id":"a","pinned":null})")->pinned, std::nullopt);
  // The value road keeps the later of a repeated key.
  EXPECT_EQ(from_value<Sample>(*parse_json_value(R"({"id":"a","id":"b"})"))->id, "b");
}

TEST(Record, ArrayFormLeftOffMembersNamePosition) {
  // A defaulted member before a required one: the failure names the required member's position.
  EXPECT_EQ(text_error<KanbanLayoutSection>("[]"),
            "invalid length 1, expected struct KanbanLayoutSection with 2 elements at line 1 column 2");
  EXPECT_EQ(value_error<KanbanLayoutSection>(R"(["only a name"])"),
            "invalid length 1, expected struct KanbanLayoutSection with 2 elements");
  // In object form the missing name falls back to its default, which the array form cannot do for
  // a member that stands before a required one.
  auto ok = from_text<KanbanLayoutSection>(R"({"columns":["c1"]})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->name, "Section");
}

TEST(Record, NumberWidths) {
  // Integer range and kind fail differently. 9223372036854775808 exceeds i64 but still fits an
  // unsigned 64-bit integer, so it is an invalid value. 123456789012345678901 fits neither, is
  // read as floating point and becomes an invalid type. 1e400 fails on both roads here, because
  // zoom is a declared member and its number must be converted.
  const RoadCase cases[] = {
      {R"({"v":255})", "<ok>", "<ok>"},
      {R"({"v":256})", "invalid value: integer `256`, expected u8 at line 1 column 8", "invalid value: integer `256`, expected u8"},
      {R"({"words":-9223372036854775808})", "<ok>", "<ok>"},
      {R"({"words":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 28",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"words":123456789012345678901})",
       "invalid type: floating point `1.2345678901234568e20`, expected i64 at line 1 column 30",
       "invalid type: floating point `1.2345678901234568e20`, expected i64"},
      {R"({"sentMs":18446744073709551615})", "<ok>", "<ok>"},
      {R"({"sentMs":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 12", "invalid value: integer `-1`, expected u64"},
      {R"({"zoom":3})", "<ok>", "<ok>"},
      {R"({"zoom":"2"})", "invalid type: string \"2\", expected f64 at line 1 column 11", "invalid type: string \"2\", expected f64"},
      {R"({"zoom":1e400})", "number out of range at line 1 column 13", "<parse> number out of range at line 1 column 13"},
      {R"({"baseline":nul})", "expected ident at line 1 column 16", "<parse> expected ident at line 1 column 16"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Widths>(c.doc), c.text) << c.doc;
    EXPECT_EQ(value_error<Widths>(c.doc), c.value) << c.doc;
  }
  EXPECT_EQ(from_text<Widths>(R"({"zoom":3})")->zoom, 3.0);
  // A number too small to represent becomes 0.0, while one too large is an error.
  EXPECT_EQ(from_text<Widths>(R"({"zoom":1e-400})")->zoom, 0.0);
}

TEST(Enum, SpellingsAndObjectForm) {
  // On the text road a document that starts as null, a number or a list is a syntax failure, where
  // the value road names the type it found. After the null in the object form the text road
  // demands the closing brace, so a second key fails at the comma, column 14. The value road gives
  // {} and two keys the same message. An empty document is reported at column 0, as no character
  // was read.
  const RoadCase cases[] = {
      {R"("notes")", "<ok>", "<ok>"},
      {R"({"tasks":null})", "<ok>", "<ok>"},
      {R"("draft")", "unknown variant `draft`, expected one of `story`, `notes`, `tasks` at line 1 column 7",
       "unknown variant `draft`, expected one of `story`, `notes`, `tasks`"},
      {R"({"draft":null})", "unknown variant `draft`, expected one of `story`, `notes`, `tasks` at line 1 column 8",
       "unknown variant `draft`, expected one of `story`, `notes`, `tasks`"},
      {R"({"tasks":1})", "invalid type: integer `1`, expected unit at line 1 column 10",
       "invalid type: integer `1`, expected unit"},
      {R"({"tasks":{}})", "invalid type: map, expected unit at line 1 column 9", "invalid type: map, expected unit"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"tasks":null,"notes":null})", "expected value at line 1 column 14",
       "invalid value: map, expected map with a single key"},
      {R"({"tasks" null})", "expected `:` at line 1 column 10", "<parse> expected `:` at line 1 column 10"},
      {R"({"tasks":null)", "EOF while parsing an object at line 1 column 13",
       "<parse> EOF while parsing an object at line 1 column 13"},
      {R"({3:null})", "key must be a string at line 1 column 2", "<parse> key must be a string at line 1 column 2"},
      {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
      {"2", "expected value at line 1 column 1", "invalid type: integer `2`, expected string or map"},
      {"[\"story\"]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
      {"", "EOF while parsing a value at line 1 column 0", "<parse> EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<BoardRole>(c.doc), c.text) << c.doc;
    EXPECT_EQ(value_error<BoardRole>(c.doc), c.value) << c.doc;
  }
  EXPECT_EQ(*from_text<BoardRole>(R"({"tasks":null})"), BoardRole::tasks);
}

TEST(Enum, SecondSpellingsAndLists) {
  // default is a second spelling for reading; writing gives the one name screenplay, so a read
  // followed by a write changes the text.
  EXPECT_EQ(*from_text<CardFormatting>(R"("default")"), CardFormatting::screenplay);
  EXPECT_EQ(to_compact(*from_text<CardFormatting>(R"("default")")), R"("screenplay")");
  // Spellings are compared exactly, case included, and the message lists the second spelling too.
  EXPECT_EQ(text_error<CardFormatting>(R"("Screenplay")"),
            "unknown variant `Screenplay`, expected one of `default`, `screenplay`, `normal` at line 1 column 12");
  EXPECT_EQ(text_error<AiAuthMethod>(R"("OAuth")"), "unknown variant `OAuth`, expected `apiKey` or `oauth` at line 1 column 7");
  EXPECT_EQ(to_compact(*from_text<AiAuthMethod>(R"({"oauth":null})")), R"("oauth")");
  EXPECT_EQ(*from_text<LineSpacing>(R"("1.5")"), LineSpacing::one_half);
  // The names look like numbers but are strings: an unquoted 1.5 is refused, and neither 1.0 nor a
  // leading space is normalised to 1.
  EXPECT_EQ(text_error<LineSpacing>("1.5"), "expected value at line 1 column 1");
  EXPECT_EQ(text_error<LineSpacing>(R"("1.0")"), "unknown variant `1.0`, expected one of `1`, `1.5`, `2`, `2.5`, `3` at line 1 column 5");
  EXPECT_EQ(text_error<LineSpacing>(R"(" 1")"), "unknown variant ` 1`, expected one of `1`, `1.5`, `2`, `2.5`, `3` at line 1 column 4");
}

TEST(Tagged, ObjectAndArrayForms) {
  // The tag may stand after other members, so those are judged once the object has been read. That
  // moves positions: a repeated tag fails at its own key, column 22, while a repeated text fails
  // at the closing brace, column 47, and a wrong text value at the brace in column 34, not at the
  // value in 33.
  const RoadCase cases[] = {
      {R"({"kind":"label","id":"l","text":"x"})", "<ok>", "<ok>"},
      {R"({"text":"x","id":"l","kind":"label"})", "<ok>", "<ok>"},
      {R"({"kind":"label","kind":"card","id":"c","cardId":"k"})", "duplicate field `kind` at line 1 column 22", "<ok>"},
      {R"({"text":"x"})", "missing field `kind` at line 1 column 12", "missing field `kind`"},
      {R"("label")", "invalid type: string \"label\", expected internally tagged enum TimelineItem at line 1 column 7",
       "invalid type: string \"label\", expected internally tagged enum TimelineItem"},
      {"null", "invalid type: null, expected internally tagged enum TimelineItem at line 1 column 4",
       "invalid type: null, expected internally tagged enum TimelineItem"},
      {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier at line 1 column 9",
       "invalid type: integer `3`, expected variant identifier"},
      {R"({"kind":"Label"})", "unknown variant `Label`, expected `label` or `card` at line 1 column 15",
       "unknown variant `Label`, expected `label` or `card`"},
      {R"({"kind":"label","id":"l"})", "missing field `text` at line 1 column 25", "missing field `text`"},
      {R"({"id":"l","kind":"label","text":1} )", "invalid type: integer `1`, expected a string at line 1 column 34",
       "invalid type: integer `1`, expected a string"},
      {R"({"kind":"label","id":"l","text":"x","text":"y"})", "duplicate field `text` at line 1 column 47", "<ok>"},
      {R"(["label","l","x"])", "<ok>", "<ok>"},
      {R"(["label","l"])", "invalid length 1, expected struct variant TimelineItem::Label with 2 elements at line 1 column 13",
       "invalid length 1, expected struct variant TimelineItem::Label with 2 elements"},
      {R"(["label","l","x","y"])", "invalid length 3, expected 2 elements in sequence at line 1 column 21",
       "invalid length 3, expected 2 elements in sequence"},
      {"[]", "missing field `kind` at line 1 column 2", "missing field `kind`"},
      {"[3]", "invalid type: integer `3`, expected variant identifier at line 1 column 2",
       "invalid type: integer `3`, expected variant identifier"},
  };
  // In array form the tag is the first element and is not counted: ["label","l"] has length 1 of
  // the 2 members. Unlike a record, a surplus element is reported by count on both roads.
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<TimelineItem>(c.doc), c.text) << c.doc;
    EXPECT_EQ(value_error<TimelineItem>(c.doc), c.value) << c.doc;
  }
  // Parsing kept the later kind, so the object reads as a card and the label tag leaves no trace.
  auto card = from_value<TimelineItem>(*parse_json_value(R"({"kind":"label","kind":"card","id":"c","cardId":"k"})"));
  ASSERT_TRUE(card.ok());
  EXPECT_EQ(std::get<TimelineCard>(*card).card_id, "k");
}

TEST(Tagged, VariantsWithoutMembers) {
  // flag is the fourth variant, index 3. Undeclared members are ignored in object form, but array
  // form refuses surplus elements, as the next expectations show.
  EXPECT_EQ(from_text<FieldKind>(R"({"type":"flag","extra":[1,2]})")->index(), 3u);
  EXPECT_EQ(text_error<FieldKind>(R"(["text",1])"), "invalid length 1, expected 0 elements in sequence at line 1 column 10");
  EXPECT_EQ(value_error<FieldKind>(R"(["text",1])"), "invalid length 1, expected 0 elements in sequence");
  EXPECT_EQ(value_error<FieldKind>(R"(["select"])"), "invalid length 0, expected struct variant FieldKind::Select with 1 element");
  EXPECT_EQ(text_error<FieldKind>(R"({"type":"Text"})"),
            "unknown variant `Text`, expected one of `text`, `longText`, `number`, `flag`, `list`, `select` at line 1 column 14");
  EXPECT_EQ(value_error<FieldKind>("null"), "invalid type: null, expected internally tagged enum FieldKind");
  auto select = from_text<FieldKind>(R"({"options":["a","b"],"type":"select"})");
  ASSERT_TRUE(select.ok());
  EXPECT_EQ(std::get<SelectKind>(*select).options.size(), 2u);
}

TEST(Tagged, NestedUnionsReadFromHeldBackMembers) {
  // A union inside another union's variant is read from held-back members, where a tag may also
  // be the variant's index.
  const std::string nested = R"({"type":"sections","sections":[{"id":"a","children":{"type":1,"columns":["c"]}}]})";
  // Inner tag 1 means the second variant, columns, as indices start at 0.
  auto t = from_text<SectionChildren>(nested);
  ASSERT_TRUE(t.ok()) << t.message();
  auto v = from_value<SectionChildren>(*parse_json_value(nested));
  ASSERT_TRUE(v.ok()) << v.message();
  EXPECT_EQ(std::get<ColumnsChildren>(std::get<SectionsChildren>(*v).sections[0].children).columns[0], "c");
  // Read directly, the same tag is refused.
  EXPECT_EQ(value_error<SectionNode>(R"({"id":"a","children":{"type":1,"columns":[]}})"),
            "invalid type: integer `1`, expected variant identifier");
  // Two variants give the indices 0 and 1, so 5 is a wrong value and not a wrong type.
  EXPECT_EQ(value_error<SectionChildren>(R"({"type":"sections","sections":[{"id":"a","children":{"type":5}}]})"),
            "invalid value: integer `5`, expected variant index 0 <= i < 2");
  // Failures inside held-back members carry the position of the union's closing brace.
  EXPECT_EQ(text_error<SectionChildren>(R"({"type":"sections","sections":[{"id":"a","children":{"type":"columns"}}]} )"),
            "missing field `columns` at line 1 column 73");
  // The outer object's own repeated member is reported the same way, at the brace in column 44 and
  // not at the second key, which ends in column 40.
  EXPECT_EQ(text_error<SectionChildren>(R"({"type":"columns","columns":[],"columns":[]})"),
            "duplicate field `columns` at line 1 column 44");
}

TEST(Untagged, FirstVariantThatFits) {
  // The boolean is the variant at index 0; the 3 below does not fit it and lands in the double.
  EXPECT_EQ(from_text<FieldValue>("true")->index(), 0u);
  EXPECT_EQ(std::get<double>(*from_text<FieldValue>("3")), 3.0);
  EXPECT_EQ(std::get<std::string>(*from_value<FieldValue>(Value("x"))), "x");
  EXPECT_EQ(std::get<std::vector<std::string>>(*from_text<FieldValue>(R"(["a","b"])")).size(), 2u);
  // No variant takes null, and the message gives no cause per variant.
  EXPECT_EQ(text_error<FieldValue>("null"), "data did not match any variant of untagged enum FieldValue at line 1 column 4");
  EXPECT_EQ(value_error<FieldValue>("{}"), "data did not match any variant of untagged enum FieldValue");
  // The second element spoils the list, which is refused whole rather than cut to its strings.
  EXPECT_EQ(value_error<FieldValue>(R"(["a",1])"), "data did not match any variant of untagged enum FieldValue");
}

TEST(Record, MapsAndValues) {
  // A repeated key in a map or a free value is not a failure on the text road, unlike a repeated
  // record member: the later one replaces the earlier. Here b is true and then 2, which leaves two
  // fields.
  auto card = from_text<Card>(
      R"({"id":"c","fields":{"b":true,"a":"x","b":2},"extra":{"z":1,"y":[{"k":1,"k":2}]},"items":[{"kind":"card","id":"1","cardId":"k"}]})");
  ASSERT_TRUE(card.ok()) << card.message();
  EXPECT_EQ(card->fields.size(), 2u);
  EXPECT_EQ(std::get<double>(card->fields.at("b")), 2.0);
  // The written text comes out in key order, y before z, although z was read first.
  EXPECT_EQ(to_compact_text(card->extra), R"({"y":[{"k":2}],"z":1})");
  EXPECT_EQ(text_error<Card>(R"({"id":"c","fields":[]})"), "invalid type: sequence, expected a map at line 1 column 19");
  EXPECT_EQ(text_error<Card>(R"({"id":"c","fields":{"a":null}})"),
            "data did not match any variant of untagged enum FieldValue at line 1 column 28");
}

}  // namespace
}  // namespace norvi::json
