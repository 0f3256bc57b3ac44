#pragma once

// The JSON values the read-only AI tools put into their answers. Values hold object members in
// byte order of their keys, so a search hit reads "card", "preview", "title" when written.

#include <optional>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/board.hpp"
#include "core/model/card.hpp"
#include "core/model/fields.hpp"
#include "core/records/project_wire_project.hpp"

namespace norvi::records {

// `list_project_fields`: one object per field in catalogue order ({key, kind, label}).
json::Value field_schemas_to_value(const std::vector<model::FieldSchema>& fields);
// `search_cards`: one object per hit in search order.
json::Value card_search_hits_to_value(const std::vector<CardSearchHit>& hits);
// `list_board_columns`: one object per column, left to right.
json::Value board_columns_to_value(const std::vector<model::Column>& columns);
// A board's role, null when it has none.
json::Value board_role_to_value(const std::optional<model::BoardRole>& role);
json::Value board_kind_to_value(model::BoardKind kind);
// A card's field values as one object.
json::Value card_fields_to_value(const model::CardFields& fields);

}  // namespace norvi::records
