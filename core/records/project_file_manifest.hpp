#pragma once

// The project manifest file ".norvi/project.json": the project's identity and project-wide
// settings. Written pretty by the project store (which appends the final line feed) and read
// back from the file's parsed value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/project.hpp"

namespace norvi::records {

// "wide" and "hard": what a manifest without `pageWidth` / `lineBreaks` reads as.
std::string default_page_width();
std::string default_line_breaks();

// The initializers are the defaults of a missing key (the array form's trailing elements too).
struct ManifestDto {
  std::uint32_t schema_version = 0;
  std::string project_id;
  std::string name;
  std::optional<std::string> default_board_id;
  bool screenplay_mode = false;
  bool industry_screenplay_typography = true;
  bool always_open_cards_as_tabs = false;
  std::string line_breaks = default_line_breaks();
  bool paragraph_indent = false;
  std::string page_width = default_page_width();
  std::optional<bool> comment_shortcuts;
  std::optional<std::string> color_theme_id;
  std::optional<std::string> cover_image;
  // Left out when absent or empty, so an empty order reads back as none.
  std::optional<std::vector<std::string>> board_order;

  bool operator==(const ManifestDto&) const = default;
};

// Appends the manifest object at the writer's current level.
void write_manifest_pretty(json::Writer& out, const ManifestDto& manifest);
// The file's text without the final line feed.
std::string manifest_to_pretty_text(const ManifestDto& manifest);

// Reads the manifest from the file's parsed value: an object, or the array form.
Result<ManifestDto> manifest_from_value(const json::Value& value);

// The member a key names (its position in declaration order), or nothing: the key is ignored.
std::optional<std::size_t> manifest_field_key(std::string_view key);

// The manifest of a project, carrying `schema_version` as the folder's format version.
ManifestDto manifest_from_project(const model::Project& project, std::uint32_t schema_version);
// Sets the project's identity and settings from the manifest; boards, cards, filters and fields
// are left as they are.
void apply_manifest(const ManifestDto& manifest, model::Project& project);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::ManifestDto> {
  using M = records::ManifestDto;
  static bool no_order(const std::optional<std::vector<std::string>>& order) {
    return !order || order->empty();
  }
  static constexpr std::string_view name = "ManifestDto";
  static constexpr auto fields = std::tuple{
      field("schemaVersion", &M::schema_version),
      field("projectId", &M::project_id),
      field("name", &M::name),
      field("defaultBoardId", &M::default_board_id).defaulted(),
      field("screenplayMode", &M::screenplay_mode).defaulted(),
      field("industryScreenplayTypography", &M::industry_screenplay_typography).defaulted(),
      field("alwaysOpenCardsAsTabs", &M::always_open_cards_as_tabs).defaulted(),
      field("lineBreaks", &M::line_breaks).defaulted(),
      field("paragraphIndent", &M::paragraph_indent).defaulted(),
      field("pageWidth", &M::page_width).defaulted(),
      field("commentShortcuts", &M::comment_shortcuts).defaulted(),
      field("colorThemeId", &M::color_theme_id).defaulted(),
      field("coverImage", &M::cover_image).defaulted(),
      field("boardOrder", &M::board_order).defaulted().omit_when(&no_order),
  };
};

}  // namespace norvi::json
