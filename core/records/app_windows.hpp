#pragma once

// Small application records the windows send: the remembered geometry of a card window (the
// optional "geometry" argument of open_or_focus_card_window) and an issue report (the "report"
// argument of submit_issue_report); and the properties of a queued telemetry event.
//
// The arguments are read from their values with json::command_arg / command_arg_optional, which
// wrap a failure in the command's argument message; the functions below read them bare.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::records {

// Any JSON numbers, unbounded while reading (the command bounds and places the window).
struct CardWindowGeometryArg {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const CardWindowGeometryArg&, const CardWindowGeometryArg&) = default;
};

// Texts taken unchanged: neither trimmed nor refused when empty.
struct IssueReportInput {
  std::string title;
  std::string description;
  std::optional<std::string> contact_email;  // missing or null: none
  bool include_log = false;
  friend bool operator==(const IssueReportInput&, const IssueReportInput&) = default;
};

Result<CardWindowGeometryArg> card_window_geometry_from_value(const json::Value& value);
Result<IssueReportInput> issue_report_input_from_value(const json::Value& value);

// The "props" member of a queued telemetry event: every property under its name, its value
// unchanged, members in ascending byte order of the names. Of two properties with one name the
// later stays.
json::Value telemetry_props_value(std::vector<json::Object::Member> props);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::CardWindowGeometryArg> {
  using R = records::CardWindowGeometryArg;
  static constexpr std::string_view name = "CardWindowGeometryArg";
  static constexpr auto fields = std::tuple{
      field("x", &R::x),
      field("y", &R::y),
      field("width", &R::width),
      field("height", &R::height),
  };
};

template <>
struct RecordDecl<records::IssueReportInput> {
  using R = records::IssueReportInput;
  static constexpr std::string_view name = "IssueReportInput";
  static constexpr auto fields = std::tuple{
      field("title", &R::title),
      field("description", &R::description),
      field("contactEmail", &R::contact_email).optional(),
      field("includeLog", &R::include_log),
  };
};

}  // namespace norvi::json
