#pragma once

// The application-wide preferences: "preferences.json" in the local application-data folder
// (pretty, no final line feed) and the answers of get_app_preferences / set_app_preferences
// (compact, same keys, same order, same nulls). Read from the file's text and from the
// "preferences" argument's value by the same rules; values are taken as given (the preferences
// store trims and clamps them).
//
// Besides the application's identity answered by app_info.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/side_spelling.hpp"

namespace norvi::records {

enum class AppearanceMode : std::uint8_t { light, dark, system };

// Written as the strings "1", "1.5", "2", "2.5", "3" (never as numbers).
enum class LineSpacing : std::uint8_t { one, one_and_a_half, two, two_and_a_half, three };

// "norvi": the colour theme of a preferences document without "colorThemeId".
std::string default_color_theme_id();
// "__norvi_documents__": stands for the user's Documents folder, resolved by the preferences
// store; what a document without "defaultProjectsFolder" reads as.
std::string default_projects_folder();

// The initializers of the defaulted members are the values of a missing key; the six members
// without one are required.
struct AppPreferences {
  AppearanceMode appearance = AppearanceMode::system;
  std::string color_theme_id = default_color_theme_id();
  std::uint32_t application_font_size_pt = 0;
  std::uint32_t editor_font_size_pt = 0;
  std::string editor_font_family;
  LineSpacing editor_line_spacing = LineSpacing::one_and_a_half;
  bool reopen_last_project_on_launch = false;
  bool show_daily_goal_in_status_bar = true;
  SpellingAppSettings spelling;
  // A missing key gives the Documents placeholder, an explicit null gives no folder.
  std::optional<std::string> default_projects_folder = records::default_projects_folder();
  std::optional<std::string> last_new_project_parent_folder;
  bool first_run_tutorial_prompt_completed = false;
  std::vector<std::string> tutorial_project_paths;
  bool comment_shortcuts = true;
  bool telemetry_enabled = false;
  bool first_run_telemetry_prompt_completed = false;
  std::optional<std::uint64_t> last_telemetry_send_unix_ms;
  std::optional<std::string> last_celebrated_app_version;
  friend bool operator==(const AppPreferences&, const AppPreferences&) = default;
};

// The preferences of a new installation for a platform name ("windows", "macos", "linux", ...):
// the editor font is "Times New Roman" on "windows" and "macos", "Liberation Serif" elsewhere.
AppPreferences default_app_preferences(std::string_view platform);

// The application's identity: name "Norvi" and the build's version text.
struct AppInfo {
  std::string name;
  std::string version;
  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// --- preferences ---------------------------------------------------------------------------

// The whole text of "preferences.json"; only white space may follow the record.
Result<AppPreferences> app_preferences_from_json(std::string_view text);
// The "preferences" argument: an object or the array form.
Result<AppPreferences> app_preferences_from_value(const json::Value& value);

std::string write_app_preferences_pretty(const AppPreferences& preferences);
std::string write_app_preferences_compact(const AppPreferences& preferences);

// The member's position in declaration order, none for a key the record does not declare.
std::optional<std::size_t> app_preferences_field_key(std::string_view key);

// --- enumerations --------------------------------------------------------------------------

Result<AppearanceMode> appearance_mode_from_json(std::string_view text);
Result<AppearanceMode> appearance_mode_from_value(const json::Value& value);
// The value a spelling names, or the unknown-variant failure.
Result<AppearanceMode> appearance_mode_key(std::string_view spelling);
std::string_view appearance_mode_spelling(AppearanceMode mode);

Result<LineSpacing> line_spacing_from_json(std::string_view text);
Result<LineSpacing> line_spacing_from_value(const json::Value& value);
Result<LineSpacing> line_spacing_key(std::string_view spelling);
std::string_view line_spacing_spelling(LineSpacing spacing);
// A line spacing as a JSON string ("1.5"); both forms are the same text.
std::string write_line_spacing_compact(LineSpacing spacing);
std::string write_line_spacing_pretty(LineSpacing spacing);

// --- application identity ------------------------------------------------------------------

inline constexpr std::string_view kAppName = "Norvi";
std::string write_app_info_compact(const AppInfo& info);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<records::AppearanceMode> {
  static constexpr std::array<std::string_view, 3> names = {"light", "dark", "system"};
};

template <>
struct EnumDecl<records::LineSpacing> {
  static constexpr std::array<std::string_view, 5> names = {"1", "1.5", "2", "2.5", "3"};
};

template <>
struct RecordDecl<records::AppPreferences> {
  using R = records::AppPreferences;
  static constexpr std::string_view name = "AppPreferences";
  static constexpr auto fields = std::tuple{
      field("appearance", &R::appearance),
      field("colorThemeId", &R::color_theme_id).defaulted(),
      field("applicationFontSizePt", &R::application_font_size_pt),
      field("editorFontSizePt", &R::editor_font_size_pt),
      field("editorFontFamily", &R::editor_font_family),
      field("editorLineSpacing", &R::editor_line_spacing),
      field("reopenLastProjectOnLaunch", &R::reopen_last_project_on_launch),
      field("showDailyGoalInStatusBar", &R::show_daily_goal_in_status_bar).defaulted(),
      field("spelling", &R::spelling).defaulted(),
      field("defaultProjectsFolder", &R::default_projects_folder).defaulted().write_null(),
      field("lastNewProjectParentFolder", &R::last_new_project_parent_folder).defaulted().write_null(),
      field("firstRunTutorialPromptCompleted", &R::first_run_tutorial_prompt_completed).defaulted(),
      field("tutorialProjectPaths", &R::tutorial_project_paths).defaulted(),
      field("commentShortcuts", &R::comment_shortcuts).defaulted(),
      field("telemetryEnabled", &R::telemetry_enabled).defaulted(),
      field("firstRunTelemetryPromptCompleted", &R::first_run_telemetry_prompt_completed).defaulted(),
      field("lastTelemetrySendUnixMs", &R::last_telemetry_send_unix_ms).defaulted().write_null(),
      field("lastCelebratedAppVersion", &R::last_celebrated_app_version).defaulted().write_null(),
  };
};

template <>
struct RecordDecl<records::AppInfo> {
  using R = records::AppInfo;
  static constexpr std::string_view name = "AppInfo";
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("version", &R::version),
  };
};

}  // namespace norvi::json
