/*
 * Reads two command arguments from parsed JSON values and wraps telemetry properties as an object.
 */
#include "core/records/app_windows.hpp"

namespace norvi::records {

Result<CardWindowGeometryArg> card_window_geometry_from_value(const json::Value& value) {
  return json::from_value<CardWindowGeometryArg>(value);
}
Result<IssueReportInput> issue_report_input_from_value(const json::Value& value) {
  return json::from_value<IssueReportInput>(value);
}

// Takes the list by value, so a caller can move it in without copying.
json::Value telemetry_props_value(std::vector<json::Object::Member> props) {
  return json::Value(json::Object::from_members(std::move(props)));
}

}  // namespace norvi::records
