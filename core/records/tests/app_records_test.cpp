/*
 * Pins the exact JSON text and the exact failure messages of the application-level records: recent
 * projects, card window geometry, issue reports, telemetry props and a few command results. Recent
 * projects are read with read_text, as whole documents, while geometry and issue reports are read
 * with read_value, as command arguments. Both results are compared with a literal record, and
 * refused inputs stand in tables of input and message. The tests share no state, so each can
 * change alone, but a changed member name, order or message wording must be changed in these
 * literals too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/args.hpp"
#include "core/records/app_recents.hpp"
#include "core/records/app_results.hpp"
#include "core/records/app_windows.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/tests/app_test_support.hpp"

namespace norvi::records {
namespace {

using app_testing::expect_text_failures;
using app_testing::expect_value_failures;
using app_testing::read_text;
using app_testing::read_value;

// --- recent projects -----------------------------------------------------------------------

TEST(RecentsFile, PrettyGoldenAndRoundTrip) {
  RecentProjects recents;
  // The second entry has no display name and a negative time. Its path holds single backslashes:
  // JSON doubles them, and the C++ literal below doubles them once more.
  recents.recent_projects = {{"/w/Novel", "Novel", 1700000000000}, {"C:\\w\\Notes", std::nullopt, -5}};
  // The two absent values are written differently: lastProjectPath stays as null, while an absent
  // displayName is left out.
  EXPECT_EQ(write_recent_projects_pretty(recents),
            "{\n"
            "  \"lastProjectPath\": null,\n"
            "  \"recentProjects\": [\n"
            "    {\n"
            "      \"path\": \"/w/Novel\",\n"
            "      \"displayName\": \"Novel\",\n"
            "      \"lastOpenedAt\": 1700000000000\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"C:\\\\w\\\\Notes\",\n"
            "      \"lastOpenedAt\": -5\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(read_text<RecentProjects>(write_recent_projects_pretty(recents)), recents);
  // An empty list stays on one line as [], and no newline follows the closing brace.
  EXPECT_EQ(write_recent_projects_pretty(RecentProjects{"/w/Novel", {}}),
            "{\n  \"lastProjectPath\": \"/w/Novel\",\n  \"recentProjects\": []\n}");
}

TEST(RecentsFile, Reading) {
  // Both members may be absent. The array form goes by place, lastProjectPath first, and may stop
  // early, so [] gives the same empty record as {}.
  for (const char* empty : {"{}", "[]", R"({"lastProjectPath":null})", " [null, []] "}) {
    EXPECT_EQ(read_text<RecentProjects>(empty), RecentProjects{}) << empty;
  }
  // Entries with the same path are neither merged nor sorted, and a null displayName equals an
  // absent one. The third entry uses the array form: path, displayName, lastOpenedAt.
  RecentProjects twice = read_text<RecentProjects>(
      R"({"recentProjects":[{"path":"/a","lastOpenedAt":2},{"path":"/a","displayName":null,"lastOpenedAt":1},)"
      R"(["/b","B",3]],"lastProjectPath":"/a"})");
  EXPECT_EQ(twice, (RecentProjects{"/a", {{"/a", std::nullopt, 2}, {"/a", std::nullopt, 1}, {"/b", "B", 3}}}));
  // The lowest i64 is still read; the table below refuses 9223372036854775808, one above the
  // highest.
  EXPECT_EQ(recent_project_from_json(R"({"path":"/p","lastOpenedAt":-9223372036854775808})")->last_opened_at,
            INT64_MIN);

  // A null list is refused although an absent one is accepted, and 1.7e12 is refused for its
  // floating point form although its value is whole. The length in an array failure is the place
  // of the first required element not found: ["/a"] holds one element, place 1 (displayName) may
  // be absent, so place 2 (lastOpenedAt) is reported.
  expect_text_failures<RecentProjects>({
      {R"({"recentProjects":null})", "invalid type: null, expected a sequence"},
      {R"({"recentProjects":[{"path":"/a"}]})", "missing field `lastOpenedAt`"},
      {R"({"recentProjects":[{"path":"/a","lastOpenedAt":1.7e12}]})",
       "invalid type: floating point `1700000000000.0`, expected i64"},
      {R"({"recentProjects":[{"path":"/a","lastOpenedAt":"1700000000000"}]})",
       "invalid type: string \"1700000000000\", expected i64"},
      {R"({"recentProjects":[{"path":"/a","lastOpenedAt":9223372036854775808}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"recentProjects":[["/a"]]})", "invalid length 2, expected struct RecentProject with 3 elements"},
      {R"({"recentProjects":[[]]})", "invalid length 0, expected struct RecentProject with 3 elements"},
      {R"([null,[],1])", "trailing characters"},
  });
}

TEST(RecentsListing, CompactWithMissingFlag) {
  // The missing flag is passed in beside the record. It is written last, and also when false,
  // unlike an absent displayName.
  std::vector<RecentProjectListing> entries = {
      recent_project_listing({"/w/Novel", "Novel", 1}, false),
      recent_project_listing({"/w/Gone", std::nullopt, 2}, true),
  };
  EXPECT_EQ(write_recent_project_listings_compact(entries),
            R"([{"path":"/w/Novel","displayName":"Novel","lastOpenedAt":1,"missing":false},)"
            R"({"path":"/w/Gone","lastOpenedAt":2,"missing":true}])");
  EXPECT_EQ(write_recent_project_listings_compact({}), "[]");
}

// --- card window geometry and issue reports --------------------------------------------------

TEST(CardWindowGeometry, ReadsAnyNumbers) {
  // Whole, negative and fractional numbers are all read as f64, and the unknown member z is
  // ignored.
  EXPECT_EQ(read_value<CardWindowGeometryArg>(R"({"x":10,"y":-5,"width":1100,"height":700.5,"z":1})"),
            (CardWindowGeometryArg{10.0, -5.0, 1100.0, 700.5}));
  EXPECT_EQ(read_value<CardWindowGeometryArg>("[1,2,3,4]"), (CardWindowGeometryArg{1, 2, 3, 4}));
  // With several members absent, the first in the order x, y, width, height is named:
  // {"x":1,"width":3} lacks y and height and reports y. Unlike a short array, one that is too long
  // reports its full length, here 5.
  expect_value_failures<CardWindowGeometryArg>({
      {R"("big")", "invalid type: string \"big\", expected struct CardWindowGeometryArg"},
      {R"({"x":1,"y":2,"width":3,"height":"tall"})", "invalid type: string \"tall\", expected f64"},
      {R"({"x":1,"width":3})", "missing field `y`"},
      {R"({"width":3,"height":4})", "missing field `x`"},
      {R"({"x":null,"y":2,"width":3,"height":4})", "invalid type: null, expected f64"},
      {"[1,2,3]", "invalid length 3, expected struct CardWindowGeometryArg with 4 elements"},
      {"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
  });
}

TEST(CardWindowGeometry, OptionalArgumentOfTheCommand) {
  auto args = json::parse_json_value(R"({"cardId":"c","nothing":null,"geometry":{"x":1,"y":2,"width":3,"height":4},)"
                                     R"("bad":"wide"})");
  ASSERT_TRUE(args.ok());
  // The request only points into args, so args must have parsed and must outlive each use.
  auto request = [&](std::string_view key) {
    return json::CommandArgRequest{"open_or_focus_card_window", key, &*args};
  };
  auto given = json::command_arg_optional<CardWindowGeometryArg>(request("geometry"));
  ASSERT_TRUE(given.ok()) << given.message();
  // The first star opens the result, the second the optional inside it.
  EXPECT_EQ(**given, (CardWindowGeometryArg{1, 2, 3, 4}));
  // A null argument and an absent one both succeed with no value; only a present value of the
  // wrong shape fails.
  for (std::string_view absent : {"nothing", "missingKey"}) {
    auto none = json::command_arg_optional<CardWindowGeometryArg>(request(absent));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value()) << absent;
  }
  EXPECT_EQ(json::command_arg_optional<CardWindowGeometryArg>(request("bad")).message(),
            "invalid args `bad` for command `open_or_focus_card_window`: invalid type: string \"wide\", expected "
            "struct CardWindowGeometryArg");
}

TEST(IssueReport, Reading) {
  IssueReportInput expected{"", "It froze.", std::nullopt, true};
  // An absent contactEmail, a null one and a null at its place in the array give the same record.
  // The empty title is accepted.
  for (const char* text : {R"({"title":"","description":"It froze.","includeLog":true})",
                           R"({"title":"","description":"It froze.","contactEmail":null,"includeLog":true})",
                           R"(["","It froze.",null,true])"}) {
    EXPECT_EQ(read_value<IssueReportInput>(text), expected) << text;
  }
  // Reading does not trim: the spaces around T are kept.
  EXPECT_EQ(read_value<IssueReportInput>(R"({"title":" T ","description":"d","contactEmail":"a@b.c","includeLog":false})"),
            (IssueReportInput{" T ", "d", "a@b.c", false}));
  // contactEmail may be absent from an object but not from an array: ["t","d"] already fails at
  // place 2, where null would have to stand.
  expect_value_failures<IssueReportInput>({
      {R"({"title":"t","description":"d"})", "missing field `includeLog`"},
      {R"({"includeLog":true})", "missing field `title`"},
      {R"({"title":"t","description":"d","includeLog":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"title":"t","description":"d","contactEmail":7,"includeLog":true})",
       "invalid type: integer `7`, expected a string"},
      {R"(["t","d"])", "invalid length 2, expected struct IssueReportInput with 4 elements"},
      {R"(["t","d",null])", "invalid length 3, expected struct IssueReportInput with 4 elements"},
      {R"(["t","d",null,true,1])", "invalid length 5, expected fewer elements in array"},
      {"42", "invalid type: integer `42`, expected struct IssueReportInput"},
  });
}

TEST(TelemetryProps, SortedByNameValuesUnchanged) {
  std::vector<json::Object::Member> props;
  props.emplace_back("zeta", json::Value(1));
  props.emplace_back("Alpha", json::Value("x"));
  props.emplace_back("nested", *json::parse_json_value(R"({"b":[1,{"d":null}],"a":2.5})"));
  props.emplace_back("flag", json::Value(false));
  props.emplace_back("none", json::Value());
  json::Value v = telemetry_props_value(std::move(props));
  // Sorting reaches into nested objects, so b, a comes out as a, b, while the array inside keeps
  // its order. Null values are kept as members.
  EXPECT_EQ(json::to_compact_text(v),
            R"({"Alpha":"x","flag":false,"nested":{"a":2.5,"b":[1,{"d":null}]},"none":null,"zeta":1})");
  EXPECT_EQ(json::to_compact_text(telemetry_props_value({})), "{}");
}

// --- command result shapes -----------------------------------------------------------------

TEST(CommandResultShapes, PairsBytesAndOverrides) {
  // Each entry is written as an array of two, id then body, and an empty body is kept.
  EXPECT_EQ(json::to_compact(std::vector<CardBodyEntry>{{"c1", "# One\n"}, {"c2", ""}}), R"([["c1","# One\n"],["c2",""]])");

  // 255 and 128 would come out negative if the bytes were taken as signed, and 10 must stay a
  // number, not become a line break.
  const std::vector<std::uint8_t> bytes = {0, 255, 10, 128};
  EXPECT_EQ(write_file_bytes_compact(bytes), "[0,255,10,128]");
  EXPECT_EQ(write_file_bytes_compact({}), "[]");

  EXPECT_EQ(write_shortcut_overrides_compact({}), "{}");
  ShortcutOverrides overrides = {{"app.find", "Ctrl+Shift+F"}, {"card.new", "Ctrl+N"}};
  // The members come in no fixed order: compare as a map.
  auto back = json::from_text<ShortcutOverrides>(write_shortcut_overrides_compact(overrides));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, overrides);
}

}  // namespace
}  // namespace norvi::records
