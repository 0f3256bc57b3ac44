/*
 * Pins how find and replace requests and mention dismissals are read, and how matches and replace
 * results are written. Requests are read as parsed values, the form in which command arguments
 * arrive, and refusals are also checked with the argument and command names around them. Answers
 * are compared as exact compact text. The replace result is generic over the workspace type, so a
 * small record declared here fills that place, and its JSON declaration has to come before the
 * first test that writes it.
 */
#include "core/records/side_find.hpp"

#include <gtest/gtest.h>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/side_mentions.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

// Stands in for the workspace state, which has a declaration of its own in a higher layer.
struct StandInWorkspaceState {
  std::string kind;
  bool can_undo = false;
};

}  // namespace
}  // namespace norvi::records

// The specialization belongs to norvi::json, so the surrounding namespaces are closed before it
// and reopened after it. It must come before the first use of the record by the JSON code, which
// is in the Answers test.
template <>
struct norvi::json::RecordDecl<norvi::records::StandInWorkspaceState> {
  using R = norvi::records::StandInWorkspaceState;
  // The record has internal linkage and is only written here, so a compiler could warn that this
  // constant is unused; the attribute prevents that.
  [[maybe_unused]] static constexpr std::string_view name = "StandInWorkspaceState";
  // The order here is the order in the written text, and each entry ties a JSON name to a member:
  // `can_undo` is written as `canUndo`.
  static constexpr auto fields = std::tuple{field("kind", &R::kind), field("canUndo", &R::can_undo)};
};

namespace norvi::records {
namespace {

using namespace side_testing;

TEST(SideFind, RequestObjectAndNestedArraysReadAlike) {
  // `[true]` is enough for the scope and for the fields, since their later members have defaults.
  // The options need both of their values.
  FindRequest expected{"sea", {true, {}, false}, {true, {}}, {false, true}};
  EXPECT_EQ(read_value<FindRequest>(R"({"query":"sea","scope":{"wholeProject":true},"fields":{"all":true},)"
                                    R"("options":{"caseSensitive":false,"wholeWord":true}})"),
            expected);
  EXPECT_EQ(read_value<FindRequest>(R"(["sea",[true],[true],[false,true]])"), expected);

  // Values are taken as they stand: the query may be empty, the board `b1` stays listed twice and
  // `Title` keeps its capital. Objects and arrays may be mixed at each level.
  FindRequest listed{"", {false, {"b1", "b1"}, true}, {false, {"Title", "body"}}, {true, false}};
  EXPECT_EQ(read_value<FindRequest>(R"(["",[false,["b1","b1"],true],{"all":false,"fields":["Title","body"]},)"
                                    R"({"wholeWord":false,"caseSensitive":true,"extra":1}])"),
            listed);
}

TEST(SideFind, RequestFailures) {
  // A wrong value is reported before missing members: with a null scope, the absent fields and
  // options go unmentioned. A list that may be absent still may not be null, as `boards` shows.
  expect_value_failures<FindRequest>({
      {"{}", "missing field `query`"},
      {R"({"query":"q"})", "missing field `scope`"},
      {R"({"query":"q","scope":[true],"fields":[true]})", "missing field `options`"},
      {R"({"query":"q","scope":[true],"fields":[true],"options":{"caseSensitive":true}})", "missing field `wholeWord`"},
      {R"({"query":"q","scope":null})", "invalid type: null, expected struct FindScope"},
      {R"({"query":"q","scope":[]})", "invalid length 0, expected struct FindScope with 3 elements"},
      {R"({"query":"q","scope":{"wholeProject":true,"boards":null}})", "invalid type: null, expected a sequence"},
      {R"({"query":"q","fields":{"all":null}})", "invalid type: null, expected a boolean"},
      {R"({"query":"q","options":[true]})", "invalid length 1, expected struct FindOptions with 2 elements"},
      {R"({"query":1})", "invalid type: integer `1`, expected a string"},
      {R"(["q",[true],[true],[true,true],5])", "invalid length 5, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct FindRequest"},
  });
  json::Value args = args_of(R"({"request":{"query":"q","scope":[true],"fields":[true]}})");
  auto refused = json::command_arg<FindRequest>({"find_in_project", "request", &args});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid args `request` for command `find_in_project`: missing field `options`");
}

TEST(SideFind, ReplaceRequestTargets) {
  constexpr std::string_view find = R"(["q",[true],[true],[false,false]])";
  // `rest` brings its own leading comma: `,"x",true` gives
  // `[["q",[true],[true],[false,false]],"x",true]`.
  auto with = [&](std::string_view rest) { return "[" + std::string(find) + std::string(rest) + "]"; };
  ReplaceRequest all = read_value<ReplaceRequest>(with(R"(,"x",true)"));
  EXPECT_TRUE(all.scope_all);
  EXPECT_FALSE(all.target);
  // A target that is null and one that is left off the end of the array read the same.
  EXPECT_EQ(read_value<ReplaceRequest>(with(R"(,"x",true,null)")), all);
  // The target here has the same six members that a written match has. Card, field and occurrence
  // are kept and the other three skipped, so a match can be sent back unchanged as a target.
  auto object = read_value<ReplaceRequest>(
      R"({"find":["q",[true],[true],[false,false]],"replacement":"x","scopeAll":false,)"
      R"("target":{"card":"c","field":"body","occurrence":0,"cardTitle":"T","start":4,"snippet":"s"}})");
  EXPECT_EQ(object.target, (ReplaceTarget{"c", "body", 0}));
  EXPECT_EQ(read_value<ReplaceRequest>(with(R"(,"x",false,["c","body",0])")), object);

  // The message for a short array counts four members although three elements are enough, because
  // the target may be left out. An error inside the nested find request comes through unchanged,
  // without naming `find`.
  expect_value_failures<ReplaceRequest>({
      {with(R"(,"x",false,"c")"), R"(invalid type: string "c", expected struct ReplaceTarget)"},
      {with(R"(,"x",false,["c","body",-1])"), "invalid value: integer `-1`, expected usize"},
      {with(R"(,"x",false,["c","body",1.5])"), "invalid type: floating point `1.5`, expected usize"},
      {with(R"(,"x",false,["c","body"])"), "invalid length 2, expected struct ReplaceTarget with 3 elements"},
      {with(R"(,"x",true,null,1)"), "invalid length 5, expected fewer elements in array"},
      {with(R"(,"x")"), "invalid length 2, expected struct ReplaceRequest with 4 elements"},
      {R"({"find":{},"replacement":"x","scopeAll":true})", "missing field `query`"},
      {R"({"replacement":"x"})", "missing field `find`"},
      {"[]", "invalid length 0, expected struct ReplaceRequest with 4 elements"},
  });
}

TEST(SideFind, Answers) {
  std::vector<FindMatch> matches{{"c1", "The \"Sea\"", "body", 2, 40, "\u2026the sea\u2026"}};
  EXPECT_EQ(json::to_compact(matches),
            R"([{"card":"c1","cardTitle":"The \"Sea\"","field":"body","occurrence":2,"start":40,)"
            "\"snippet\":\"\u2026the sea\u2026\"}]");

