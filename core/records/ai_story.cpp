/*
 * Turns a model's answer text into an envelope, with the header's tables deciding which keys
 * count.
 */
#include "core/records/ai_story.hpp"

namespace norvi::records {

Result<FindingsEnvelope> parse_findings_json(std::string_view text) {
  return json::from_text<FindingsEnvelope>(text);
}

Result<DraftEnvelope> parse_outline_draft_json(std::string_view text) {
  return json::from_text<DraftEnvelope>(text);
}

}  // namespace norvi::records
