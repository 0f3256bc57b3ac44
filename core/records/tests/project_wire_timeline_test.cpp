// Timeline state, items, issues and the field filter in their compact form and as values.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/project_wire_timeline.hpp"
#include "core/records/tests/project_wire_test_support.hpp"

namespace norvi::records {
namespace {

using namespace testing;
using model::TimelineCardItem;
using model::TimelineFieldFilter;
using model::TimelineIssue;
using model::TimelineLabel;
using model::TimelineOrientation;
using model::TimelineState;

// A timeline state has no required member, so an empty object and an empty array both read as the
// default state. The array form allows this because each position has a default; a record with a
// required member refuses `[]`, as the issue row in ErrorsOnBothRoads shows.
TEST(ProjectWireTimeline, EmptyStateTakesTheDefaults) {
  for (const char* empty : {"{}", "[]"}) {
    const TimelineState s = from_text<TimelineState>(empty);
    EXPECT_EQ(s, TimelineState{}) << empty;
    EXPECT_EQ(s.orientation, TimelineOrientation::Vertical);
    EXPECT_EQ(s.zoom, 1.0);
    EXPECT_EQ(from_value<TimelineState>(empty), s) << empty;
  }
  // An unset field filter is left out of the compact text, not written as null, while the empty
  // lists stay. The zoom keeps its fraction, 1.0 and not 1, so it still looks like a floating
  // point number.
  EXPECT_EQ(json::to_compact(TimelineState{}),
            R"({"orientation":"vertical","zoom":1.0,"items":[],"issuesReport":[]})");
}

TEST(ProjectWireTimeline, CompactGoldenAndValueOrder) {
  TimelineState s;
  s.orientation = TimelineOrientation::Horizontal;
  s.zoom = 1.25;
  s.field_filter = TimelineFieldFilter{"pov", {"Ann"}};
  s.items = {TimelineLabel{"l1", "Autumn"}, TimelineCardItem{"c1"}};
  s.issues_report = {TimelineIssue{"Gap", {}}};
  // Written directly, members follow the record's own order, and an item's `kind` comes ahead of
  // its other members.
  EXPECT_EQ(json::to_compact(s),
            R"({"orientation":"horizontal","zoom":1.25,"fieldFilter":{"fieldKey":"pov","selectedValues":["Ann"]},)"
            R"("items":[{"kind":"label","id":"l1","text":"Autumn"},{"kind":"card","cardId":"c1"}],)"
            R"("issuesReport":[{"message":"Gap","cardIds":[]}]})");
  // Going through a json::Value loses the record's order: members come out sorted by name, so
  // `issuesReport` leads and `zoom` ends. Golden texts of the two ways of writing are therefore
  // not interchangeable.
  EXPECT_EQ(json::to_compact_text(json::to_value(TimelineState{})),
            R"({"issuesReport":[],"items":[],"orientation":"vertical","zoom":1.0})");
  // The card is wrapped in the TimelineItem variant before conversion, and the result carries
  // `kind` beside `cardId`.
  EXPECT_EQ(json::to_compact_text(json::to_value(model::TimelineItem(TimelineCardItem{"c1"}))),
            R"({"cardId":"c1","kind":"card"})");
  // A board without a timeline state gives null.
  EXPECT_EQ(json::to_value(std::optional<TimelineState>()), json::Value());
  // Here the filter is set and both lists are filled, so the round trip covers the members that
  // the default state leaves empty.
  expect_round_trip(s);
}

TEST(ProjectWireTimeline, AcceptedValues) {
  // An integer is accepted for the floating point zoom: 2 reads as 2.0.
  EXPECT_EQ(from_text<TimelineState>(R"({"orientation":"horizontal","zoom":2})").zoom, 2.0);
  // Reading checks the type of the zoom but not its range, so code that uses the zoom can meet a
  // negative one.
  EXPECT_EQ(from_text<TimelineState>(R"({"zoom":-1})").zoom, -1.0);
  // An enumeration may also be spelled as an object with one member, whose name is the variant and
  // whose value is null.
  EXPECT_EQ(from_text<TimelineState>(R"({"orientation":{"horizontal":null}})").orientation,
            TimelineOrientation::Horizontal);
  EXPECT_FALSE(from_text<TimelineState>(R"({"fieldFilter":null})").field_filter);
  EXPECT_EQ(from_text<TimelineState>(R"({"fieldFilter":{"fieldKey":"pov","selectedValues":[]}})").field_filter,
            (TimelineFieldFilter{"pov", {}}));
  // The tag is found wherever it stands in the object, and an item may also be an array with the
  // tag first: `["label","l2","Early summer"]` becomes a label with id l2. An issue without
  // `cardIds` gets an empty list.
  const TimelineState items = from_text<TimelineState>(
      R"({"items":[{"kind":"label","id":"l1","text":"Autumn"},{"cardId":"c1","kind":"card"},["label","l2","Early summer"],["card","c1"]],)"
      R"("issuesReport":[{"message":"only a message"}]})");
  const std::vector<model::TimelineItem> expected = {TimelineLabel{"l1", "Autumn"}, TimelineCardItem{"c1"},
                                                     TimelineLabel{"l2", "Early summer"}, TimelineCardItem{"c1"}};
  EXPECT_EQ(items.items, expected);
  EXPECT_EQ(items.issues_report, (std::vector<TimelineIssue>{{"only a message", {}}}));
  // A short array fills members from the front; the four after the orientation take their
  // defaults.
  EXPECT_EQ(from_text<TimelineState>(R"(["horizontal"])").orientation, TimelineOrientation::Horizontal);
}

TEST(ProjectWireTimeline, ErrorsOnBothRoads) {
  // A default helps only when a member is absent: a null zoom, item list or `cardIds` is a type
  // error. Variant names are matched with their case, so `Vertical` is unknown.
  const ErrorCase cases[] = {
      {R"({"zoom":"2"})", "invalid type: string \"2\", expected f64"},
      {R"({"zoom":null})", "invalid type: null, expected f64"},
      {R"({"orientation":"Vertical"})", "unknown variant `Vertical`, expected `vertical` or `horizontal`"},
      {R"({"fieldFilter":{"fieldKey":"pov"}})", "missing field `selectedValues`"},
      {R"({"fieldFilter":"pov"})", "invalid type: string \"pov\", expected struct TimelineFieldFilter"},
      {R"({"items":[{"kind":"card"}]})", "missing field `cardId`"},
      {R"({"items":[{"kind":"note","text":"x"}]})", "unknown variant `note`, expected `label` or `card`"},
      {R"({"items":[{"type":"card","cardId":"c1"}]})", "missing field `kind`"},
      {R"({"items":[{"kind":1}]})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"items":[[]]})", "missing field `kind`"},
      {R"({"items":[["label","l1"]]})", "invalid length 1, expected struct variant TimelineItem::Label with 2 elements"},
      {R"({"items":["card"]})", "invalid type: string \"card\", expected internally tagged enum TimelineItem"},
      {R"({"items":null})", "invalid type: null, expected a sequence"},
      {R"({"issuesReport":[{"cardIds":["c1"]}]})", "missing field `message`"},
      {R"({"issuesReport":[[]]})", "invalid length 0, expected struct TimelineIssue with 2 elements"},
      {R"({"issuesReport":[{"message":"m","cardIds":null}]})", "invalid type: null, expected a sequence"},
  };
  // The value road parses the input first, so each input here has to be valid JSON; the failure
  // must come from reading the record. One message serves both roads because text_error strips the
  // position.
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<TimelineState>(c.input), c.message) << c.input;
    EXPECT_EQ(value_error<TimelineState>(c.input), c.message) << c.input;
  }
}

