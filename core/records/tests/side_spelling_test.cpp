/*
 * Pins down the JSON form of the spelling records: the exact text written, the documents accepted
 * with the defaults they fill in, and the exact message for each refused document. Accepted
 * documents mostly go through read_both, which reads the text directly and again through a parsed
 * json::Value, then requires equal records. Refusals are listed once when both roads give the same
 * message and separately when they differ. The tests share no mutable state, so their order does
 * not matter, but sample_project_state and kProjectFile describe the same record and must be
 * changed together.
 */
#include "core/records/side_spelling.hpp"

#include <gtest/gtest.h>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using namespace side_testing;

// Leaves learned_words empty so that the written file has to show the key with an empty list. The
// repeated word checks that duplicates survive a round trip, and the quotes in the issue message
// force escaping in both directions.
SpellingProjectState sample_project_state() {
  SpellingProjectState s;
  s.language_override = "en-GB";
  // One member set and one absent: the absent one must be written as null, not dropped.
  s.field_overrides["body"] = {false, std::nullopt};
  s.ignored_words = {"Zed", "Zed"};
  s.ignored_issues = {{"teh", "spelling", "Possible \"typo\""}};
  return s;
}

// Compared character for character, so key order, two-space indentation and the lack of a line
// feed after the last brace are all part of the expectation.
constexpr std::string_view kProjectFile = R"({
  "languageOverride": "en-GB",
  "fieldOverrides": {
    "body": {
      "spelling": false,
      "mechanics": null
    }
  },
  "ignoredWords": [
    "Zed",
    "Zed"
  ],
  "ignoredIssues": [
    {
      "word": "teh",
      "kind": "spelling",
      "message": "Possible \"typo\""
    }
  ],
  "learnedWords": []
})";

TEST(SideSpelling, ProjectFileIsPrettyWithNulls) {
  EXPECT_EQ(json::to_pretty(sample_project_state()), kProjectFile);
  EXPECT_EQ(read_both<SpellingProjectState>(kProjectFile), sample_project_state());
  EXPECT_EQ(json::to_compact(SpellingProjectState{}),
            R"({"languageOverride":null,"fieldOverrides":{},"ignoredWords":[],"ignoredIssues":[],"learnedWords":[]})");
}

// Fills the overrides in an order that is not alphabetical, so a reader or writer that reorders
// the keys must still give an equal record. The body entry has neither member set and is part of
// the comparison too.
TEST(SideSpelling, OverridesAreComparedAsAMap) {
  SpellingProjectState s;
  s.field_overrides = {{"title", {true, true}}, {"summary", {std::nullopt, false}}, {"body", {}}};
  EXPECT_EQ(read_both<SpellingProjectState>(json::to_pretty(s)), s);
  EXPECT_EQ(read_both<SpellingProjectState>(json::to_compact(s)), s);
}

TEST(SideSpelling, ProjectStateDefaultsAndForms) {
  struct Case {
    std::string_view text;
    SpellingProjectState expected;
  };
  SpellingProjectState learned;
  learned.learned_words = {"Zorblat"};
  SpellingProjectState title_empty;
  title_empty.field_overrides["title"] = {};
  // The row for this record repeats the body key. The later entry replaces the earlier one whole
  // instead of merging with it, so spelling is absent here even though the first entry set it to
  // false.
  SpellingProjectState body_later;
  body_later.field_overrides["body"] = {std::nullopt, true};
  SpellingProjectState summary_off;
  summary_off.field_overrides["summary"] = {false, std::nullopt};
  SpellingProjectState issue;
  issue.ignored_issues = {{"teh", "k", "m"}};
  SpellingProjectState blank_language;
  blank_language.language_override = "";
  // Keys match by exact case, so LearnedWords is ignored and does not overwrite learnedWords. A
  // record may also be an array, filled by position: in [null,{},[],[],["Zorblat"]] the fifth
  // element is the learned words. Elements left off the end keep their defaults, which is why []
  // equals {}.
  const Case cases[] = {
      {"{}", {}},
      {"[]", {}},
      {R"({"languageOverride":null,"learnedWords":["Zorblat"],"LearnedWords":["x"]})", learned},
      {R"([null,{},[],[],["Zorblat"]])", learned},
      {R"({"languageOverride":""})", blank_language},
      {R"({"fieldOverrides":{"title":{}}})", title_empty},
      {R"({"fieldOverrides":{"title":{"spelling":null,"mechanics":null,"other":1}}})", title_empty},
      {R"({"fieldOverrides":{"body":{"spelling":false},"body":{"mechanics":true}}})", body_later},
      {R"({"fieldOverrides":{"summary":[false]}})", summary_off},
      {R"({"ignoredIssues":[["teh","k","m"]]})", issue},
      {R"({"ignoredIssues":[{"message":"m","kind":"k","word":"teh"}]})", issue},
  };
  for (const auto& c : cases) EXPECT_EQ(read_both<SpellingProjectState>(c.text), c.expected) << c.text;
}