  // The workspace is written as a nested object by its own declaration, ahead of the number of
  // replacements.
  ReplaceResult<StandInWorkspaceState> replaced{{"project-open", true}, 3};
  EXPECT_EQ(json::to_compact(replaced), R"({"workspace":{"kind":"project-open","canUndo":true},"replaced":3})");
}

TEST(SideMentions, DismissalReading) {
  // The offsets fit the term with an exclusive end: 6 - 3 = 3, the length of "Ann". The `excerpt`
  // in the object form is unknown to the record and skipped.
  MentionDismissal expected{"src", "tracked", "Ann", 3, 6};
  EXPECT_EQ(read_value<MentionDismissal>(
                R"({"sourceCard":"src","trackableCard":"tracked","term":"Ann","start":3,"end":6,"excerpt":"..Ann.."})"),
            expected);
  EXPECT_EQ(read_value<MentionDismissal>(R"(["src","tracked","Ann",3,6])"), expected);
  // With several members missing, the first in the record's order is named: `sourceCard`, although
  // `trackableCard` and `end` are absent too. The array form needs all five elements.
  expect_value_failures<MentionDismissal>({
      {R"({"sourceCard":"s","trackableCard":"t","term":"x","start":-1,"end":6})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"sourceCard":"s","trackableCard":"t","term":"x","start":3})", "missing field `end`"},
      {R"({"term":"x","start":3})", "missing field `sourceCard`"},
      {R"(["s","t","x",3])", "invalid length 4, expected struct MentionDismissal with 5 elements"},
      {R"(["s","t","x",3,4,5])", "invalid length 6, expected fewer elements in array"},
  });
  json::Value args = args_of(R"({"dismissal":{"sourceCard":"s","trackableCard":"t","term":"x","start":3}})");
  auto refused = json::command_arg<MentionDismissal>({"dismiss_mention", "dismissal", &args});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid args `dismissal` for command `dismiss_mention`: missing field `end`");
}

}  // namespace
}  // namespace norvi::records
