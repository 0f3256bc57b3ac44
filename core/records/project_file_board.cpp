/*
 * Moves boards between three forms: the model's `Board`, the file record `BoardDto`, and JSON text
 * or parsed values. Saving goes from the board through the record to pretty text; loading goes
 * from a parsed value through the record back to a board. The JSON functions only forward to the
 * generic code, which follows the declarations in the header, so the work done here is the
 * member-by-member conversion at the end.
 */
#include "core/records/project_file_board.hpp"

#include <utility>

namespace norvi::records {

void write_board_dto_pretty(json::Writer& out, const BoardDto& board) { json::write(out, board); }
void write_column_dto_pretty(json::Writer& out, const ColumnDto& column) { json::write(out, column); }
void write_placement_dto_pretty(json::Writer& out, const PlacementDto& placement) {
  json::write(out, placement);
}
// The parameter's type selects the file declaration of the settings; the model's base type has a
// declaration of its own with a different form.
void write_board_settings_dto_pretty(json::Writer& out, const BoardSettingsDto& settings) {
  json::write(out, settings);
}
void write_publish_defaults_dto_pretty(json::Writer& out, const PublishDefaultsDto& publish) {
  json::write(out, publish);
}

std::string board_dto_to_pretty_text(const BoardDto& board) { return json::to_pretty(board); }

Result<BoardDto> board_dto_from_value(const json::Value& value) { return json::from_value<BoardDto>(value); }
Result<ColumnDto> column_dto_from_value(const json::Value& value) {
  return json::from_value<ColumnDto>(value);
}
Result<PlacementDto> placement_dto_from_value(const json::Value& value) {
  return json::from_value<PlacementDto>(value);
}
Result<BoardSettingsDto> board_settings_dto_from_value(const json::Value& value) {
  return json::from_value<BoardSettingsDto>(value);
}
Result<PublishDefaultsDto> publish_defaults_dto_from_value(const json::Value& value) {
  return json::from_value<PublishDefaultsDto>(value);
}

// Matches the written names, such as `cardFaceFields`, not the C++ member names.
std::optional<std::size_t> board_settings_dto_field_key(std::string_view key) {
  return declared_field_key<BoardSettingsDto>(key);
}
std::optional<std::size_t> publish_defaults_dto_field_key(std::string_view key) {
  return declared_field_key<PublishDefaultsDto>(key);
}

model::Column clone_column(const model::Column& column) { return column; }

// Copies, so the board stays usable. `field_schemas` stays empty, as a board has none to give. A
// new board member must be added both here and in `board_from_dto`, or it is lost on saving or
// loading.
BoardDto board_dto_from_board(const model::Board& board) {
  BoardDto dto;
  dto.id = board.id;
  dto.name = board.name;
  dto.columns.reserve(board.columns.size());
  for (const model::Column& column : board.columns) {
    ColumnDto& out = dto.columns.emplace_back();
    out.id = column.id;
    out.name = column.name;
    out.placements.reserve(column.placements.size());
    for (const model::Placement& p : column.placements) out.placements.push_back(PlacementDto{p.card});
  }
  // The base part is assigned because a `BoardSettings` does not convert to the derived record.
  // This covers everything only as long as `BoardSettingsDto` adds no members of its own.
  static_cast<model::BoardSettings&>(dto.settings) = board.settings;
  dto.role = board.role;
  dto.kind = board.kind;
  dto.timeline = board.timeline;
  dto.sections = board.sections;
  return dto;
}

// Takes the record by value and empties it by moving, so a caller done with its record can pass it
// with `std::move` and save the copies. Whoever needs `field_schemas` must take them out first,
// since they are dropped with the parameter.
model::Board board_from_dto(BoardDto dto) {
  model::Board board;
  board.id = std::move(dto.id);
  board.name = std::move(dto.name);
  board.columns.reserve(dto.columns.size());
  for (ColumnDto& source : dto.columns) {
    model::Column& column = board.columns.emplace_back();
    column.id = std::move(source.id);
    column.name = std::move(source.name);
    column.placements.reserve(source.placements.size());
    for (PlacementDto& p : source.placements) column.placements.push_back(model::Placement{std::move(p.card_id)});
  }
  board.settings = std::move(static_cast<model::BoardSettings&>(dto.settings));
  board.role = dto.role;
  board.kind = dto.kind;
  board.timeline = std::move(dto.timeline);
  board.sections = std::move(dto.sections);
  return board;
}

}  // namespace norvi::records
