#pragma once

// Spelling settings: the application-wide switches kept in the member "spelling" of the
// application preferences, and the per-project state kept in ".norvi/spelling.json".
//
// Reading and writing go through the declarations below: json::from_text / json::from_value for
// the file and the command arguments (both roads accept the same documents), json::to_pretty for
// the file and json::to_compact for command answers. Nothing is normalised while reading: words
// are kept as written, in order, with repeats.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"

namespace norvi::records {

// The two check switches of one kind of field. Both default to on.
struct FieldCheckSettings {
  bool spelling = true;
  bool mechanics = true;
  friend bool operator==(const FieldCheckSettings&, const FieldCheckSettings&) = default;
};

// The application's switches per kind of field.
struct GlobalFieldDefaults {
  FieldCheckSettings title;
  FieldCheckSettings body;
  FieldCheckSettings default_field;  // every field that is neither the title nor the body
  friend bool operator==(const GlobalFieldDefaults&, const GlobalFieldDefaults&) = default;
};

// The application-wide spelling settings. A value-initialised record is the default: no
// language override, every switch on, no learned words (the same as reading "{}").
struct SpellingAppSettings {
  std::optional<std::string> global_language_override;
  bool check_spelling_while_typing = true;
  bool check_mechanics_while_typing = true;
  GlobalFieldDefaults global_field_defaults;
  std::vector<std::string> learned_words;
  friend bool operator==(const SpellingAppSettings&, const SpellingAppSettings&) = default;
};

// A project's override of one field's switches; an absent switch follows the application.
struct FieldCheckSettingsPatch {
  std::optional<bool> spelling;
  std::optional<bool> mechanics;
  friend bool operator==(const FieldCheckSettingsPatch&, const FieldCheckSettingsPatch&) = default;
};

// One finding the author chose to ignore. `kind` is free text ("spelling", "mechanics").
struct IgnoredProjectIssue {
  std::string word;
  std::string kind;
  std::string message;
  friend bool operator==(const IgnoredProjectIssue&, const IgnoredProjectIssue&) = default;
};

// The project's spelling state. A value-initialised record is the empty state.
struct SpellingProjectState {
  std::optional<std::string> language_override;
  // Field key ("title", "body" or a card field key) to its override. Kept sorted so that the
  // file's member order is stable; readers must not rely on any order.
  std::map<std::string, FieldCheckSettingsPatch> field_overrides;
  std::vector<std::string> ignored_words;
  std::vector<IgnoredProjectIssue> ignored_issues;
  std::vector<std::string> learned_words;
  friend bool operator==(const SpellingProjectState&, const SpellingProjectState&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::FieldCheckSettings> {
  using R = records::FieldCheckSettings;
  static constexpr std::string_view name = "FieldCheckSettings";
  static constexpr auto fields = std::tuple{
      field("spelling", &R::spelling).defaulted(),
      field("mechanics", &R::mechanics).defaulted(),
  };
};

template <>
struct RecordDecl<records::GlobalFieldDefaults> {
  using R = records::GlobalFieldDefaults;
  static constexpr std::string_view name = "GlobalFieldDefaults";
  static constexpr auto fields = std::tuple{
      field("title", &R::title).defaulted(),
      field("body", &R::body).defaulted(),
      field("defaultField", &R::default_field).defaulted(),
  };
};

template <>
struct RecordDecl<records::SpellingAppSettings> {
  using R = records::SpellingAppSettings;
  static constexpr std::string_view name = "SpellingAppSettings";
  static constexpr auto fields = std::tuple{
      field("globalLanguageOverride", &R::global_language_override).defaulted().write_null(),
      field("checkSpellingWhileTyping", &R::check_spelling_while_typing).defaulted(),
      field("checkMechanicsWhileTyping", &R::check_mechanics_while_typing).defaulted(),
      field("globalFieldDefaults", &R::global_field_defaults).defaulted(),
      field("learnedWords", &R::learned_words).defaulted(),
  };
};

template <>
struct RecordDecl<records::FieldCheckSettingsPatch> {
  using R = records::FieldCheckSettingsPatch;
  static constexpr std::string_view name = "FieldCheckSettingsPatch";
  static constexpr auto fields = std::tuple{
      field("spelling", &R::spelling).defaulted().write_null(),
      field("mechanics", &R::mechanics).defaulted().write_null(),
  };
};

template <>
struct RecordDecl<records::IgnoredProjectIssue> {
  using R = records::IgnoredProjectIssue;
  static constexpr std::string_view name = "IgnoredProjectIssue";
  static constexpr auto fields = std::tuple{
      field("word", &R::word),
      field("kind", &R::kind),
      field("message", &R::message),
  };
};

template <>
struct RecordDecl<records::SpellingProjectState> {
  using R = records::SpellingProjectState;
  static constexpr std::string_view name = "SpellingProjectState";
  static constexpr auto fields = std::tuple{
      field("languageOverride", &R::language_override).defaulted().write_null(),
      field("fieldOverrides", &R::field_overrides).defaulted(),
      field("ignoredWords", &R::ignored_words).defaulted(),
      field("ignoredIssues", &R::ignored_issues).defaulted(),
      field("learnedWords", &R::learned_words).defaulted(),
  };
};

}  // namespace norvi::json
