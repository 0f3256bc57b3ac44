/*
 * Writes the history window's answers as compact JSON, with member names and enum spellings taken
 * from the declarations in the header.
 */
#include "core/records/history_views.hpp"

namespace norvi::records {

std::string write_history_entry_compact(const HistoryEntry& entry) { return json::to_compact(entry); }
std::string write_history_entries_compact(const std::vector<HistoryEntry>& entries) {
  return json::to_compact(entries);
}
std::string write_history_search_hits_compact(const std::vector<HistorySearchHit>& hits) {
  return json::to_compact(hits);
}
// The kind is written by name, so delete_ comes out as "delete".
std::string write_history_diff_compact(const std::vector<HistoryDiffOp>& ops) { return json::to_compact(ops); }
std::string write_history_comparison_compact(const HistoryComparison& comparison) {
  return json::to_compact(comparison);
}

}  // namespace norvi::records
