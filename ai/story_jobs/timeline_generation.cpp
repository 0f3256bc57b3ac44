/*
 * Builds one chronology from batches of Story cards by asking a provider for a draft per batch and
 * then merging the drafts in rounds. generate_timeline_job drives the run: requests go through
 * run_structured_step with a system text built from the constants here, and replies go through
 * parse_timeline_draft, which checks them against a list of allowed card ids. Batch replies are
 * held to the ids of their own batch, merge replies to the ids of the whole job. One Result
 * carries both the draft and the state of the run, so the first error ends both loops and is
 * reported in place of a review.
 */
#include "ai/story_jobs/timeline_generation.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "ai/story_jobs/model_json.hpp"
#include "ai/story_jobs/story_text.hpp"
#include "ai/story_jobs/structured_call.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/ai_timeline.hpp"

namespace norvi::ai {

namespace {

// Several of these rules are also enforced by parse_timeline_draft: an invented id or a blank
// label fails the reply, and a repeated card is reduced to one. A rule changed here may need the
// same change there.
constexpr std::string_view kSystemPrompt =
    "# Extract timeline from Story \xE2\x80\x94 system prompt\r\n"
    "\r\n"
    "You help Norvi authors read a chronology out of a manuscript they already wrote.\r\n"
    "\r\n"
    "Rules:\r\n"
    "\r\n"
    "- Evidence only. Order supplied Story cards by story time, not reading order, only where the text supports "
    "it.\r\n"
    "- Copy `sourceCardId` exactly from a supplied `id:` line. Never invent an id and never output one card more "
    "than once.\r\n"
    "- Never invent calendar history. Omit `storyDate` when the text does not state one.\r\n"
    "- Represent supported periods as ordered labels. Labels must not be blank.\r\n"
    "- Report gaps, contradictions, and several events inside one card as issues. Never create synthetic events "
    "or cards for them.\r\n"
    "- Never write or rewrite manuscript card titles or bodies. A `summary` is preview evidence only.\r\n"
    "- Respond with JSON only.\r\n";

// The response shape described here has to match what parse_model_json reads into
// model::TimelineDraft. Merge requests carry this text too, so both kinds of reply share one shape
// and one parser.
constexpr std::string_view kExtractionSkill =
    "# Timeline extraction skill\r\n"
    "\r\n"
    "Read the current source batch and propose an ordering of its existing Story cards. Use `readingIndex` and "
    "`sourceCardCount` for each card's global reading position.\r\n"
    "\r\n"
    "## Ordered items\r\n"
    "\r\n"
    "Return one ordered `items` array. Use `{ \"kind\": \"label\", \"text\": \"...\" }` for an evidenced date, "
    "era, chapter, or period separator, and `{ \"kind\": \"card\", \"sourceCardId\": \"...\", \"storyDate\": "
    "\"...\", \"summary\": \"...\" }` for an existing supplied card. Copy `sourceCardId` exactly from an `id:` "
    "line. Include a supplied card at most once. `storyDate` is the free-text date the manuscript states; omit it "
    "when the text does not support one. `summary` is optional preview evidence, never card content.\r\n"
    "\r\n"
    "## Issues\r\n"
    "\r\n"
    "Add an issue instead of a synthetic item for gaps, contradictions, impossible ordering, duplicated dates, or "
    "a card holding several events that one confident placement cannot represent. An issue has `message` (what is "
    "wrong, in one sentence, with a one-sentence example) and `cardIds` (the supplied card ids involved). Place a "
    "multi-event card once at its best-supported position and report the ambiguity. Do not create event or gap "
    "cards.\r\n"
    "\r\n"
    "## Response shape\r\n"
    "\r\n"
    "```json\r\n"
    "{\r\n"
    "  \"items\": [\r\n"
    "    { \"kind\": \"label\", \"text\": \"Before the storm\" },\r\n"
    "    { \"kind\": \"card\", \"sourceCardId\": \"card-id-from-batch\", \"storyDate\": \"the first evening\", "
    "\"summary\": \"Mara reaches the harbour.\" }\r\n"
    "  ],\r\n"
    "  \"issues\": [\r\n"
    "    { \"message\": \"Two cards claim the same night. For example, the harbour scene and the fire both happen on "
    "the first evening.\", \"cardIds\": [\"card-id-one\", \"card-id-two\"] }\r\n"
    "  ]\r\n"
    "}\r\n"
    "```\r\n"
    "\r\n"
    "Return only that JSON object.\r\n";

// Added by the parser, not the model, as the message of an issue that names the repeated card.
constexpr std::string_view kRepeatedCard =
    "This Story card was proposed more than once; it is placed once at the first supported position.";
// Must stay at 2 or more: with groups of one, each draft would pass through unmerged and the merge
// loop would never get down to a single draft.
constexpr std::size_t kMergeGroup = 3;

// Makes a blank text the same as a missing one, so later code has a single form of "not stated": "
// dusk " gives "dusk", while "   " gives no value. The result is a copy because the trimmed view
// points into the argument.
std::optional<std::string> trimmed_or_absent(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = model::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::string_view timeline_system_prompt() { return kSystemPrompt; }
std::string_view timeline_extraction_skill() { return kExtractionSkill; }

std::string timeline_batch_system_text() {
  return std::string(kSystemPrompt) + "\n\n" + std::string(kExtractionSkill);
}

std::string timeline_merge_system_text() {
  // Appends to the batch text instead of replacing it, so the evidence rules and the JSON shape
  // still hold while merging.
  return timeline_batch_system_text() +
         "\n\n## Reduction\nMerge the supplied batch drafts into one ordered chronology. Keep each source card at "
         "most once, preserve labels where evidenced, and surface cross-batch contradictions as issues.";
}

// Rebuilds the reply into a fresh draft, copying over only what passes the checks. A blank label
// or an id outside the allowed list fails the whole reply, while a repeated card or an issue
// without a message is tolerated and tidied up.
Result<model::TimelineDraft> parse_timeline_draft(std::string_view reply, const std::vector<std::string>& allowed) {
  auto read = parse_model_json<model::TimelineDraft>(reply);
  if (!read) return make_error("Could not parse the timeline draft: " + read.message());
  const std::unordered_set<std::string> allowed_ids(allowed.begin(), allowed.end());
  model::TimelineDraft draft;
  // Issues found here are kept apart until the model's own have been taken over, so that they come
  // after them.
  std::vector<model::TimelineIssue> extra;
  std::unordered_set<std::string> placed;
  for (model::TimelineDraftItem& item : read->items) {
    if (auto* label = std::get_if<model::TimelineDraftLabel>(&item)) {
      const std::string_view text = model::trim_white_space(label->text);
      if (text.empty()) return make_error("The timeline draft contains a blank label.");
      draft.items.emplace_back(model::TimelineDraftLabel{std::string(text)});
      continue;
    }
    // Whatever is not a label is taken to be a card; std::get would throw for a third kind of
    // item, so a new kind needs its own branch above.
    auto& card = std::get<model::TimelineDraftCard>(item);
    if (!allowed_ids.contains(card.source_card_id)) {
      return make_error("The timeline draft referenced foreign card " + card.source_card_id + ".");
    }
    // insert reports false for an id that was placed before, so the first position wins. Cards a,
    // b, a give the items a, b and one issue naming a; the date and summary of the second a are
    // dropped.
    if (!placed.insert(card.source_card_id).second) {
      extra.push_back(model::TimelineIssue{std::string(kRepeatedCard), {card.source_card_id}});
      continue;
    }
    draft.items.emplace_back(model::TimelineDraftCard{card.source_card_id, trimmed_or_absent(card.story_date),
                                                      trimmed_or_absent(card.summary)});
  }
  std::vector<model::TimelineIssue> issues = std::move(read->issues);
  issues.insert(issues.end(), extra.begin(), extra.end());
  // The issues added above run through the same loop; their message is not blank and their id was
  // already found in the allowed list, so they come out unchanged.
  for (model::TimelineIssue& issue : issues) {
    const std::string_view message = model::trim_white_space(issue.message);
    // An issue with a blank message is dropped before its ids are looked at, so a foreign id
    // inside it does not fail the reply.
    if (message.empty()) continue;
    model::TimelineIssue kept{std::string(message), {}};
    std::unordered_set<std::string> seen;
    for (const std::string& id : issue.card_ids) {
      if (!allowed_ids.contains(id)) return make_error("The timeline issue referenced foreign card " + id + ".");
      // Keeps the order of first mention: ids a, b, a become a, b.
      if (seen.insert(id).second) kept.card_ids.push_back(id);
    }
    draft.issues.push_back(std::move(kept));
  }
  return draft;
}

void generate_timeline_job(TimelineJob job) {
  const JobReporter<GenerateTimelineEvent> report(job.events, job.check);
  // Refers into the job, which this function owns by value, so it stays valid for the whole run.
  const JobCheck& check = job.check;
  if (!report.current()) return;
  report.commentary("Starting Generate from story\xE2\x80\xA6");
  report.progress("reading");
  report.commentary("Reading the Story board for dated events\xE2\x80\xA6");

  const RequestContext batch_context{job.provider_id, timeline_batch_system_text(), job.config};
  const RequestContext merge_context{job.provider_id, timeline_merge_system_text(), job.config};
  RetryStyle batch_retry;
  batch_retry.announce = [&] { report.commentary("Provider JSON needed a second read; retrying this batch\xE2\x80\xA6"); };
  RetryStyle merge_retry;
  merge_retry.announce = [&] { report.commentary("Provider JSON needed a second read; retrying merge\xE2\x80\xA6"); };

  // Starts as a success holding an empty draft. It doubles as the go-on flag of both loops, and
  // with no batches at all this empty draft is what goes to review.
  Result<model::TimelineDraft> outcome = model::TimelineDraft{};
  std::vector<model::TimelineDraft> drafts;
  const std::size_t n = job.batches.size();
  for (std::size_t i = 0; i < n && outcome; ++i) {
    // The counter is shown from 1, and only when there is more than one batch to tell apart;
    // format_source_batch below gets the index counted from 0.
    if (n >= 2) report.commentary("Reading card batch " + std::to_string(i + 1) + " of " + std::to_string(n) + "\xE2\x80\xA6");
    // Only this batch's cards are allowed, so a draft cannot place a card whose text was not in
    // its request.
    std::vector<std::string> allowed;
    for (const SourceSegment& segment : job.batches[i]) allowed.push_back(segment.card.id);
    std::string user = "Extract the chronology this board evidences. Return only JSON.\n\n" +
                       format_source_batch(job.batches[i], i, n, job.source_card_count);
    const std::function<Result<model::TimelineDraft>(std::string_view)> read = [&](std::string_view reply) {
      return parse_timeline_draft(reply, allowed);
    };
    auto draft = run_structured_step<model::TimelineDraft>(batch_context, check, std::move(user), read, batch_retry);
    if (!draft) {
      outcome = make_error(draft.message());
      break;
    }
    drafts.push_back(std::move(*draft));
  }
  // A merged draft mixes cards of several batches, so the list of a single batch would reject
  // valid ids; the ids of the whole job are used instead.
  const std::function<Result<model::TimelineDraft>(std::string_view)> read_merge = [&](std::string_view reply) {
    return parse_timeline_draft(reply, job.card_ids);
  };
  // Each round turns every group of up to three drafts into one. Seven drafts form groups of 3, 3
  // and 1 and leave three, which the next round merges into one. A single batch skips the loop.
  while (outcome && drafts.size() > 1) {
    std::vector<model::TimelineDraft> next;
    for (std::size_t at = 0; at < drafts.size() && outcome; at += kMergeGroup) {
      if (!check.current()) {
        outcome = make_error(std::string(kCancelled));
        break;
      }
      const std::size_t end = std::min(drafts.size(), at + kMergeGroup);
      // A draft left over at the end has nothing to merge with, so it moves on to the next round
      // without a request.
      if (end - at == 1) {
        next.push_back(std::move(drafts[at]));
        continue;
      }
      // Moves the drafts out, leaving emptied entries behind in drafts; they are not read again
      // before next replaces the list.
      const std::vector<model::TimelineDraft> group(std::make_move_iterator(drafts.begin() + at),
                                                    std::make_move_iterator(drafts.begin() + end));
      std::string user = "Merge these batch drafts. Return only JSON.\n\n" + records::write_timeline_drafts_compact(group);
      auto merged = run_structured_step<model::TimelineDraft>(merge_context, check, std::move(user), read_merge,
                                                              merge_retry);
      if (!merged) {
        outcome = make_error(merged.message());
        break;
      }
      next.push_back(std::move(*merged));
    }
    drafts = std::move(next);
  }
  if (outcome && !drafts.empty()) outcome = std::move(drafts.front());

  if (!outcome) return report.failed(outcome.message());
  // Checked once more because the job may have stopped being current during the last request; in
  // that case no review is sent.
  if (!report.current()) return;
  report.commentary("Drafted " + counted(outcome->items.size(), "item") + " and " + counted(outcome->issues.size(), "issue") +
             "; omitted dates stay unchanged.");
  report.review(records::TimelineReview{std::move(*outcome)});
}

}  // namespace norvi::ai
