/*
 * Supplies the preferences of a new installation and converts preferences, their two enumerations
 * and the application identity to and from JSON. Text and parsed values go through the same
 * declarations in the header, and the enum helpers rely on those name tables too, so a spelling is
 * changed in one place.
 */
#include "core/records/app_preferences.hpp"

#include "core/records/app_record_support.hpp"

namespace norvi::records {

// Also the member initializer in AppPreferences, so a change here affects new installations and
// stored documents that lack the key.
std::string default_color_theme_id() { return "norvi"; }
std::string default_projects_folder() { return "__norvi_documents__"; }

// Starts from the member initializers and sets the six required members; without these lines both
// font sizes would stay 0 and the font family empty.
AppPreferences default_app_preferences(std::string_view platform) {
  AppPreferences p;
  p.appearance = AppearanceMode::system;
  p.application_font_size_pt = 13;
  p.editor_font_size_pt = 14;
  // The comparison is exact, so "Windows" with a capital gets "Liberation Serif".
  p.editor_font_family = platform == "windows" || platform == "macos" ? "Times New Roman" : "Liberation Serif";
  p.editor_line_spacing = LineSpacing::one_and_a_half;
  p.reopen_last_project_on_launch = true;
  // Every other member keeps the value a document without its key reads as.
  return p;
}

Result<AppPreferences> app_preferences_from_json(std::string_view text) {
  return json::from_text<AppPreferences>(text);
}
Result<AppPreferences> app_preferences_from_value(const json::Value& value) {
  return json::from_value<AppPreferences>(value);
}

std::string write_app_preferences_pretty(const AppPreferences& preferences) {
  return json::to_pretty(preferences);
}
std::string write_app_preferences_compact(const AppPreferences& preferences) {
  return json::to_compact(preferences);
}

std::optional<std::size_t> app_preferences_field_key(std::string_view key) {
  return record_field_key<AppPreferences>(key);
}

namespace {

// Wraps the spelling in a JSON string value and runs the ordinary reader, so an unknown spelling
// fails just as it would inside a document.
template <class E>
Result<E> enum_from_spelling(std::string_view spelling) {
  return json::from_value<E>(json::Value(spelling));
}

// Uses the enumerator's number as an index, so the names must stand in enumerator order, starting
// at 0: LineSpacing::one_and_a_half is 1 and gives "1.5". The index is not checked, so the value
// must be a declared enumerator.
template <class E>
std::string_view enum_spelling(E value) {
  return json::EnumDecl<E>::names[static_cast<std::size_t>(value)];
}

}  // namespace

Result<AppearanceMode> appearance_mode_from_json(std::string_view text) {
  return json::from_text<AppearanceMode>(text);
}
Result<AppearanceMode> appearance_mode_from_value(const json::Value& value) {
  return json::from_value<AppearanceMode>(value);
}
Result<AppearanceMode> appearance_mode_key(std::string_view spelling) {
  return enum_from_spelling<AppearanceMode>(spelling);
}
std::string_view appearance_mode_spelling(AppearanceMode mode) { return enum_spelling(mode); }

Result<LineSpacing> line_spacing_from_json(std::string_view text) { return json::from_text<LineSpacing>(text); }
Result<LineSpacing> line_spacing_from_value(const json::Value& value) {
  return json::from_value<LineSpacing>(value);
}
Result<LineSpacing> line_spacing_key(std::string_view spelling) { return enum_from_spelling<LineSpacing>(spelling); }
std::string_view line_spacing_spelling(LineSpacing spacing) { return enum_spelling(spacing); }
std::string write_line_spacing_compact(LineSpacing spacing) { return json::to_compact(spacing); }
std::string write_line_spacing_pretty(LineSpacing spacing) { return json::to_pretty(spacing); }

std::string write_app_info_compact(const AppInfo& info) { return json::to_compact(info); }

}  // namespace norvi::records
