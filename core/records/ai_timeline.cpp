/*
 * Reads one draft from text and writes a batch of drafts as an array, "[]" when empty.
 */
#include "core/records/ai_timeline.hpp"

namespace norvi::records {

Result<model::TimelineDraft> parse_timeline_draft_json(std::string_view text) {
  return json::from_text<model::TimelineDraft>(text);
}

std::string write_timeline_drafts_compact(const std::vector<model::TimelineDraft>& drafts) {
  return json::to_compact(drafts);
}

}  // namespace norvi::records
