/*
 * Carries project settings between the model and the manifest's JSON, with ManifestDto in the
 * middle. Saving runs manifest_from_project and then a writer; loading runs manifest_from_value
 * and then apply_manifest. The JSON side follows the header's field table, but the two copying
 * functions list members by hand, so a setting missing from either one is lost without a compile
 * error.
 */
#include "core/records/project_file_manifest.hpp"

#include "core/records/project_file_support.hpp"

namespace norvi::records {

// Changing this text also changes how existing manifests that lack the key are read.
std::string default_page_width() { return "wide"; }
std::string default_line_breaks() { return "hard"; }

void write_manifest_pretty(json::Writer& out, const ManifestDto& manifest) { json::write(out, manifest); }

std::string manifest_to_pretty_text(const ManifestDto& manifest) { return json::to_pretty(manifest); }

Result<ManifestDto> manifest_from_value(const json::Value& value) {
  return json::from_value<ManifestDto>(value);
}

// Positions count from 0 in the header's field table: "name" gives 2.
std::optional<std::size_t> manifest_field_key(std::string_view key) {
  return declared_field_key<ManifestDto>(key);
}

ManifestDto manifest_from_project(const model::Project& project, std::uint32_t schema_version) {
  ManifestDto m;
  // Supplied by the caller; apply_manifest does not pass it on to the project.
  m.schema_version = schema_version;
  m.project_id = project.id;
  m.name = project.name;
  m.default_board_id = project.default_board_id;
  m.screenplay_mode = project.screenplay_mode;
  m.industry_screenplay_typography = project.industry_screenplay_typography;
  m.always_open_cards_as_tabs = project.always_open_cards_as_tabs;
  m.line_breaks = project.line_breaks;
  m.paragraph_indent = project.paragraph_indent;
  m.page_width = project.page_width;
  m.comment_shortcuts = project.comment_shortcuts;
  m.color_theme_id = project.color_theme_id;
  m.cover_image = project.cover_image;
  m.board_order = project.board_order;
  return m;
}

// Assigns unconditionally, so an absent optional clears the project's earlier value instead of
// keeping it.
void apply_manifest(const ManifestDto& manifest, model::Project& project) {
  project.id = manifest.project_id;
  project.name = manifest.name;
  project.default_board_id = manifest.default_board_id;
  project.screenplay_mode = manifest.screenplay_mode;
  project.industry_screenplay_typography = manifest.industry_screenplay_typography;
  project.always_open_cards_as_tabs = manifest.always_open_cards_as_tabs;
  project.line_breaks = manifest.line_breaks;
  project.paragraph_indent = manifest.paragraph_indent;
  project.page_width = manifest.page_width;
  project.comment_shortcuts = manifest.comment_shortcuts;
  project.color_theme_id = manifest.color_theme_id;
  project.cover_image = manifest.cover_image;
  project.board_order = manifest.board_order;
}

}  // namespace norvi::records
