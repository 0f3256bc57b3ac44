// Issue reports of the diagnostics service.

#include <optional>
#include <tuple>

#include "app/services/diagnostics.hpp"
#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::app {

// The body of one report as it is sent; RecordDecl below ties each member to its JSON key, so a
// new member needs a field there too.
struct IssueReportPayload {
  std::string device_id;
  std::string app_version;
  std::string os;
  std::string title;
  std::string description;
  std::optional<std::string> contact_email;
  std::optional<std::string> log_text;
};

}  // namespace norvi::app

namespace norvi::json {

template <>
struct RecordDecl<app::IssueReportPayload> {
  using R = app::IssueReportPayload;
  static constexpr std::string_view name = "IssueReportPayload";
  static constexpr auto fields = std::tuple{
      field("device_id", &R::device_id),
      field("app_version", &R::app_version),
      field("os", &R::os),
      field("title", &R::title),
      field("description", &R::description),
      field("contact_email", &R::contact_email).write_null(),
      field("log_text", &R::log_text).write_null(),
  };
};

}  // namespace norvi::json

namespace norvi::app {

// Fills the payload from the configuration and the trimmed input, then hands it to post as compact
// JSON.
Status AppDiagnostics::submit_issue_report(const records::IssueReportInput& report) {
  IssueReportPayload payload;
  payload.device_id = device_id();
  payload.app_version = config_.app_version;
  payload.os = config_.os;
  payload.title = std::string(model::trim_white_space(report.title));
  payload.description = std::string(model::trim_white_space(report.description));
  if (report.contact_email) {
    std::string_view email = model::trim_white_space(*report.contact_email);
    // An address of blanks only is trimmed to nothing and stays unset, as if none had been given.
    if (!email.empty()) payload.contact_email = std::string(email);
  }
  if (report.include_log) {
    // The guard ends with this block, so the log is not locked while the upload runs.
    FileLock::Guard guard = log_lock_.lock();
    // A log that cannot be read is sent as empty text, which differs from the unset value of a
    // report without the log.
    payload.log_text = read_utf8_file(log_path_, model::DataFileKind::log).value_or(std::string());
  }
  return post("/issues", json::to_compact(payload), config_.issue_timeouts, "issue", "Could not send the report");
}

}  // namespace norvi::app