TEST(SideSpelling, ProjectStateFailures) {
  // Null is fine for languageOverride and inside an override, but not for a list, the map or an
  // override as a whole. When several required members are missing, the first in declaration order
  // is named: {"kind":"k"} lacks both word and message and reports word.
  expect_failures_on_both_roads<SpellingProjectState>({
      {R"({"ignoredWords":null})", "invalid type: null, expected a sequence"},
      {R"({"fieldOverrides":null})", "invalid type: null, expected a map"},
      {R"({"fieldOverrides":{"summary":null}})", "invalid type: null, expected struct FieldCheckSettingsPatch"},
      {R"({"fieldOverrides":{"summary":{"spelling":1}}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"ignoredIssues":[{"word":"w","kind":"k"}]})", "missing field `message`"},
      {R"({"ignoredIssues":[{"kind":"k"}]})", "missing field `word`"},
      {R"({"ignoredIssues":[["w","k"]]})", "invalid length 2, expected struct IgnoredProjectIssue with 3 elements"},
      {R"({"ignoredIssues":["w"]})", R"(invalid type: string "w", expected struct IgnoredProjectIssue)"},
      {R"({"languageOverride":5})", "invalid type: integer `5`, expected a string"},
      {"true", "invalid type: boolean `true`, expected struct SpellingProjectState"},
  });
  // With one element too many the roads differ: the text reader has filled its five members and
  // stumbles over what follows, while the value reader knows the array's full length and reports
  // 6.
  expect_text_failures<SpellingProjectState>({{"[null,{},[],[],[],1]", "trailing characters"}});
  expect_value_failures<SpellingProjectState>({{"[null,{},[],[],[],1]", "invalid length 6, expected fewer elements in array"}});

  // A command argument wraps the same reader and prefixes its message with the argument and
  // command names. The empty array also shows that fieldOverrides, being a map, has no array form,
  // unlike the records.
  json::Value args = args_of(R"({"state":{"fieldOverrides":[]}})");
  auto refused = json::command_arg<SpellingProjectState>({"set_spelling_state", "state", &args});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid args `state` for command `set_spelling_state`: "
                               "invalid type: sequence, expected a map");
}

TEST(SideSpelling, AppSettingsAnswerAndDefaults) {
  EXPECT_EQ(json::to_compact(SpellingAppSettings{}),
            R"({"globalLanguageOverride":null,"checkSpellingWhileTyping":true,"checkMechanicsWhileTyping":true,)"
            R"("globalFieldDefaults":{"title":{"spelling":true,"mechanics":true},)"
            R"("body":{"spelling":true,"mechanics":true},"defaultField":{"spelling":true,"mechanics":true}},)"
            R"("learnedWords":[]})");

  SpellingAppSettings body_off;
  // A partial object changes just what it names: body.mechanics and the other two fields must stay
  // true.
  body_off.global_field_defaults.body.spelling = false;
  SpellingAppSettings learned;
  learned.learned_words = {"Zed", "Zed"};
  SpellingAppSettings blank_language;
  blank_language.global_language_override = "";
  // Expected from ["de",true,false,[[],{},[true,false]]]: the third element turns mechanics
  // checking off, and the fourth holds title, body and default field in that order, so its last
  // array sets default_field to spelling true, mechanics false.
  SpellingAppSettings nested_arrays;
  nested_arrays.global_language_override = "de";
  nested_arrays.check_mechanics_while_typing = false;
  nested_arrays.global_field_defaults.default_field.mechanics = false;
  struct Case {
    std::string_view text;
    SpellingAppSettings expected;
  };
  const Case cases[] = {
      {"{}", {}},
      {"[]", {}},
      {R"({"globalLanguageOverride":null})", {}},
      {R"({"GlobalFieldDefaults":{"body":{"spelling":false}}})", {}},
      {R"({"globalFieldDefaults":{"body":{"spelling":false}}})", body_off},
      {R"({"globalFieldDefaults":[{},[false]]})", body_off},
      {R"({"learnedWords":["Zed","Zed"]})", learned},
      {R"({"globalLanguageOverride":""})", blank_language},
      {R"(["de",true,false,[[],{},[true,false]]])", nested_arrays},
  };
  for (const auto& c : cases) EXPECT_EQ(read_both<SpellingAppSettings>(c.text), c.expected) << c.text;
  EXPECT_EQ(read_both<SpellingAppSettings>(json::to_pretty(nested_arrays)), nested_arrays);
}

// Unlike the project overrides, these booleans have no absent state, so an explicit null is
// refused although leaving the key out gives the default.
TEST(SideSpelling, AppSettingsFailures) {
  expect_failures_on_both_roads<SpellingAppSettings>({
      {R"({"checkSpellingWhileTyping":null})", "invalid type: null, expected a boolean"},
      {R"({"learnedWords":null})", "invalid type: null, expected a sequence"},
      {R"({"globalFieldDefaults":null})", "invalid type: null, expected struct GlobalFieldDefaults"},
      {R"({"globalFieldDefaults":{"title":null}})", "invalid type: null, expected struct FieldCheckSettings"},
      {R"({"globalFieldDefaults":{"title":{"spelling":null}}})", "invalid type: null, expected a boolean"},
      {"5", "invalid type: integer `5`, expected struct SpellingAppSettings"},
  });
  // A one-element array sets spelling and leaves mechanics at its default of true.
  EXPECT_EQ(read_value<FieldCheckSettings>("[false]"), (FieldCheckSettings{false, true}));
  expect_text_failures<FieldCheckSettings>({{"[false,false,true]", "trailing characters"}});
  expect_value_failures<FieldCheckSettings>({{"[false,false,true]", "invalid length 3, expected fewer elements in array"}});
}

}  // namespace
}  // namespace norvi::records
