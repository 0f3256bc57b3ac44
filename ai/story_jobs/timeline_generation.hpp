#pragma once

// Timeline generation: a chronology of period labels and existing Story cards (each with an
// optional story date and a preview summary) with chronology issues, read batch by batch and
// merged three drafts at a time until one remains.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/job_events.hpp"
#include "ai/story_jobs/source_batches.hpp"
#include "core/base/result.hpp"
#include "core/model/timeline.hpp"
#include "core/records/ai_events.hpp"

namespace norvi::ai {

using GenerateTimelineEvent = records::GenerateTimelineEvent;

std::string_view timeline_system_prompt();
std::string_view timeline_extraction_skill();
std::string timeline_batch_system_text();
std::string timeline_merge_system_text();

// One answer checked against the allowed card ids: labels trimmed and not blank, every card
// allowed and placed once (a repeat becomes an issue), issue cards allowed and kept once.
Result<model::TimelineDraft> parse_timeline_draft(std::string_view reply, const std::vector<std::string>& allowed);

struct TimelineJob {
  JobEvents events;
  std::string provider_id;
  std::shared_ptr<AiConfigState> config;
  JobCheck check;
  std::vector<SourceBatch> batches;
  std::size_t source_card_count = 0;
  std::vector<std::string> card_ids;  // each Story card once, in reading order
};

void generate_timeline_job(TimelineJob job);

}  // namespace norvi::ai
