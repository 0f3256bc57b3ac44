/*
 * Checks how the application preferences are written and read, along with the enumerations they
 * use and the short application info answer. Most cases start from one fragment with the six
 * required members, which doc() wraps into a document and required_only() mirrors as a record. The
 * tests then add, replace or cut pieces of that text and compare the result, or the message, from
 * the text reader and from the value reader. Goldens for the pretty and compact forms fix the key
 * order, which is also the order of the array form and of the key indexes.
 */
#include "core/records/app_preferences.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/records/tests/app_test_support.hpp"

namespace norvi::records {
namespace {

using app_testing::expect_failures_on_both_roads;
using app_testing::expect_text_failures;
using app_testing::expect_value_failures;
using app_testing::read_both;

// The complete pretty form, compared as a whole: nulls and empty lists are written out, nested
// settings are indented two more spaces, and there is no final line break.
constexpr const char* kDefaultsPretty =
    "{\n"
    "  \"appearance\": \"system\",\n"
    "  \"colorThemeId\": \"norvi\",\n"
    "  \"applicationFontSizePt\": 13,\n"
    "  \"editorFontSizePt\": 14,\n"
    "  \"editorFontFamily\": \"Liberation Serif\",\n"
    "  \"editorLineSpacing\": \"1.5\",\n"
    "  \"reopenLastProjectOnLaunch\": true,\n"
    "  \"showDailyGoalInStatusBar\": true,\n"
    "  \"spelling\": {\n"
    "    \"globalLanguageOverride\": null,\n"
    "    \"checkSpellingWhileTyping\": true,\n"
    "    \"checkMechanicsWhileTyping\": true,\n"
    "    \"globalFieldDefaults\": {\n"
    "      \"title\": {\n"
    "        \"spelling\": true,\n"
    "        \"mechanics\": true\n"
    "      },\n"
    "      \"body\": {\n"
    "        \"spelling\": true,\n"
    "        \"mechanics\": true\n"
    "      },\n"
    "      \"defaultField\": {\n"
    "        \"spelling\": true,\n"
    "        \"mechanics\": true\n"
    "      }\n"
    "    },\n"
    "    \"learnedWords\": []\n"
    "  },\n"
    "  \"defaultProjectsFolder\": \"__norvi_documents__\",\n"
    "  \"lastNewProjectParentFolder\": null,\n"
    "  \"firstRunTutorialPromptCompleted\": false,\n"
    "  \"tutorialProjectPaths\": [],\n"
    "  \"commentShortcuts\": true,\n"
    "  \"telemetryEnabled\": false,\n"
    "  \"firstRunTelemetryPromptCompleted\": false,\n"
    "  \"lastTelemetrySendUnixMs\": null,\n"
    "  \"lastCelebratedAppVersion\": null\n"
    "}";

// The six members without a default, as members of an object (no braces).
constexpr const char* kRequired =
    R"("appearance":"dark","applicationFontSizePt":12,"editorFontSizePt":16,"editorFontFamily":"Georgia",)"
    R"("editorLineSpacing":"2","reopenLastProjectOnLaunch":false)";

// The extra text must be bare object members, without braces or a leading comma, because the comma
// is added here. An empty extra adds none, which keeps the document valid. The extra members
// always follow the required ones, and the searches for "12", "dark" and "2" in the tests below
// rely on that.
std::string doc(const std::string& extra = "") {
  return "{" + std::string(kRequired) + (extra.empty() ? "" : "," + extra) + "}";
}

// The record form of kRequired: these six values must match that text, and everything else keeps
// the struct's initialisers.
AppPreferences required_only() {
  AppPreferences p;
  p.appearance = AppearanceMode::dark;
  p.application_font_size_pt = 12;
  p.editor_font_size_pt = 16;
  p.editor_font_family = "Georgia";
  p.editor_line_spacing = LineSpacing::two;
  p.reopen_last_project_on_launch = false;
  return p;
}

TEST(AppPreferencesFile, DefaultsGoldenPretty) {
  AppPreferences defaults = default_app_preferences("linux");
  EXPECT_EQ(write_app_preferences_pretty(defaults), kDefaultsPretty);
  // The platform name selects the editor font: "linux" gives Liberation Serif as in the golden
  // above, the other two give Times New Roman.
  EXPECT_EQ(default_app_preferences("windows").editor_font_family, "Times New Roman");
  EXPECT_EQ(default_app_preferences("macos").editor_font_family, "Times New Roman");
  EXPECT_EQ(read_both<AppPreferences>(kDefaultsPretty), defaults);
}

// Gives many members a value that is not the default, so that a swapped or forgotten member shows
// up in the text. The three reads at the end go through the compact and the pretty form and must
// return the same record.
TEST(AppPreferencesAnswer, CompactGoldenKeepsTheNulls) {
  AppPreferences p = required_only();
  p.color_theme_id = "dusk";
  p.spelling.learned_words = {"Zed"};
  p.spelling.global_field_defaults.body.mechanics = false;
  // This member has a non-empty default, so it has to be cleared by hand to see null written and
  // read back as absent.
  p.default_projects_folder.reset();
  p.last_new_project_parent_folder = "/home/a/Writing";
  // The repeated path is deliberate: the list is kept as it is, without removing duplicates.
  p.tutorial_project_paths = {"/t/1", "/t/1"};
  p.telemetry_enabled = true;
  p.last_telemetry_send_unix_ms = 1700000000000u;
  p.last_celebrated_app_version = "2026.1.12";
  const std::string text = write_app_preferences_compact(p);
  EXPECT_EQ(text,
            R"({"appearance":"dark","colorThemeId":"dusk","applicationFontSizePt":12,"editorFontSizePt":16,)"
            R"("editorFontFamily":"Georgia","editorLineSpacing":"2","reopenLastProjectOnLaunch":false,)"
            R"("showDailyGoalInStatusBar":true,"spelling":{"globalLanguageOverride":null,)"
            R"("checkSpellingWhileTyping":true,"checkMechanicsWhileTyping":true,"globalFieldDefaults":)"
            R"({"title":{"spelling":true,"mechanics":true},"body":{"spelling":true,"mechanics":false},)"
            R"("defaultField":{"spelling":true,"mechanics":true}},"learnedWords":["Zed"]},)"
            R"("defaultProjectsFolder":null,"lastNewProjectParentFolder":"/home/a/Writing",)"
            R"("firstRunTutorialPromptCompleted":false,"tutorialProjectPaths":["/t/1","/t/1"],)"
            R"("commentShortcuts":true,"telemetryEnabled":true,"firstRunTelemetryPromptCompleted":false,)"
            R"("lastTelemetrySendUnixMs":1700000000000,"lastCelebratedAppVersion":"2026.1.12"})");
  EXPECT_EQ(read_both<AppPreferences>(text), p);
  EXPECT_EQ(read_both<AppPreferences>(write_app_preferences_pretty(p)), p);
}

TEST(AppPreferencesReading, RequiredOnlyTakesEveryDefault) {
  AppPreferences p = read_both<AppPreferences>(doc());
  // Both sides of this comparison take their defaults from the same struct, so it would still hold
  // if an initialiser changed. The separate checks that follow are what fix the default values
  // themselves.
  EXPECT_EQ(p, required_only());
  // The defaults, spelled out.
  EXPECT_EQ(p.color_theme_id, "norvi");
  EXPECT_TRUE(p.show_daily_goal_in_status_bar);
  EXPECT_EQ(p.spelling, SpellingAppSettings{});
  EXPECT_EQ(p.default_projects_folder, std::optional<std::string>("__norvi_documents__"));
  EXPECT_FALSE(p.last_new_project_parent_folder.has_value());
  EXPECT_FALSE(p.first_run_tutorial_prompt_completed);
  EXPECT_TRUE(p.tutorial_project_paths.empty());
  EXPECT_TRUE(p.comment_shortcuts);
  EXPECT_FALSE(p.telemetry_enabled);
  EXPECT_FALSE(p.first_run_telemetry_prompt_completed);
  EXPECT_FALSE(p.last_telemetry_send_unix_ms.has_value());
  EXPECT_FALSE(p.last_celebrated_app_version.has_value());
}

// Leaving out defaultProjectsFolder gives "__norvi_documents__", while null clears it. For the
// other nullable members the default is already absent, so null and missing read the same. The
// capitalised "Appearance" is an unknown key and leaves the mode dark.
TEST(AppPreferencesReading, MissingAndNullDifferOnlyForTheProjectsFolder) {
  AppPreferences nulls = read_both<AppPreferences>(
      doc(R"("defaultProjectsFolder":null,"lastNewProjectParentFolder":null,"lastTelemetrySendUnixMs":null,)"
          R"("lastCelebratedAppVersion":null,"Appearance":"light")"));
  AppPreferences expected = required_only();
  expected.default_projects_folder.reset();
  EXPECT_EQ(nulls, expected);
  // The cleared folder must be written as null. If the key were dropped, the next read would bring
  // the default folder back.
  EXPECT_NE(write_app_preferences_pretty(nulls).find("\"defaultProjectsFolder\": null,"), std::string::npos);

  struct Case {
    const char* member;
    LineSpacing spacing;
  };
  for (const Case& c : {Case{R"("1")", LineSpacing::one}, Case{R"("1.5")", LineSpacing::one_and_a_half},
                        Case{R"("2.5")", LineSpacing::two_and_a_half}, Case{R"({"3":null})", LineSpacing::three}}) {
    // The search runs on a second copy of the same text, so the position fits the copy being
    // changed. Three characters are replaced because the quotes belong to the match, and the
    // quotes also keep it from finding the 2 in the font size 12.
    std::string text = "{" + std::string(kRequired).replace(std::string(kRequired).find(R"("2")"), 3, c.member) + "}";
    EXPECT_EQ(read_both<AppPreferences>(text).editor_line_spacing, c.spacing) << text;
  }
}

TEST(AppPreferencesReading, IntegerRanges) {
  // Replaces the first "12" in the document, which is the application font size, since only the
  // appearance stands before it. A required member placed earlier with "12" in it would break this
  // helper.
  auto with_size = [](const char* size) {
    std::string text = doc();
    text.replace(text.find("12"), 2, size);
    return text;
  };
  // The reader checks that the number fits, not that it makes sense as a font size: 0 and 300 are
  // accepted, and so is 4294967295, the largest 32-bit unsigned number. One more, 4294967296, is
  // refused below.
  EXPECT_EQ(read_both<AppPreferences>(with_size("0")).application_font_size_pt, 0u);
  EXPECT_EQ(read_both<AppPreferences>(with_size("4294967295")).application_font_size_pt, 4294967295u);
  EXPECT_EQ(read_both<AppPreferences>(with_size("300")).application_font_size_pt, 300u);
  // The largest 64-bit unsigned number has to come through exactly, which it would not if it
  // passed through a double on the way.
  EXPECT_EQ(read_both<AppPreferences>(doc(R"("lastTelemetrySendUnixMs":18446744073709551615)"))
                .last_telemetry_send_unix_ms,
            std::optional<std::uint64_t>(18446744073709551615u));
  const std::string minus = with_size("-1"), over = with_size("4294967296"), half = with_size("14.5"),
                    whole = with_size("14.0"), ms = doc(R"("lastTelemetrySendUnixMs":-1)");
  // Out of range and wrong type are told apart: -1 and 4294967296 are invalid values, while 14.0
  // is an invalid type although it is whole, because it is written with a decimal point.
  expect_failures_on_both_roads<AppPreferences>({
      {minus, "invalid value: integer `-1`, expected u32"},
      {over, "invalid value: integer `4294967296`, expected u32"},
      {half, "invalid type: floating point `14.5`, expected u32"},
      {whole, "invalid type: floating point `14.0`, expected u32"},
      {ms, "invalid value: integer `-1`, expected u64"},
  });
}

TEST(AppPreferencesReading, Failures) {
  // Cutting at the last comma drops the final member, reopenLastProjectOnLaunch, and the closing
  // brace is then put back.
  const std::string no_reopen = "{" + std::string(kRequired).substr(0, std::string(kRequired).rfind(',')) + "}";
  // Two required members are missing here, appearance and the font family. The message names
  // appearance, which is declared first.
  const std::string no_appearance_no_font =
      R"({"applicationFontSizePt":12,"editorFontSizePt":16,"editorLineSpacing":"2","reopenLastProjectOnLaunch":false})";
  // The members in the next four texts may be left out but not set to null: a default stands in
  // for a missing key, not for a null value.
  const std::string tutorial_null = doc(R"("tutorialProjectPaths":null)");
  const std::string theme_null = doc(R"("colorThemeId":null)");
  const std::string shortcuts_null = doc(R"("commentShortcuts":null)");
  const std::string spelling_null = doc(R"("spelling":null)");
  const std::string spelling_inner = doc(R"("spelling":{"learnedWords":[1]})");
  // Spacings are compared as text, so "2.0" is not another way to write "2".
  const std::string trailing_zero = std::string(doc()).replace(doc().find(R"("2")"), 3, R"("2.0")");
  const std::string capital = std::string(doc()).replace(doc().find("dark"), 4, "System");
  expect_failures_on_both_roads<AppPreferences>({
      {no_reopen, "missing field `reopenLastProjectOnLaunch`"},
      {no_appearance_no_font, "missing field `appearance`"},
      {tutorial_null, "invalid type: null, expected a sequence"},
      {theme_null, "invalid type: null, expected a string"},
      {shortcuts_null, "invalid type: null, expected a boolean"},
      {spelling_null, "invalid type: null, expected struct SpellingAppSettings"},
      {spelling_inner, "invalid type: integer `1`, expected a string"},
      {trailing_zero, "unknown variant `2.0`, expected one of `1`, `1.5`, `2`, `2.5`, `3`"},
      {capital, "unknown variant `System`, expected one of `light`, `dark`, `system`"},
      {"\"prefs\"", "invalid type: string \"prefs\", expected struct AppPreferences"},
  });
  // A number is never a line spacing: on text a syntax failure, on a value a type failure.
  const std::string number = std::string(doc()).replace(doc().find(R"("2")"), 3, "2.5");
  expect_text_failures<AppPreferences>({{number, "expected value"}, {doc() + "x", "trailing characters"}});
  expect_value_failures<AppPreferences>({{number, "invalid type: floating point `2.5`, expected string or map"}});
  // Repeating a key fails even when both values are the same.
  expect_text_failures<AppPreferences>({{doc(R"("telemetryEnabled":true,"telemetryEnabled":true)"),
                                         "duplicate field `telemetryEnabled`"}});
}

TEST(AppPreferencesReading, ArrayForm) {
  // The first seven values: everything after them takes its default.
  const char* seven = R"(["dark","norvi",12,16,"Georgia","2",false])";
  // The seventh value is the last one without a default, so this is the shortest array that can be
  // read.
  EXPECT_EQ(read_both<AppPreferences>(seven), required_only());
  std::string all;
  {
    AppPreferences p = required_only();
    p.default_projects_folder.reset();
    p.telemetry_enabled = true;
    // All eighteen values in declaration order. The ninth is the spelling settings, themselves in
    // array form, and an empty array there takes every spelling default. The null after it clears
    // the projects folder, and the fifteenth value turns telemetry on.
    all = R"(["dark","norvi",12,16,"Georgia","2",false,true,[],null,null,false,[],true,true,false,null,null])";
    EXPECT_EQ(read_both<AppPreferences>(all), p);
  }
  // The reported length is the position of the first required value that is missing, not the size
  // of the array. ["dark"] has one value but reports 2: the theme at position 1 takes its default,
  // and the font size at position 2 has none.
  expect_failures_on_both_roads<AppPreferences>({
      {"[]", "invalid length 0, expected struct AppPreferences with 18 elements"},
      {R"(["dark"])", "invalid length 2, expected struct AppPreferences with 18 elements"},
      {R"(["dark","norvi"])", "invalid length 2, expected struct AppPreferences with 18 elements"},
      {R"(["dark","norvi",12,16])", "invalid length 4, expected struct AppPreferences with 18 elements"},
      {R"(["dark","norvi",12,16,"Georgia","2"])", "invalid length 6, expected struct AppPreferences with 18 elements"},
  });
  // Removes the closing bracket and adds a nineteenth value. The text reader stops after eighteen
  // and finds leftover characters, while the value reader knows the whole size and reports 19.
  const std::string nineteen = all.substr(0, all.size() - 1) + ",1]";
  expect_text_failures<AppPreferences>({{nineteen, "trailing characters"}});
  expect_value_failures<AppPreferences>({{nineteen, "invalid length 19, expected fewer elements in array"}});
}

// The index is the member's place in declaration order counted from zero, so eighteen members end
// at 17. Keys that differ in case give no index, and the readers skip them.
TEST(AppPreferencesKeys, ExactMatchOrSkip) {
  EXPECT_EQ(app_preferences_field_key("appearance"), 0u);
  EXPECT_EQ(app_preferences_field_key("spelling"), 8u);
  EXPECT_EQ(app_preferences_field_key("lastCelebratedAppVersion"), 17u);
  EXPECT_FALSE(app_preferences_field_key("Appearance").has_value());
  EXPECT_FALSE(app_preferences_field_key("colorthemeid").has_value());
}

TEST(AppEnumerations, SpellingsAndReaders) {
  struct Case {
    LineSpacing spacing;
    const char* text;
  };
  for (const Case& c : {Case{LineSpacing::one, "\"1\""}, Case{LineSpacing::one_and_a_half, "\"1.5\""},
                        Case{LineSpacing::two, "\"2\""}, Case{LineSpacing::two_and_a_half, "\"2.5\""},
                        Case{LineSpacing::three, "\"3\""}}) {
    // Each spacing is written with quotes, even though the spellings look like numbers, and the
    // compact and pretty forms are the same. The two checks after these lead back from the text
    // and from the bare spelling to the same spacing.
    EXPECT_EQ(write_line_spacing_compact(c.spacing), c.text);
    EXPECT_EQ(write_line_spacing_pretty(c.spacing), c.text);
    EXPECT_EQ(*line_spacing_from_json(c.text), c.spacing);
    EXPECT_EQ(*line_spacing_key(line_spacing_spelling(c.spacing)), c.spacing);
  }
  // The one-key object form with a null value is accepted when reading from a value as well.
  EXPECT_EQ(*line_spacing_from_value(json::Value(json::Object::from_members({{"1.5", json::Value()}}))),
            LineSpacing::one_and_a_half);
  // No number parsing takes place, so "1.50" is unknown although it equals 1.5.
  EXPECT_EQ(line_spacing_key("1.50").message(), "unknown variant `1.50`, expected one of `1`, `1.5`, `2`, `2.5`, `3`");
  EXPECT_EQ(line_spacing_from_value(json::Value(1.5)).message(),
            "invalid type: floating point `1.5`, expected string or map");

  // Blanks before the value and inside the object are skipped.
  EXPECT_EQ(*appearance_mode_from_json(" {\"light\": null}"), AppearanceMode::light);
  EXPECT_EQ(*appearance_mode_key("system"), AppearanceMode::system);
  EXPECT_EQ(appearance_mode_spelling(AppearanceMode::dark), "dark");
  EXPECT_EQ(appearance_mode_key("Dark").message(), "unknown variant `Dark`, expected one of `light`, `dark`, `system`");
  // The text reader's message ends with a position, which is removed so that the wording alone is
  // compared.
  EXPECT_EQ(app_testing::without_position(appearance_mode_from_json("3").message()), "expected value");
}

// The name comes from the shared constant, so the golden fixes its spelling as well as the key
// order.
TEST(AppInfoAnswer, NameThenVersion) {
  EXPECT_EQ(write_app_info_compact(AppInfo{std::string(kAppName), "2026.1.12"}),
            R"({"name":"Norvi","version":"2026.1.12"})");
}

}  // namespace
}  // namespace norvi::records
