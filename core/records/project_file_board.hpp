#pragma once

// Board files "boards/<stem>.json": one `BoardDto` with its columns, placements, settings and
// publish defaults. Written pretty by the project store (which appends the final line feed) and
// read back from the file's parsed value.
//
// The settings and publish defaults of a board file have the in-memory records' members, so
// their file records derive from them; only the declarations below differ (the file form
// leaves an absent `emptyBodyPlaceholder` out, the in-memory form writes it as null).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/board.hpp"
#include "core/model/fields.hpp"
#include "core/records/project_file_model_forms.hpp"
#include "core/records/project_file_support.hpp"

namespace norvi::records {

struct PublishDefaultsDto : model::PublishDefaults {
  bool operator==(const PublishDefaultsDto&) const = default;
};

// `publish` is held as the model's record and read and written as a `PublishDefaultsDto`.
struct BoardSettingsDto : model::BoardSettings {
  bool operator==(const BoardSettingsDto&) const = default;
};

struct PlacementDto {
  std::string card_id;
  bool operator==(const PlacementDto&) const = default;
};

struct ColumnDto {
  std::string id;
  std::string name;
  std::vector<PlacementDto> placements;
  bool operator==(const ColumnDto&) const = default;
};

struct BoardDto {
  std::string id;
  std::string name;
  std::vector<ColumnDto> columns;
  BoardSettingsDto settings;
  std::optional<model::BoardRole> role;
  model::BoardKind kind = model::BoardKind::Kanban;
  std::optional<model::TimelineState> timeline;
  std::optional<model::SectionNode> sections;
  // An older place of field definitions: read, never written.
  std::vector<model::FieldSchema> field_schemas;
  bool operator==(const BoardDto&) const = default;
};

// Writers: each appends one object at the writer's current level.
void write_board_dto_pretty(json::Writer& out, const BoardDto& board);
void write_column_dto_pretty(json::Writer& out, const ColumnDto& column);
void write_placement_dto_pretty(json::Writer& out, const PlacementDto& placement);
void write_board_settings_dto_pretty(json::Writer& out, const BoardSettingsDto& settings);
void write_publish_defaults_dto_pretty(json::Writer& out, const PublishDefaultsDto& publish);
// The board file's text without the final line feed.
std::string board_dto_to_pretty_text(const BoardDto& board);

// Readers of a parsed value: an object, or the record's array form.
Result<BoardDto> board_dto_from_value(const json::Value& value);
Result<ColumnDto> column_dto_from_value(const json::Value& value);
Result<PlacementDto> placement_dto_from_value(const json::Value& value);
Result<BoardSettingsDto> board_settings_dto_from_value(const json::Value& value);
Result<PublishDefaultsDto> publish_defaults_dto_from_value(const json::Value& value);

// The member a key names (its position in declaration order), or nothing: the key is skipped.
std::optional<std::size_t> board_settings_dto_field_key(std::string_view key);
std::optional<std::size_t> publish_defaults_dto_field_key(std::string_view key);

// A deep copy of a column.
model::Column clone_column(const model::Column& column);

// The file form of a board, and the board of a file form. `field_schemas` of the file is not
// part of the board: the store merges it into the project's fields.
BoardDto board_dto_from_board(const model::Board& board);
model::Board board_from_dto(BoardDto board);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::PublishDefaultsDto> {
  using P = records::PublishDefaultsDto;
  static constexpr std::string_view name = "PublishDefaultsDto";
  static constexpr auto fields = std::tuple{
      field("columns", &P::columns).defaulted(),
      field("includeFields", &P::include_fields).defaulted(),
      field("emptyBodyPlaceholder", &P::empty_body_placeholder).defaulted(),
      field("notePlacement", &P::note_placement).defaulted(),
      field("paragraphIndent", &P::paragraph_indent).defaulted(),
      field("customCss", &P::custom_css).defaulted(),
      field("themeId", &P::theme_id).defaulted(),
      field("themeFontFamily", &P::theme_font_family).defaulted(),
      field("themeFontSizePt", &P::theme_font_size_pt).defaulted(),
      field("themeLineSpacing", &P::theme_line_spacing).defaulted(),
      field("themeMargin", &P::theme_margin).defaulted(),
      field("structureRoleByColumn", &P::structure_role_by_column).defaulted(),
      field("includeFigureToc", &P::include_figure_toc).defaulted(),
      field("includeTableToc", &P::include_table_toc).defaulted(),
      field("includeImageToc", &P::include_image_toc).defaulted(),
      field("includeAssociatedImages", &P::include_associated_images).defaulted(),
      field("includeAssociatedImagesInToc", &P::include_associated_images_in_toc).defaulted(),
  };
};

template <>
struct RecordDecl<records::BoardSettingsDto> {
  using S = records::BoardSettingsDto;
  static bool empty_text(const std::string& s) { return s.empty(); }
  static constexpr std::string_view name = "BoardSettingsDto";
  static constexpr auto fields = std::tuple{
      field("cardFaceFields", &S::card_face_fields).defaulted(),
      field("emphasizedFields", &S::emphasized_fields).defaulted(),
      field_with<records::AsFileRecord<records::PublishDefaultsDto>>("publish", &S::publish).defaulted(),
      field("background", &S::background).defaulted(),
      field("alwaysOpenCardsAsTabs", &S::always_open_cards_as_tabs).defaulted(),
      field("bodyScaffoldMarkdown", &S::body_scaffold_markdown).defaulted().omit_when(&empty_text),
      field("showAssociatedImages", &S::show_associated_images).defaulted(),
      field("mentionHighlightColor", &S::mention_highlight_color).defaulted(),
  };
};

template <>
struct RecordDecl<records::PlacementDto> {
  static constexpr std::string_view name = "PlacementDto";
  static constexpr auto fields = std::tuple{field("cardId", &records::PlacementDto::card_id)};
};

template <>
struct RecordDecl<records::ColumnDto> {
  using C = records::ColumnDto;
  static constexpr std::string_view name = "ColumnDto";
  static constexpr auto fields = std::tuple{
      field("id", &C::id),
      field("name", &C::name),
      field("placements", &C::placements).defaulted(),
  };
};

template <>
struct RecordDecl<records::BoardDto> {
  using B = records::BoardDto;
  static bool is_kanban(const model::BoardKind& kind) { return kind == model::BoardKind::Kanban; }
  static bool never(const std::vector<model::FieldSchema>&) { return true; }
  static constexpr std::string_view name = "BoardDto";
  static constexpr auto fields = std::tuple{
      field("id", &B::id),
      field("name", &B::name),
      field("columns", &B::columns).defaulted(),
      field("settings", &B::settings).defaulted(),
      field("role", &B::role).defaulted(),
      field("kind", &B::kind).defaulted().omit_when(&is_kanban),
      field("timeline", &B::timeline).defaulted(),
      field("sections", &B::sections).defaulted(),
      field("fieldSchemas", &B::field_schemas).defaulted().omit_when(&never),
  };
};

}  // namespace norvi::json
