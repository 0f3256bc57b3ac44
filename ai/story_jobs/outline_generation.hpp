#pragma once

// Outline generation: the Story cards mapped onto the beats of one of five outline styles, batch
// by batch with a compact summary of earlier batches' choices, merged into one beat per card in
// reading order, with the gaps the author should discuss.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/job_events.hpp"
#include "ai/story_jobs/source_batches.hpp"
#include "core/base/result.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_events.hpp"

namespace norvi::ai {

struct OutlineAssignment {
  std::string source_card_id;
  std::string beat_id;
  std::string beat_label;
  std::uint32_t source_order = 0;
  bool operator==(const OutlineAssignment&) const = default;
};

struct OutlineGap {
  std::optional<std::string> beat_id;
  std::optional<std::string> source_card_id;
  std::string message;
  bool operator==(const OutlineGap&) const = default;
};

struct OutlineBatchResult {
  std::vector<OutlineAssignment> assignments;
  std::vector<OutlineGap> gaps;
};

using GenerateOutlineEvent = records::GenerateOutlineEvent<OutlineAssignment, OutlineGap>;

// The style's template (the style section of the system prompt), or none for an unknown id.
std::optional<std::string_view> outline_style_text(std::string_view style);
// The style's beat labels, read from its template's "Columns / beat labels" line.
Result<std::vector<std::string>> outline_style_template(std::string_view style);
// The beat id of a label: its slug without "-" at either end, at most 48 characters.
std::string outline_beat_id(std::string_view label);
std::string_view outline_system_prompt();

Result<OutlineBatchResult> parse_outline_assignments(std::string_view reply, const std::vector<std::string>& batch_ids,
                                                     const std::vector<std::string>& beat_labels);
Result<OutlineBatchResult> merge_outline_batches(const std::vector<OutlineBatchResult>& batches,
                                                 const std::vector<std::string>& source_ids,
                                                 const std::vector<std::string>& beat_labels);
// The beat counts and the last 20 assignments of the batches so far, newest first.
std::string outline_request_context(const std::vector<OutlineBatchResult>& batches);

struct OutlineJob {
  JobEvents events;
  std::string provider_id;
  std::shared_ptr<AiConfigState> config;
  JobCheck check;
  std::string style;
  std::vector<std::string> beat_labels;
  std::vector<SourceBatch> batches;
  std::size_t source_card_count = 0;
  std::vector<std::string> source_ids;  // one per placement, in reading order
};

void generate_outline_job(OutlineJob job);

}  // namespace norvi::ai

namespace norvi::json {

template <>
struct RecordDecl<ai::OutlineAssignment> {
  using R = ai::OutlineAssignment;
  static constexpr std::string_view name = "OutlineAssignment";
  static constexpr auto fields = std::tuple{
      field("sourceCardId", &R::source_card_id),
      field("beatId", &R::beat_id),
      field("beatLabel", &R::beat_label),
      field("sourceOrder", &R::source_order),
  };
};

template <>
struct RecordDecl<ai::OutlineGap> {
  using R = ai::OutlineGap;
  static constexpr std::string_view name = "OutlineGap";
  static constexpr auto fields = std::tuple{
      field("beatId", &R::beat_id).optional(),
      field("sourceCardId", &R::source_card_id).optional(),
      field("message", &R::message),
  };
};

}  // namespace norvi::json
