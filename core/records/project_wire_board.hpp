#pragma once

// The compact (in-memory) JSON form of a board and of everything it holds, as it travels to the
// windows, is kept in history snapshots and is read back from both; and the board-level
// command arguments (`settings` of `update_board_settings`, `options` of `publish_board` and
// `preview_publish_html`, `sections` of `apply_kanban_layout`).
//
//   Board  {"id","name","columns","settings", "role" (when present), "kind" (only "timeline"),
//           "timeline" (when present), "sections" (the root node, when present)}
//   Column {"id","name","placements":[{"card":..}]}
//   BoardSettings {"cardFaceFields","emphasizedFields","publish", "background" (when present),
//           "alwaysOpenCardsAsTabs" (when present), "bodyScaffoldMarkdown" (when not empty),
//           "showAssociatedImages", "mentionHighlightColor" (when present)}
//   PublishDefaults / PublishOptions: "columns", "includeFields", "emptyBodyPlaceholder" (null
//           when absent), then fourteen optional members written only when present.
//   BoardBackground {"type":"themeDefault"|"color"+"value"|"gradient"+"presetId"|
//           "pattern"+"presetId"|"image"+"path"}
//   SectionNode {"id","name","children":{"type":"sections","items":[..]} |
//           {"type":"columns","columnIds":[..]}}

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.hpp"
#include "core/model/board.hpp"
#include "core/model/sections.hpp"
#include "core/records/project_wire_timeline.hpp"

namespace norvi::records {

// The choices of one publication (`options` of `publish_board` and `preview_publish_html`):
// the seventeen members of a board's publish defaults, read under their own record name.
struct PublishOptions : model::PublishDefaults {
  bool operator==(const PublishOptions&) const = default;
};

namespace detail {

using model::PublishDefaults;

// The one key table of PublishDefaults and PublishOptions. "columns" and "includeFields" are
// required; "emptyBodyPlaceholder" may be missing from an object but needs its element in the
// array form, and is written as null when absent; the rest may be left off anywhere.
inline constexpr auto kPublishFields = std::tuple{
    json::field("columns", &PublishDefaults::columns),
    json::field("includeFields", &PublishDefaults::include_fields),
    json::field("emptyBodyPlaceholder", &PublishDefaults::empty_body_placeholder).optional().write_null(),
    json::field("notePlacement", &PublishDefaults::note_placement).defaulted(),
    json::field("paragraphIndent", &PublishDefaults::paragraph_indent).defaulted(),
    json::field("customCss", &PublishDefaults::custom_css).defaulted(),
    json::field("themeId", &PublishDefaults::theme_id).defaulted(),
    json::field("themeFontFamily", &PublishDefaults::theme_font_family).defaulted(),
    json::field("themeFontSizePt", &PublishDefaults::theme_font_size_pt).defaulted(),
    json::field("themeLineSpacing", &PublishDefaults::theme_line_spacing).defaulted(),
    json::field("themeMargin", &PublishDefaults::theme_margin).defaulted(),
    json::field("structureRoleByColumn", &PublishDefaults::structure_role_by_column).defaulted(),
    json::field("includeFigureToc", &PublishDefaults::include_figure_toc).defaulted(),
    json::field("includeTableToc", &PublishDefaults::include_table_toc).defaulted(),
    json::field("includeImageToc", &PublishDefaults::include_image_toc).defaulted(),
    json::field("includeAssociatedImages", &PublishDefaults::include_associated_images).defaulted(),
    json::field("includeAssociatedImagesInToc", &PublishDefaults::include_associated_images_in_toc)
        .defaulted(),
};

}  // namespace detail
}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<model::BoardKind> {
  static constexpr std::array<std::string_view, 2> names = {"kanban", "timeline"};
};

template <>
struct EnumDecl<model::BoardRole> {
  static constexpr std::array<std::string_view, 3> names = {"story", "notes", "tasks"};
};

template <>
struct RecordDecl<model::Placement> {
  static constexpr std::string_view name = "Placement";
  static constexpr auto fields = std::tuple{field("card", &model::Placement::card)};
};

template <>
struct RecordDecl<model::Column> {
  static constexpr std::string_view name = "Column";
  static constexpr auto fields = std::tuple{
      field("id", &model::Column::id),
      field("name", &model::Column::name),
      field("placements", &model::Column::placements),
  };
};

