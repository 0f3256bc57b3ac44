/*
 * Turns the history store's records into JSON text and back. The readers, writers and key matchers
 * are thin calls into the json templates, which take member names and their order from the
 * RecordDecl specialisations in the header, so the JSON shape of a record is changed there. The
 * version check on manifests is a separate step that reading does not run.
 */
#include "core/records/history_records.hpp"

#include <fmt/format.h>

namespace norvi::records {

Result<HistoryFormat> history_format_from_json(std::string_view text) {
  return json::from_text<HistoryFormat>(text);
}
Result<HistoryOperation> history_operation_from_json(std::string_view text) {
  return json::from_text<HistoryOperation>(text);
}
Result<HistoryCursor> history_cursor_from_json(std::string_view text) {
  return json::from_text<HistoryCursor>(text);
}
Result<HistorySnapshotTag> history_snapshot_tag_from_json(std::string_view text) {
  return json::from_text<HistorySnapshotTag>(text);
}
// Text with version 7 can still parse here; only check_snapshot_manifest_version turns it down, so
// call that before using the manifest's objects.
Result<SnapshotManifest> snapshot_manifest_from_json(std::string_view text) {
  return json::from_text<SnapshotManifest>(text);
}
Result<HistoryShell> history_shell_from_json(std::string_view text) {
  return json::from_text<HistoryShell>(text);
}

// The accepted numbers are spelled out here and not tied to kSnapshotManifestVersion: raising that
// constant to 4 alone would make this reject newly written manifests.
Status check_snapshot_manifest_version(const SnapshotManifest& manifest) {
  if (manifest.version == 2 || manifest.version == 3) return {};
  return make_error(fmt::format("unsupported history snapshot version {}", manifest.version));
}

std::string write_history_format(const HistoryFormat& format) { return json::to_pretty(format); }
std::string write_history_operation_pretty(const HistoryOperation& operation) {
  return json::to_pretty(operation);
}
std::string write_history_cursor_pretty(const HistoryCursor& cursor) { return json::to_pretty(cursor); }
std::string write_history_snapshot_tag_pretty(const HistorySnapshotTag& tag) { return json::to_pretty(tag); }
std::string write_snapshot_manifest_compact(const SnapshotManifest& manifest) {
  return json::to_compact(manifest);
}
std::string write_history_shell_compact(const HistoryShell& shell) { return json::to_compact(shell); }
std::string write_history_availability_compact(const HistoryAvailability& availability) {
  return json::to_compact(availability);
}
json::Value history_availability_to_value(const HistoryAvailability& availability) {
  return json::to_value(availability);
}

// Positions count from 0, so "parentId" gives 2; reordering the declared fields shifts these
// results.
std::optional<std::size_t> history_operation_field_key(std::string_view key) {
  return record_field_key<HistoryOperation>(key);
}
std::optional<std::size_t> history_cursor_field_key(std::string_view key) {
  return record_field_key<HistoryCursor>(key);
}
std::optional<std::size_t> history_shell_field_key(std::string_view key) {
  return record_field_key<HistoryShell>(key);
}

}  // namespace norvi::records
