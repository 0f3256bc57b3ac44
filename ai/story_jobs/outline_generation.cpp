/*
 * Maps every Story card onto a beat of an outline style by asking a model batch by batch. Each
 * reply is checked into assignments and gaps, each later request carries a compact summary of the
 * earlier results, and at the end the batches are merged into one assignment per card. The first
 * failure stops the loop and becomes the job's final event; otherwise the merged outline is sent
 * for review.
 */
#include "ai/story_jobs/outline_generation.hpp"

#include <algorithm>
#include <map>

#include "ai/story_jobs/model_json.hpp"
#include "ai/story_jobs/story_text.hpp"
#include "ai/story_jobs/structured_call.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/ai_story.hpp"

namespace norvi::ai {

namespace {

// The limit runs across all batches together, which bounds this part of the prompt however many
// cards were placed.
constexpr std::size_t kRecentAssignments = 20;

std::string not_supported(std::string_view label) {
  return std::string(label) + " is not supported by the current Story cards.";
}

bool holds(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool gap_names_beat(const std::vector<OutlineGap>& gaps, std::string_view beat_id) {
  return std::any_of(gaps.begin(), gaps.end(), [&](const OutlineGap& gap) { return gap.beat_id == beat_id; });
}

}  // namespace

// Turns one reply into exactly one assignment per distinct card of the batch, or an error.
// Unusable entries are skipped rather than refused, but a card left without an assignment by that
// fails the whole reply.
Result<OutlineBatchResult> parse_outline_assignments(std::string_view reply, const std::vector<std::string>& batch_ids,
                                                     const std::vector<std::string>& beat_labels) {
  auto envelope = parse_model_json<records::DraftEnvelope>(reply);
  if (!envelope) return make_error("Could not parse outline assignments: " + envelope.message());
  // An id may occur more than once in a batch; the first occurrence fixes the card's position.
  std::vector<std::string> distinct;
  for (const std::string& id : batch_ids) {
    if (!holds(distinct, id)) distinct.push_back(id);
  }
  // With a single card in the batch, an assignment with an unrecognized id can only mean that
  // card, so it is accepted. With several cards it would be ambiguous and is skipped.
  const bool sole = distinct.size() == 1;
  OutlineBatchResult result;
  std::vector<bool> named(distinct.size(), false);
  for (const records::RawAssignment& raw : envelope->assignments) {
    const std::string_view id = trimmed(raw.source_card_id);
    const std::string_view label = trimmed(raw.beat_label);
    if (label.empty()) continue;
    auto found = std::find(distinct.begin(), distinct.end(), id);
    std::size_t position = 0;
    if (found != distinct.end()) {
      // In the single-card case with an unrecognized id, the position stays 0.
      position = static_cast<std::size_t>(found - distinct.begin());
    } else if (!sole || named[0]) {
      continue;
    }
    // The first valid assignment of a card wins. This comes before the label check, so a repeated
    // entry with an unknown beat does not fail the batch.
    if (named[position]) continue;
    if (!holds(beat_labels, label)) return make_error("Outline assignment uses an unknown beat: " + std::string(label));
    named[position] = true;
    result.assignments.push_back(OutlineAssignment{distinct[position], outline_beat_id(label), std::string(label),
                                                   static_cast<std::uint32_t>(position)});
  }
  const auto omitted = static_cast<std::size_t>(std::count(named.begin(), named.end(), false));
  if (omitted > 0) {
    return make_error("Outline assignment omitted " + counted(omitted, "Story card") + " from this batch. Try again.");
  }
  // The model may answer in another order; sorting by position restores the batch's own.
  std::sort(result.assignments.begin(), result.assignments.end(),
            [](const OutlineAssignment& a, const OutlineAssignment& b) { return a.source_order < b.source_order; });
  for (const records::RawGap& raw : envelope->gaps) {
    const std::string_view message = trimmed(raw.message);
    if (message.empty()) continue;
    OutlineGap gap;
    gap.message = std::string(message);
    if (raw.beat_id && !model::trim_white_space(*raw.beat_id).empty()) gap.beat_id = raw.beat_id;
    // A gap that names a card outside the batch loses the id but keeps its message.
    if (raw.source_card_id && holds(distinct, *raw.source_card_id)) gap.source_card_id = raw.source_card_id;
    result.gaps.push_back(std::move(gap));
  }
  for (const std::string& label : beat_labels) {
    const bool used = std::any_of(result.assignments.begin(), result.assignments.end(),
                                  [&](const OutlineAssignment& a) { return a.beat_label == label; });
    const std::string beat_id = outline_beat_id(label);
    // Such a gap speaks for this batch alone; the merge drops it if another batch fills the beat.
    if (!used && !gap_names_beat(result.gaps, beat_id)) result.gaps.push_back(OutlineGap{beat_id, {}, not_supported(label)});
  }
  return result;
}

// Chooses one beat per card by majority over the batches, then settles the gaps against those
// final choices. The output follows source_ids; a card found only in the batches is left out, and
// one found in none of them is an error.
Result<OutlineBatchResult> merge_outline_batches(const std::vector<OutlineBatchResult>& batches,
                                                 const std::vector<std::string>& source_ids,
                                                 const std::vector<std::string>& beat_labels) {
  // Holds pointers into the batches argument, which stays unchanged for the whole merge.
  std::map<std::string, std::vector<const OutlineAssignment*>, std::less<>> candidates;
  std::vector<OutlineGap> gaps;
  for (const OutlineBatchResult& batch : batches) {
    for (const OutlineAssignment& assignment : batch.assignments) {
      candidates[assignment.source_card_id].push_back(&assignment);
    }
    gaps.insert(gaps.end(), batch.gaps.begin(), batch.gaps.end());
  }
  OutlineBatchResult merged;
  std::vector<OutlineGap> different_parts;
  for (std::size_t position = 0; position < source_ids.size(); ++position) {
    const std::string& id = source_ids[position];
    const auto found = candidates.find(id);
    if (found == candidates.end() || found->second.empty()) {
      return make_error("Outline omitted a Story card while merging batches. Try again.");
    }
    std::map<std::string_view, std::size_t> counts;
    for (const OutlineAssignment* candidate : found->second) ++counts[candidate->beat_label];
    const OutlineAssignment* winner = nullptr;
    std::size_t best = 0;
    for (const OutlineAssignment* candidate : found->second) {
      const std::size_t count = counts[candidate->beat_label];
      // The >= lets the later candidate win a tie: beats A then B count 1 each, so B replaces A.
      // For A, B, A the counts are 2 and 1, and A stays.
      if (count >= best) {
        best = count;
        winner = candidate;
      }
    }
    if (counts.size() > 1) {
      different_parts.push_back(
          OutlineGap{winner->beat_id, id, "Different parts of this card suggest different outline beats."});
    }
    // Replaces the position within a batch by the position on the whole board.
    merged.assignments.push_back(
        OutlineAssignment{id, winner->beat_id, winner->beat_label, static_cast<std::uint32_t>(position)});
  }
  gaps.insert(gaps.end(), different_parts.begin(), different_parts.end());
  auto used = [&](std::string_view beat_id) {
    return std::any_of(merged.assignments.begin(), merged.assignments.end(),
                       [&](const OutlineAssignment& a) { return a.beat_id == beat_id; });
  };
  // Needs the complete merged assignments. If the first batch found no card for a beat and the
  // second did, the first one's gap goes; a gap tied to a card stays even when its beat is used.
  std::erase_if(gaps, [&](const OutlineGap& gap) { return !gap.source_card_id && gap.beat_id && used(*gap.beat_id); });
  for (const std::string& label : beat_labels) {
    const std::string beat_id = outline_beat_id(label);
    // A beat may be used in the batches and still win no card in the merge, so missing gaps are
    // filled in again here.
    if (used(beat_id) || gap_names_beat(gaps, beat_id)) continue;
    gaps.push_back(OutlineGap{beat_id, {}, not_supported(label)});
  }
  merged.gaps = std::move(gaps);
  return merged;
}

// Summarizes the earlier batches as JSON for the next prompt. Before the first batch it gives
// {"beatCounts":{},"recentAssignmentsNewestFirst":[]}.
std::string outline_request_context(const std::vector<OutlineBatchResult>& batches) {
  std::map<std::string, std::size_t> counts;  // byte order of the labels
  for (const OutlineBatchResult& batch : batches) {
    for (const OutlineAssignment& assignment : batch.assignments) ++counts[assignment.beat_label];
  }
  std::string text = "{\"beatCounts\":{";
  bool first = true;
  for (const auto& [label, count] : counts) {
    if (!first) text += ',';
    first = false;
    text += json::to_compact(label) + ":" + std::to_string(count);
  }
  text += "},\"recentAssignmentsNewestFirst\":[";
  std::size_t taken = 0;
  // Both loops run backwards under one shared count: after batches of 15 and 12 assignments it
  // takes all 12 of the second, then the last 8 of the first.
  for (auto batch = batches.rbegin(); batch != batches.rend() && taken < kRecentAssignments; ++batch) {
    for (auto assignment = batch->assignments.rbegin();
         assignment != batch->assignments.rend() && taken < kRecentAssignments; ++assignment) {
      if (taken++ > 0) text += ',';
      text += "{\"beatLabel\":" + json::to_compact(assignment->beat_label) +
              ",\"sourceOrder\":" + std::to_string(assignment->source_order) + "}";
    }
  }
  text += "]}";
  return text;
}

void generate_outline_job(OutlineJob job) {
  // The reporter keeps references to the job's events and check, so the job, held by value here,
  // must outlive it.
  const JobReporter<GenerateOutlineEvent> report(job.events, job.check);
  if (!report.current()) return;
  report.commentary("Starting Generate outline from Story\xE2\x80\xA6");
  report.progress("reading");
  report.commentary("Reading Story board in reading order\xE2\x80\xA6");
  if (!report.current()) return;
  report.commentary("Mapping manuscript onto " + job.style + "\xE2\x80\xA6");
  report.progress("style");

  std::vector<OutlineBatchResult> results;
  std::optional<std::string> failure;
  const std::size_t n = job.batches.size();
  // Batches run strictly one after another, because each request includes the assignments made so
  // far.
  for (std::size_t i = 0; i < n && !failure; ++i) {
    if (n > 1) report.commentary("Reading card batch " + std::to_string(i + 1) + " of " + std::to_string(n) + "\xE2\x80\xA6");
    std::vector<std::string> batch_ids;
    for (const SourceSegment& segment : job.batches[i]) batch_ids.push_back(segment.card.id);
    std::string user = "Map every card on the following board onto the outline style.\n\n## Prior compact outline "
                       "state\n" +
                       outline_request_context(results) + "\n\n" +
                       format_source_batch(job.batches[i], i, n, job.source_card_count);
    const std::optional<std::string_view> style_text = outline_style_text(job.style);
    if (!style_text) {
      failure = "Unknown outline style: " + job.style;
      break;
    }
    auto labels = outline_style_template(job.style);
    if (!labels) {
      failure = labels.message();
      break;
    }
    std::string system = std::string(outline_system_prompt()) + "\n\n## Outline style\n\n" + std::string(*style_text) +
                         "\n\nRespond with JSON only.";
    std::string allowed;
    for (const std::string& id : batch_ids) allowed += (allowed.empty() ? "" : ", ") + id;
    const RequestContext context{job.provider_id, std::move(system), job.config};
    // Captures this batch's ids and labels by reference, so it may be used only within this pass
    // of the loop.
    const std::function<Result<OutlineBatchResult>(std::string_view)> read = [&](std::string_view reply) {
      return parse_outline_assignments(reply, batch_ids, *labels);
    };
    RetryStyle style;
    style.announce = [&] { report.commentary("Provider JSON needed a second read; retrying this batch\xE2\x80\xA6"); };
    // Lists the ids again because a reply that leaves one out is refused by the parser.
    style.reminder = "\nAllowed `sourceCardId` values for this batch only: " + allowed +
                     "\nAssign every allowed id exactly once. Do not invent ids.";
    auto result = run_structured_step<OutlineBatchResult>(context, job.check, std::move(user), read, style);
    if (!result) {
      failure = result.message();
      break;
    }
    results.push_back(std::move(*result));
  }
  // After a failure the partial results are not merged, as the cards of the unread batches would
  // be reported as omitted and hide the real cause.
  Result<OutlineBatchResult> merged = failure ? Result<OutlineBatchResult>(make_error(*failure))
                                              : merge_outline_batches(results, job.source_ids, job.beat_labels);
  // The reporter turns this into a cancelled event when the job is stale or the step was stopped,
  // so no separate test is needed.
  if (!merged) return report.failed(merged.message());
  // Catches a cancel that came during the last batch, so that a stale job sends no review.
  if (!report.current()) return;
  // The counts are read before the lists are moved into the review below.
  report.commentary("Placed all " + counted(merged->assignments.size(), "Story card") + "; found " +
                    counted(merged->gaps.size(), "gap") + " to discuss.");
  report.review(records::OutlineReview<OutlineAssignment, OutlineGap>{job.style, std::move(merged->assignments),
                                                                      std::move(merged->gaps)});
}

}  // namespace norvi::ai