TEST(ProjectWireTimeline, ErrorsThatDependOnTheRoad) {
  // From text an enumeration that is neither a string nor a one-member object is "expected
  // value"; from a parsed value it expects "string or map".
  EXPECT_EQ(text_error<TimelineState>(R"({"orientation":null})"), "expected value");
  EXPECT_EQ(value_error<TimelineState>(R"({"orientation":null})"), "invalid type: null, expected string or map");
  // A repeated record member is refused on the text road instead of letting the last one win.
  EXPECT_EQ(text_error<TimelineState>(R"({"zoom":1,"zoom":2})"), "duplicate field `zoom`");
  // The state has five members and the array six elements. The text road stops after the fifth and
  // finds more text where the array should close; the value road knows the length beforehand and
  // reports it.
  EXPECT_EQ(text_error<TimelineState>(R"(["vertical",1,null,[],[],0])"), "trailing characters");
  EXPECT_EQ(value_error<TimelineState>(R"(["vertical",1,null,[],[],0])"),
            "invalid length 6, expected fewer elements in array");
}

TEST(ProjectWireTimeline, FieldFilterAndIssueArguments) {
  const json::Value args = parse(R"({"fieldFilter":null,"issues":[{"message":"m"},["n",["c1"]]]})");
  // The argument descriptor takes a pointer to `args`, which therefore has to stay alive during
  // the call. A null argument is a successful read of an empty optional, so both layers are
  // checked: first the result, then the optional in it.
  auto filter = json::command_arg_optional<TimelineFieldFilter>({"update_timeline_view", "fieldFilter", &args});
  ASSERT_TRUE(filter.ok()) << filter.message();
  EXPECT_FALSE(*filter);
  auto issues = json::command_arg<std::vector<TimelineIssue>>({"ensure_timeline_conversation", "issues", &args});
  ASSERT_TRUE(issues.ok()) << issues.message();
  // One list may mix the object form and the array form of an issue.
  EXPECT_EQ(*issues, (std::vector<TimelineIssue>{{"m", {}}, {"n", {"c1"}}}));
  // Too few elements name the record and its member count; too many give a general message without
  // them.
  EXPECT_EQ(value_error<TimelineFieldFilter>(R"(["pov"])"),
            "invalid length 1, expected struct TimelineFieldFilter with 2 elements");
  EXPECT_EQ(value_error<TimelineFieldFilter>(R"(["pov",[],1])"), "invalid length 3, expected fewer elements in array");
}

}  // namespace
}  // namespace norvi::records