template <>
struct RecordDecl<model::StructureRoleEntry> {
  static constexpr std::string_view name = "StructureRoleEntry";
  static constexpr auto fields = std::tuple{
      field("columnId", &model::StructureRoleEntry::column_id),
      field("role", &model::StructureRoleEntry::role),
  };
};

template <>
struct RecordDecl<model::PublishDefaults> {
  static constexpr std::string_view name = "PublishDefaults";
  static constexpr auto fields = records::detail::kPublishFields;
};

template <>
struct RecordDecl<records::PublishOptions> {
  static constexpr std::string_view name = "PublishOptions";
  static constexpr auto fields = records::detail::kPublishFields;
};

template <>
struct RecordDecl<model::background::Color> {
  static constexpr std::string_view name = "Color";
  static constexpr auto fields = std::tuple{field("value", &model::background::Color::value)};
};

template <>
struct RecordDecl<model::background::Gradient> {
  static constexpr std::string_view name = "Gradient";
  static constexpr auto fields = std::tuple{field("presetId", &model::background::Gradient::preset_id)};
};

template <>
struct RecordDecl<model::background::Pattern> {
  static constexpr std::string_view name = "Pattern";
  static constexpr auto fields = std::tuple{field("presetId", &model::background::Pattern::preset_id)};
};

template <>
struct RecordDecl<model::background::Image> {
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::tuple{field("path", &model::background::Image::path)};
};

template <>
struct TaggedDecl<model::BoardBackground> {
  static constexpr std::string_view name = "BoardBackground";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 5> spellings = {"themeDefault", "color", "gradient",
                                                                "pattern", "image"};
  static constexpr std::array<std::string_view, 5> variant_names = {"ThemeDefault", "Color", "Gradient",
                                                                    "Pattern", "Image"};
};

template <>
struct RecordDecl<model::BoardSettings> {
  static constexpr std::string_view name = "BoardSettings";
  static constexpr auto fields = std::tuple{
      field("cardFaceFields", &model::BoardSettings::card_face_fields),
      field("emphasizedFields", &model::BoardSettings::emphasized_fields),
      field("publish", &model::BoardSettings::publish),
      field("background", &model::BoardSettings::background).defaulted(),
      field("alwaysOpenCardsAsTabs", &model::BoardSettings::always_open_cards_as_tabs).defaulted(),
      field("bodyScaffoldMarkdown", &model::BoardSettings::body_scaffold_markdown)
          .defaulted()
          .omit_when([](const std::string& s) { return s.empty(); }),
      field("showAssociatedImages", &model::BoardSettings::show_associated_images).defaulted(),
      field("mentionHighlightColor", &model::BoardSettings::mention_highlight_color).defaulted(),
  };
};

template <>
struct RecordDecl<model::SectionItems> {
  static constexpr std::string_view name = "Sections";
  static constexpr auto fields = std::tuple{field("items", &model::SectionItems::items)};
};

template <>
struct RecordDecl<model::ColumnStrip> {
  static constexpr std::string_view name = "Columns";
  static constexpr auto fields = std::tuple{field("columnIds", &model::ColumnStrip::column_ids)};
};

template <>
struct TaggedDecl<model::SectionChildren> {
  static constexpr std::string_view name = "SectionChildren";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 2> spellings = {"sections", "columns"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Sections", "Columns"};
};

template <>
struct RecordDecl<model::SectionNode> {
  static constexpr std::string_view name = "SectionNode";
  static constexpr auto fields = std::tuple{
      field("id", &model::SectionNode::id),
      field("name", &model::SectionNode::name),
      field("children", &model::SectionNode::children),
  };
};

template <>
struct RecordDecl<model::Board> {
  static constexpr std::string_view name = "Board";
  static constexpr auto fields = std::tuple{
      field("id", &model::Board::id),
      field("name", &model::Board::name),
      field("columns", &model::Board::columns),
      field("settings", &model::Board::settings),
      field("role", &model::Board::role).defaulted(),
      field("kind", &model::Board::kind)
          .defaulted()
          .omit_when([](const model::BoardKind& k) { return k == model::BoardKind::Kanban; }),
      field("timeline", &model::Board::timeline).defaulted(),
      field("sections", &model::Board::sections).defaulted(),
  };
};

template <>
struct RecordDecl<model::KanbanLayoutSection> {
  static constexpr std::string_view name = "KanbanLayoutSection";
  static constexpr auto fields = std::tuple{
      field("name", &model::KanbanLayoutSection::name).defaulted(),
      field("columns", &model::KanbanLayoutSection::columns),
  };
};

}  // namespace norvi::json
