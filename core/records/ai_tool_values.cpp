/*
 * Each function hands its argument to json::to_value, where the argument's type selects the
 * encoding. Key names and the treatment of empty members therefore come from the type's own JSON
 * declaration, and a change there changes these answers.
 */
#include "core/records/ai_tool_values.hpp"

#include "core/json/read.hpp"

namespace norvi::records {

json::Value field_schemas_to_value(const std::vector<model::FieldSchema>& fields) { return json::to_value(fields); }

json::Value card_search_hits_to_value(const std::vector<CardSearchHit>& hits) { return json::to_value(hits); }

json::Value board_columns_to_value(const std::vector<model::Column>& columns) { return json::to_value(columns); }

json::Value board_role_to_value(const std::optional<model::BoardRole>& role) { return json::to_value(role); }

json::Value board_kind_to_value(model::BoardKind kind) { return json::to_value(kind); }

json::Value card_fields_to_value(const model::CardFields& fields) { return json::to_value(fields); }

}  // namespace norvi::records
