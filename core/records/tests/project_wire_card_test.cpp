// Cards, field kinds, field schemas, field values and saved filters in their compact form.

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"
#include "core/records/tests/project_wire_test_support.hpp"

namespace norvi::records {
namespace {

using namespace testing;
using model::Card;
using model::CardFormatting;
using model::FieldKind;
using model::FieldSchema;
using model::FieldValue;
using model::SavedFilter;

// Pins the JSON that cards, field values, field kinds, schemas and saved filters are written as
// and read from, down to member order and the wording of each error. Input goes through from_text
// or text_error for stored text and through from_value or value_error for an already parsed value,
// and several tests demand one result from both. Many inputs use the array form, where position
// stands in for the member name. The expected strings are compared whole, so a changed default,
// member order or message shows up here as a failure.
constexpr const char* kMinimalCard = R"({"id":"a","title":"T","fields":{},"body":""})";

// The field keys are given out of order, and one is upper case, so the golden test can show that
// the map sorts them by byte value: B, a, n, t. The gradient and the body stay unset, which lets
// the same card show an absent optional and an empty body.
Card sample_card() {
  Card c;
  c.id = "c1";
  c.title = "Scene \"one\" \xC3\xA9";
  c.fields = {{"t", std::string("Draft")},
              {"n", 3.0},
              {"a", true},
              {"B", std::vector<std::string>{"x"}}};
  c.formatting = CardFormatting::Screenplay;
  c.face_color_id = "rose";
  c.card_image = "attachments/a.png";
  c.body_excerpt = "Hello world";
  c.body_word_count = 2;
  return c;
}

TEST(ProjectWireCard, CompactGolden) {
  EXPECT_EQ(json::to_compact(sample_card()),
            R"({"id":"c1","title":"Scene \"one\" é","fields":{"B":["x"],"a":true,"n":3.0,"t":"Draft"},)"
            R"("formatting":"screenplay","faceColorId":"rose","cardImage":"attachments/a.png",)"
            R"("body":"","bodyExcerpt":"Hello world","bodyWordCount":2})");
}

// A card built in code starts as "normal", unlike one read without a formatting member, which
// becomes "screenplay". The count is written even when zero, and it is not worked out from the
// body on writing: "held body" has two words, yet 0 goes out.
TEST(ProjectWireCard, EmptyExcerptAndAbsentFaceAreLeftOut) {
  Card c;
  c.id = "a";
  c.title = "T";
  c.body = "held body";
  EXPECT_EQ(json::to_compact(c),
            R"({"id":"a","title":"T","fields":{},"formatting":"normal","body":"held body","bodyWordCount":0})");
}

// Leaving out the formatting means screenplay to the reader. The value of a freshly built Card is
// different, so the reader has to set this default itself; relying on the member's initial value
// would turn such cards to normal.
TEST(ProjectWireCard, MinimalCardTakesTheDefaults) {
  const Card c = from_text<Card>(kMinimalCard);
  EXPECT_EQ(c.formatting, CardFormatting::Screenplay);
  EXPECT_FALSE(c.face_color_id || c.face_gradient_id || c.card_image);
  EXPECT_EQ(c.body_excerpt, "");
  EXPECT_EQ(c.body_word_count, 0);
  // Written back, the absent formatting becomes "screenplay".
  EXPECT_EQ(json::to_compact(c),
            R"({"id":"a","title":"T","fields":{},"formatting":"screenplay","body":"","bodyWordCount":0})");
  // The value road starts from the same defaults.
  EXPECT_EQ(from_value<Card>(kMinimalCard), c);
}

TEST(ProjectWireCard, AcceptedValues) {
  // Left open after the comma, so that each case below adds its member and the closing brace.
  const std::string head = R"({"id":"a","title":"T","fields":{},"body":"",)";
  // "default" is a second spelling of screenplay on reading. The writer puts out "screenplay", so
  // the old spelling does not survive a rewrite.
  EXPECT_EQ(from_text<Card>(head + R"("formatting":"default"})").formatting, CardFormatting::Screenplay);
  // An enum without content may also come as a map of one key whose value is null.
  EXPECT_EQ(from_text<Card>(head + R"("formatting":{"normal":null}})").formatting, CardFormatting::Normal);
  // The count is a signed 64-bit number with no lower bound at zero, so a negative one is kept as
  // given.
  EXPECT_EQ(from_text<Card>(head + R"("bodyWordCount":-5})").body_word_count, -5);
  EXPECT_FALSE(from_text<Card>(head + R"("cardImage":null})").card_image);
  // An empty string is a present value, whereas null on the line above means absent. Code that
  // tests these optionals must keep the two apart.
  EXPECT_EQ(from_text<Card>(head + R"("faceColorId":""})").face_color_id, std::string());
  // Body, excerpt and count are independent values.
  const Card summary = from_text<Card>(head + R"("bodyExcerpt":"A long text","bodyWordCount":9000})");
  EXPECT_EQ(summary.body, "");
  EXPECT_EQ(summary.body_excerpt, "A long text");
  EXPECT_EQ(summary.body_word_count, 9000);
}

TEST(ProjectWireCard, ReadingErrors) {
  // Some messages need care. 9223372036854775808 is 2^63, one above the largest i64. With both id
  // and title missing, id is named, as the first in declared order. The four-element array reports
  // length 7, not 4: the optional places 4, 5 and 6 may be missing, and the first required one not
  // found is the body at index 7. Eleven elements are one too many, which the text reader reports
  // as trailing characters.
  const ErrorCase cases[] = {
      {R"({"id":"a","title":"T","fields":{},"body":"","formatting":"Normal"})",
       "unknown variant `Normal`, expected one of `default`, `screenplay`, `normal`"},
      {R"({"id":"a","title":"T","fields":{},"body":"","formatting":null})", "expected value"},
      {R"({"id":"a","title":"T","fields":{},"body":"","bodyExcerpt":null})",
       "invalid type: null, expected a string"},
      {R"({"id":"a","title":"T","fields":{},"body":"","bodyWordCount":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"a","title":"T","fields":{},"body":"","bodyWordCount":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"a","title":"T","fields":null,"body":""})", "invalid type: null, expected a map"},
      {R"({"id":"a","title":"T","title":"T","fields":{},"body":""})", "duplicate field `title`"},
      {R"({"id":"a","title":"T","fields":{}})", "missing field `body`"},
      {R"({"body":"","fields":{}})", "missing field `id`"},
      {R"([])", "invalid length 0, expected struct Card with 10 elements"},
      {R"(["a"])", "invalid length 1, expected struct Card with 10 elements"},
      {R"(["a","T",{},"normal"])", "invalid length 7, expected struct Card with 10 elements"},
      {R"(["a","T",{},"normal",null,null,null,"","",0,1])", "trailing characters"},
      {R"("card")", "invalid type: string \"card\", expected struct Card"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Card>(c.input), c.message) << c.input;
}

TEST(ProjectWireCard, ArrayFormOfEightElements) {
  // The places are id, title, fields, formatting, face colour, face gradient, image and body. The
  // excerpt and the count would be the ninth and tenth; as both have defaults, an array may stop
  // after the body.
  const Card c = from_text<Card>(R"(["a","T",{"k":1},"normal",null,"g",null,"body"])");
  EXPECT_EQ(c.formatting, CardFormatting::Normal);
  EXPECT_EQ(c.face_gradient_id, std::string("g"));
  EXPECT_EQ(c.body, "body");
  EXPECT_EQ(c.body_excerpt, "");
  EXPECT_EQ(c.body_word_count, 0);
}

TEST(ProjectWireCard, RoundTripKeepsEveryMember) {
  // The sample lacks a gradient and a body, so both are filled in here. The gradient is set to an
  // empty string on purpose, since a writer that skipped empty optionals would bring it back as
  // absent.
  Card c = sample_card();
  c.face_gradient_id = "";
  c.body = "held";
  expect_round_trip(c);
}

TEST(ProjectWireCard, EqualityCoversEveryMember) {
  const Card base = sample_card();
  using Change = void (*)(Card&);
  // Each change touches one member, and some are chosen to be small: a trailing space, a different
  // first letter case, the text "3" in place of the number 3.0. An equality that trimmed, folded
  // case or compared printed forms would miss them.
  const Change changes[] = {
      [](Card& c) { c.body_word_count += 1; },
      [](Card& c) { c.body_excerpt = c.body_excerpt.str() + " "; },
      [](Card& c) { c.body = "x"; },
      [](Card& c) { c.face_gradient_id = ""; },  // absent differs from empty
      [](Card& c) { c.formatting = CardFormatting::Normal; },
      [](Card& c) { c.fields.insert_or_assign("n", std::string("3")); },  // same spelling, other kind
      [](Card& c) { c.title = "scene \"one\" \xC3\xA9"; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    // A fresh copy for each change, otherwise an earlier difference would hide a member that the
    // comparison leaves out.
    Card other = base;
    changes[i](other);
    EXPECT_FALSE(other == base) << "change " << i;
  }
}

// ---- Field values

TEST(ProjectWireFieldValue, VariantsByJsonKind) {
  // The JSON kind alone picks the variant, and the text is not looked into: 3 becomes a double,
  // while "3" and "true" in quotes stay strings.
  EXPECT_EQ(from_text<FieldValue>("true"), FieldValue(true));
  EXPECT_EQ(from_text<FieldValue>("3"), FieldValue(3.0));
  EXPECT_EQ(from_text<FieldValue>("-2"), FieldValue(-2.0));
  EXPECT_EQ(from_text<FieldValue>(R"("3")"), FieldValue(std::string("3")));
  EXPECT_EQ(from_text<FieldValue>(R"("true")"), FieldValue(std::string("true")));
  EXPECT_EQ(from_text<FieldValue>(R"(["a","b"])"), FieldValue(std::vector<std::string>{"a", "b"}));
  // An empty array has no element to judge by and still counts as a list of strings.
  EXPECT_EQ(from_value<FieldValue>("[]"), FieldValue(std::vector<std::string>{}));
  // One element that is not a string spoils the whole list, as in ["a",1]. The message is the same
  // for each refused input, because no single variant can be blamed when there is no tag.
  for (const char* bad : {"null", "{}", R"(["a",1])", "[[]]"}) {
    EXPECT_EQ(text_error<FieldValue>(bad), "data did not match any variant of untagged enum FieldValue") << bad;
    EXPECT_EQ(value_error<FieldValue>(bad), "data did not match any variant of untagged enum FieldValue") << bad;
  }
}

TEST(ProjectWireFieldValue, WrittenForms) {
  EXPECT_EQ(json::to_compact(FieldValue(3.0)), "3.0");
  EXPECT_EQ(json::to_compact(FieldValue(2.5)), "2.5");
  // JSON has no infinity, so null is written. Null is refused when a field value is read, as shown
  // above, so such a number does not survive a round trip.
  EXPECT_EQ(json::to_compact(FieldValue(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(json::to_compact(FieldValue(std::vector<std::string>{})), "[]");
}

TEST(ProjectWireFieldValue, CardFieldsMapOrderAndRepeatedKeys) {
  // A repeated key inside the fields map is accepted and the last value wins, here "Done" over
  // "Draft". This differs from the card's own members, where a second title is an error. The
  // integer 1 comes back as 1.0, since numbers are held as doubles.
  const Card c = from_text<Card>(R"({"id":"a","title":"T","body":"",)"
                                 R"("fields":{"status":"Draft","b":1,"status":"Done","ab":false,"a":[]}})");
  EXPECT_EQ(c.fields.at("status"), FieldValue(std::string("Done")));
  EXPECT_EQ(json::to_compact(c.fields), R"({"a":[],"ab":false,"b":1.0,"status":"Done"})");
}

TEST(ProjectWireFieldValue, CommandArgumentErrorNamesTheArgument) {
  const json::Value args = parse(R"({"value":null})");
  // The braces hold the command name, the argument name and a pointer to the parsed arguments.
  // Both names end up in front of the reader's own message, which is otherwise unchanged.
  auto r = json::command_arg<FieldValue>({"update_card_field", "value", &args});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(),
            "invalid args `value` for command `update_card_field`: data did not match any variant of "
            "untagged enum FieldValue");
}

// ---- Field kinds and schemas

TEST(ProjectWireFieldSchema, ReadsKindsOnBothRoads) {
  struct Case {
    const char* kind;
    FieldKind expected;
  };
  // The tag may follow other members, so options seen before the type have to be held until the
  // kind is known, and a flag then ignores them. In the array form the tag comes first and the
  // content after it. Options keep their order and their duplicates, as in A, B, A.
  const Case cases[] = {
      {R"({"type":"text"})", FieldKind::text()},
      {R"({"type":"longText"})", FieldKind::long_text()},
      {R"({"type":"number"})", FieldKind::number()},
      {R"({"options":["A"],"type":"flag"})", FieldKind::flag()},
      {R"({"type":"list"})", FieldKind::list()},
      {R"({"type":"select","options":[]})", FieldKind::select({})},
      {R"(["select",["A","B","A"]])", FieldKind::select({"A", "B", "A"})},
      {R"(["text"])", FieldKind::text()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_text<FieldKind>(c.kind), c.expected) << c.kind;
    EXPECT_EQ(from_value<FieldKind>(c.kind), c.expected) << c.kind;
  }
}

TEST(ProjectWireFieldSchema, KindErrors) {
  // A bare string is refused even for kinds without content. In ["select"] the tag is not counted,
  // hence length 0 for the one missing element.
  const ErrorCase cases[] = {
      {R"("text")", "invalid type: string \"text\", expected internally tagged enum FieldKind"},
      {R"({"type":"select"})", "missing field `options`"},
      {R"({"type":"select","options":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"Text"})",
       "unknown variant `Text`, expected one of `text`, `longText`, `number`, `flag`, `list`, `select`"},
      {R"({"kind":"text"})", "missing field `type`"},
      {R"(["select"])", "invalid length 0, expected struct variant FieldKind::Select with 1 element"},
      {R"([])", "missing field `type`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<FieldKind>(c.input), c.message) << c.input;
    EXPECT_EQ(value_error<FieldKind>(c.input), c.message) << c.input;
  }
}

TEST(ProjectWireFieldSchema, SchemaErrorsAndArrayForm) {
  EXPECT_EQ(text_error<FieldSchema>(R"({"key":"k","label":"L"})"), "missing field `kind`");
  // Both key and label are missing here; the first in declared order is named.
  EXPECT_EQ(text_error<FieldSchema>(R"({"kind":{"type":"text"}})"), "missing field `key`");
  EXPECT_EQ(value_error<FieldSchema>(R"({"key":"k","label":null,"kind":{"type":"text"}})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(value_error<FieldSchema>(R"({"key":"k","label":"L","kind":null})"),
            "invalid type: null, expected internally tagged enum FieldKind");
  EXPECT_EQ(text_error<FieldSchema>(R"(["k","L"])"), "invalid length 2, expected struct FieldSchema with 3 elements");
  EXPECT_EQ(from_text<FieldSchema>(R"(["k","L",{"type":"number"}])"),
            (FieldSchema{"k", "L", FieldKind::number()}));
  // The error of the second element comes through without its index, so the message does not tell
  // which schema was at fault.
  EXPECT_EQ(text_error<std::vector<FieldSchema>>(R"([{"key":"a","label":"A","kind":["text"]},{"key":"b","kind":["text"]}])"),
            "missing field `label`");
  EXPECT_TRUE(from_text<std::vector<FieldSchema>>("[]").empty());
}

TEST(ProjectWireFieldSchema, WrittenCompactAndAsValue) {
  const FieldSchema select{"pov", "Point of view", FieldKind::select({"Ann", "Bo"})};
  EXPECT_EQ(json::to_compact(select),
            R"({"key":"pov","label":"Point of view","kind":{"type":"select","options":["Ann","Bo"]}})");
  EXPECT_EQ(json::to_compact(FieldSchema{"n", "N", FieldKind::long_text()}),
            R"({"key":"n","label":"N","kind":{"type":"longText"}})");
  // A value sorts its keys, giving key, kind, label and options ahead of type, while direct
  // writing keeps the declared order. Reading such a value back works because the tag need not
  // come first.
  EXPECT_EQ(json::to_compact_text(json::to_value(select)),
            R"({"key":"pov","kind":{"options":["Ann","Bo"],"type":"select"},"label":"Point of view"})");
  expect_round_trip(select);
}

// ---- Saved filters and criteria

TEST(ProjectWireFilter, ReadsAndWrites) {
  // The criteria may be left out on reading, in the object and in the two-element array alike, but
  // are written even when empty.
  const SavedFilter f = from_text<SavedFilter>(R"({"id":"f1","name":"Drafts"})");
  EXPECT_TRUE(f.criteria.empty());
  EXPECT_EQ(json::to_compact(f), R"({"id":"f1","name":"Drafts","criteria":[]})");
  EXPECT_EQ(from_text<SavedFilter>(R"(["f1","Drafts"])"), f);

  // One list mixes object and array criteria, with members in a different order from the writer's.
  // The boardId on the last criterion has no meaning for its type, so it is dropped and missing
  // from the text written below.
  const SavedFilter full = from_value<SavedFilter>(
      R"({"id":"f2","name":"N","criteria":[{"value":"Dr","type":"fieldMatch","field":"status","kind":"startsWith"},)"
      R"(["onBoard","b1"],{"type":"notOnAnyBoard","boardId":"b1"}]})");
  ASSERT_EQ(full.criteria.size(), 3u);
  EXPECT_EQ(json::to_compact(full),
            R"({"id":"f2","name":"N","criteria":[{"type":"fieldMatch","field":"status","kind":"startsWith","value":"Dr"},)"
            R"({"type":"onBoard","boardId":"b1"},{"type":"notOnAnyBoard"}]})");
  expect_round_trip(full);
}

TEST(ProjectWireFilter, Errors) {
  // Names of match kinds and criterion types must fit exactly, including case: "startswith" is
  // refused. Errors deep inside a criterion surface with no path to it.
  const ErrorCase cases[] = {
      {R"({"id":"f1","name":"D","criteria":null})", "invalid type: null, expected a sequence"},
      {R"(["f1"])", "invalid length 1, expected struct SavedFilter with 3 elements"},
      {R"({"id":"f1","name":"D","criteria":[{"type":"fieldMatch","field":"s","kind":"startswith","value":"x"}]})",
       "unknown variant `startswith`, expected one of `exact`, `contains`, `startsWith`"},
      {R"({"id":"f1","name":"D","criteria":[{"type":"fieldMatch","field":"s","kind":"exact","value":true}]})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"id":"f1","name":"D","criteria":[{"type":"onBoard"}]})", "missing field `boardId`"},
      {R"({"id":"f1","name":"D","criteria":[{"field":"status"}]})", "missing field `type`"},
      {R"({"id":"f1","name":"D","criteria":[{"type":"everywhere"}]})",
       "unknown variant `everywhere`, expected one of `fieldMatch`, `onBoard`, `notOnAnyBoard`"},
      {R"({"id":"f1","name":"D","criteria":["onBoard"]})",
       "invalid type: string \"onBoard\", expected internally tagged enum FilterCriterion"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<SavedFilter>(c.input), c.message) << c.input;
    EXPECT_EQ(value_error<SavedFilter>(c.input), c.message) << c.input;
  }
}

TEST(ProjectWireFilter, CriteriaArgumentMustBeASequence) {
  // A single criterion is not taken as a list of one; the caller must wrap it in an array.
  const json::Value args = parse(R"({"criteria":{"type":"notOnAnyBoard"}})");
  auto r = json::command_arg<std::vector<model::FilterCriterion>>({"create_filter", "criteria", &args});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "invalid args `criteria` for command `create_filter`: invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace norvi::records
