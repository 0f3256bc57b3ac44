#pragma once

// Text expansions (".norvi/expansions.json") and the grammar-highlighting state
// (".norvi/grammar-highlighting.json"), which are also the `state` arguments and the answers of
// their commands, and the highlighted spans that grammar tagging answers.
//
// Both files are read with json::from_text and written with json::to_pretty (no line feed after
// the closing brace); arguments are read with json::from_value, answers are json::to_compact.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"

namespace norvi::records {

// What the author types (stored without the leading "/") and the text that takes its place.
struct TextExpansion {
  std::string trigger;
  std::string replacement;
  friend bool operator==(const TextExpansion&, const TextExpansion&) = default;
};

// The project's expansions in their order; repeated triggers stay.
struct ProjectExpansionsState {
  std::vector<TextExpansion> expansions;
  friend bool operator==(const ProjectExpansionsState&, const ProjectExpansionsState&) = default;
};

// Whether grammar highlighting is on, and the author's on or off choice per highlight category
// (any name is kept; a category without an entry has no stored choice). The map is kept sorted
// so that the file's member order is stable; readers must not rely on any order.
struct GrammarHighlightingState {
  bool enabled = false;
  std::map<std::string, bool> categories;
  friend bool operator==(const GrammarHighlightingState&, const GrammarHighlightingState&) = default;
};

// One highlighted stretch of tagged text, [start, end), as the classifier gives it (written only).
struct GrammarSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string category;
  friend bool operator==(const GrammarSpan&, const GrammarSpan&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::TextExpansion> {
  using R = records::TextExpansion;
  static constexpr std::string_view name = "TextExpansion";
  static constexpr auto fields = std::tuple{
      field("trigger", &R::trigger),
      field("replacement", &R::replacement),
  };
};

template <>
struct RecordDecl<records::ProjectExpansionsState> {
  using R = records::ProjectExpansionsState;
  static constexpr std::string_view name = "ProjectExpansionsState";
  static constexpr auto fields = std::tuple{
      field("expansions", &R::expansions).defaulted(),
  };
};

template <>
struct RecordDecl<records::GrammarHighlightingState> {
  using R = records::GrammarHighlightingState;
  static constexpr std::string_view name = "GrammarHighlightingState";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled).defaulted(),
      field("categories", &R::categories).defaulted(),
  };
};

template <>
struct RecordDecl<records::GrammarSpan> {
  using R = records::GrammarSpan;
  static constexpr std::string_view name = "GrammarSpan";
  static constexpr auto fields = std::tuple{
      field("start", &R::start),
      field("end", &R::end),
      field("category", &R::category),
  };
};

}  // namespace norvi::json
