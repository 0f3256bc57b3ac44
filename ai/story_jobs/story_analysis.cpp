/*
 * Runs the story analysis: one pass per skill, all at the same time, each reading the source
 * batches in order. Within a pass, the compact notes from one answer go into the next prompt,
 * which lets later batches be compared with earlier ones. Replies are parsed into findings with
 * fixed issue types and severities. `analyze_story_job` then waits for the passes in skill order,
 * merges findings by fingerprint, ranks them and sends them for review. A failed pass fails the
 * job, and cancellation is checked between the steps.
 */
#include "ai/story_jobs/story_analysis.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <map>

#include "ai/story_jobs/model_json.hpp"
#include "ai/story_jobs/story_text.hpp"
#include "ai/story_jobs/structured_call.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/ai_story.hpp"

namespace norvi::ai {

namespace {

// Shared by all passes; `analysis_pass_prompt` adds the skill and the answer format after it. The
// severity and issue type names match those that `canonical_severity` and `canonical_issue_type`
// produce, so a new name has to be added there as well.
constexpr std::string_view kSystemPrompt =
    "# Story analysis system prompt\r\n"
    "\r\n"
    "You are Norvi's optional story analysis assistant. You act as a proofreader, copy editor, and beta reader "
    "only \xE2\x80\x94 never as a developmental editor.\r\n"
    "\r\n"
    "## Hard rules\r\n"
    "\r\n"
    "- Never write or rewrite manuscript (story) card bodies.\r\n"
    "- Never invent plot to \"fill holes.\"\r\n"
    "- Do not report pure spelling or light grammar mechanics; those belong to Norvi's separate spelling "
    "checker.\r\n"
    "- Group the same repeated issue into one finding with multiple evidence sites.\r\n"
    "- Prefer severity Critical, High, Medium, or Low.\r\n"
    "- Issue types: Continuity, Naming, POV/Tense, Plot hole, Prose pattern, or Other (with free-text detail).\r\n"
    "\r\n"
    "## Output\r\n"
    "\r\n"
    "Return structured findings with title, body, issue type, severity, fingerprint, and evidence (card titles / "
    "excerpts / wiki-links). Rank by severity so the worst issues come first.\r\n"
    "\r\n"
    "A long source can arrive in several independent card batches. Use the supplied compact notes to compare the "
    "current batch with earlier evidence. Return updated notes that retain facts needed by later batches, but do "
    "not copy manuscript prose into the notes.\r\n";

// A skill text says just what its pass looks for. The ban on rewriting and the output rules come
// from the system prompt, which goes ahead of it in the same request.
constexpr std::string_view kContinuity =
    "# Continuity skill\r\n"
    "\r\n"
    "Focus on continuity gaps: timeline, props, injuries, knowledge characters should or should not have, and "
    "contradictory facts across the source board. Cite evidence. Do not invent missing backstory.\r\n";
constexpr std::string_view kNaming =
    "# Naming and location skill\r\n"
    "\r\n"
    "Focus on inconsistent naming of people, places, objects, and invented terms, and location/geography "
    "contradictions. Group repeated naming mistakes into one finding.\r\n";
constexpr std::string_view kPovTense =
    "# POV and tense skill\r\n"
    "\r\n"
    "Focus on point-of-view slips and tense drift within or across scenes. Report patterns; do not rewrite "
    "prose.\r\n";
constexpr std::string_view kPlotHoles =
    "# Plot holes skill\r\n"
    "\r\n"
    "Focus on unpaid setups, logical inconsistencies, and unanswered questions a beta reader would flag. Frame as "
    "reader questions when appropriate; do not prescribe a new book structure.\r\n";
constexpr std::string_view kProsePattern =
    "# Prose pattern skill\r\n"
    "\r\n"
    "Focus on monotonous sentence length, lack of sentence variety, and repetitive sentence patterns that may "
    "affect a scene or the whole story. Prefer one grouped finding for a story-wide habit.\r\n";

// The key names have to agree with the `FindingsEnvelope` record that `parse_analysis_findings`
// reads. Notes must name card IDs because a later batch sees the notes but not the earlier cards.
constexpr std::string_view kAnswerContract =
    "Process one source batch at a time. Return JSON only: {\"findings\":[...],\"notes\":[\"...\"]}. Findings use "
    "fingerprint, title, body, issueType, issueTypeOther (optional), severity, and evidence[]. Notes retain only "
    "compact facts needed to compare later batches and must name their source card IDs.";

// Together with `kNoteChars` this bounds what a pass carries forward: at most 100 notes of 240
// characters, or 24,000 characters before JSON quoting.
constexpr std::size_t kMaxNotes = 100;
constexpr std::size_t kNoteChars = 240;
constexpr std::size_t kFingerprintChars = 48;

std::string folded(std::string_view text) {
  std::string out;
  base::push_ascii_lowercase(model::trim_white_space(text), out);
  return out;
}

// Accepts the spellings a model tends to vary, whatever their case or outer spaces: " Plot_Hole "
// becomes "Plot hole". A missing or unknown type becomes "Other", so the finding is kept.
std::string canonical_issue_type(const std::optional<std::string>& given) {
  const std::string text = folded(given.value_or("Other"));
  if (text == "continuity") return "Continuity";
  if (text == "naming" || text == "naming/location" || text == "naming and location") return "Naming";
  if (text == "pov" || text == "tense" || text == "pov/tense" || text == "pov and tense") return "POV/Tense";
  if (text == "plothole" || text == "plot hole" || text == "plot_hole") return "Plot hole";
  if (text == "prose" || text == "prose pattern" || text == "prose_pattern") return "Prose pattern";
  return "Other";
}

// A missing or unknown severity counts as "Medium", so an odd word such as "Severe" neither drops
// the finding nor moves it to the top.
std::string canonical_severity(const std::optional<std::string>& given) {
  const std::string text = folded(given.value_or("Medium"));
  if (text == "critical") return "Critical";
  if (text == "high") return "High";
  if (text == "low") return "Low";
  return "Medium";
}

bool holds_text(const std::optional<std::string>& text) {
  return text && !model::trim_white_space(*text).empty();
}

// Built from the title alone, so findings with the same title and no fingerprint of their own
// share one and are merged later, even across passes. The 48 characters limit the slug, not the
// prefix.
std::string fallback_fingerprint(std::string_view title) { return "finding-" + trimmed_slug(title, kFingerprintChars); }

// Lower ranks sort first. The last return covers "Low", the one other value `canonical_severity`
// gives.
int severity_rank(std::string_view severity) {
  if (severity == "Critical") return 0;
  if (severity == "High") return 1;
  if (severity == "Medium") return 2;
  return 3;
}

using PassResult = Result<std::vector<AnalysisFinding>>;

}  // namespace

// The order here sets the order of the pass messages, of the waiting and of the merge, so it also
// decides which of two findings with the same fingerprint is kept.
const std::vector<AnalysisSkill>& analysis_skills() {
  static const std::vector<AnalysisSkill> skills = {
      {"Continuity", kContinuity},       {"Naming and location", kNaming}, {"POV and tense", kPovTense},
      {"Plot holes", kPlotHoles},        {"Prose pattern", kProsePattern},
  };
  return skills;
}

std::string_view story_analysis_system_prompt() { return kSystemPrompt; }

// The result depends on the skill alone, so it is built once per pass and serves all its batches.
std::string analysis_pass_prompt(const AnalysisSkill& skill) {
  std::string text(kSystemPrompt);
  text += "\n\n## This pass\n\n";
  text += skill.prompt;
  text += "\n\n";
  text += kAnswerContract;
  return text;
}

// `i` counts from 1 here, unlike the index of `format_source_batch`, so both texts show the same
// batch number.
std::string analysis_batch_prompt(std::size_t i, std::size_t n, std::string_view notes_json,
                                  std::string_view batch_text) {
  std::string text = "Analyze source batch " + std::to_string(i) + " of " + std::to_string(n) +
                     " for this skill. Compare it with the prior notes. Return updated compact notes and new "
                     "findings only.";
  text += "\n\n## Prior analysis notes\n";
  text += notes_json;
  text += "\n\n";
  text += batch_text;
  return text;
}

// A reply that cannot be read as the envelope is an error, while a flaw in a single finding costs
// at most that finding.
Result<AnalysisAnswer> parse_analysis_findings(std::string_view reply) {
  auto envelope = parse_model_json<records::FindingsEnvelope>(reply);
  if (!envelope) return make_error("Could not parse analysis findings: " + envelope.message());
  AnalysisAnswer answer;
  for (records::RawFinding& raw : envelope->findings) {
    const std::string_view title = trimmed(raw.title);
    // A finding without a title is dropped, since ranking and the fallback fingerprint both depend
    // on it.
    if (title.empty()) continue;
    AnalysisFinding finding;
    finding.title = std::string(title);
    finding.issue_type = canonical_issue_type(raw.issue_type);
    finding.severity = canonical_severity(raw.severity);
    // A fingerprint from the model is kept exactly as given, and a blank one counts as missing.
    finding.fingerprint = holds_text(raw.fingerprint) ? *raw.fingerprint : fallback_fingerprint(title);
    finding.body = raw.body.value_or("");
    // The free text is kept just for "Other". A type such as "Pacing" becomes "Other" too, and is
    // described further only if the model also filled in this field.
    if (finding.issue_type == "Other" && holds_text(raw.issue_type_other)) {
      finding.issue_type_other = raw.issue_type_other;
    }
    for (records::RawEvidence& evidence : raw.evidence) {
      finding.evidence.push_back(FindingEvidence{std::move(evidence.card_id), std::move(evidence.title),
                                                 std::move(evidence.excerpt), std::move(evidence.wiki_link)});
    }
    answer.findings.push_back(std::move(finding));
  }
  for (const std::string& note : envelope->notes) {
    // Tested against the notes kept, so blank notes do not use up places.
    if (answer.notes.size() >= kMaxNotes) break;
    std::string kept = base::take_chars(model::trim_white_space(note), kNoteChars);
    if (!kept.empty()) answer.notes.push_back(std::move(kept));
  }
  return answer;
}

// Orders by severity, then by title: a "High" finding titled "Zebra" comes before a "Medium" one
// titled "Apple". Equal findings compare false both ways, as sorting requires.
bool compare_findings(const AnalysisFinding& a, const AnalysisFinding& b) {
  const int rank_a = severity_rank(a.severity);
  const int rank_b = severity_rank(b.severity);
  if (rank_a != rank_b) return rank_a < rank_b;
  return a.title < b.title;
}

// The first finding with a fingerprint keeps its title, body, type and severity; later ones add
// just the evidence it lacks. Three reports of one issue thus become one finding with all their
// evidence sites.
std::vector<AnalysisFinding> merge_and_rank_findings(const std::vector<std::vector<AnalysisFinding>>& lists) {
  std::vector<AnalysisFinding> merged;
  std::map<std::string, std::size_t, std::less<>> by_fingerprint;
  for (const std::vector<AnalysisFinding>& list : lists) {
    for (const AnalysisFinding& finding : list) {
      const auto known = by_fingerprint.find(finding.fingerprint);
      if (known == by_fingerprint.end()) {
        // The map stores a position rather than a pointer, because `merged` may move its elements
        // as it grows.
        by_fingerprint.emplace(finding.fingerprint, merged.size());
        merged.push_back(finding);
        continue;
      }
      std::vector<FindingEvidence>& kept = merged[known->second].evidence;
      for (const FindingEvidence& evidence : finding.evidence) {
        if (std::find(kept.begin(), kept.end(), evidence) == kept.end()) kept.push_back(evidence);
      }
    }
  }
  // A stable sort keeps findings of equal severity and title in skill order, so the ranking does
  // not depend on which pass finished first.
  std::stable_sort(merged.begin(), merged.end(), compare_findings);
  return merged;
}

// Batches run one after another because each prompt needs the notes of the answer before it. An
// error in any batch ends the pass, and the findings gathered so far are not returned.
Result<std::vector<AnalysisFinding>> run_analysis_skill_pass(const std::vector<std::string>& batch_texts,
                                                             const std::string& provider_id,
                                                             const JobCheck& check, const AnalysisSkill& skill,
                                                             const std::shared_ptr<AiConfigState>& config) {
  const RequestContext context{provider_id, analysis_pass_prompt(skill), config};
  const std::function<Result<AnalysisAnswer>(std::string_view)> read = parse_analysis_findings;
  std::vector<AnalysisFinding> findings;
  std::vector<std::string> notes;
  const std::size_t n = batch_texts.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!check.current()) return make_error(std::string(kCancelled));
    const std::string prompt = analysis_batch_prompt(i + 1, n, json::to_compact(notes), batch_texts[i]);
    auto answer = run_structured_step<AnalysisAnswer>(context, check, prompt, read);
    if (!answer) return make_error(answer.message());
    for (AnalysisFinding& finding : answer->findings) findings.push_back(std::move(finding));
    // The new notes replace the old ones, as the prompt asks for an updated list. A fact the model
    // leaves out is gone for later batches, and the prompt does not grow with each batch.
    notes = std::move(answer->notes);
  }
  return findings;
}

void analyze_story_job(AnalysisJob job) {
  const JobReporter<AnalyzeStoryEvent> report(job.events, job.check);
  const JobCheck& check = job.check;
  if (!report.current()) return;
  const std::size_t n = job.batch_texts.size();
  report.commentary("Starting Analyze story\xE2\x80\xA6");
  report.progress("reading");
  report.commentary("Reading source board in " + std::to_string(n) + " card batch" + (n == 1 ? "" : "es") +
                    "\xE2\x80\xA6");
  if (!report.current()) return;
  report.commentary("Running continuity and craft passes\xE2\x80\xA6");
  report.progress("skills");

  // Stays in place when the job is cancelled before the passes start, so the code below still has
  // a result to read.
  Result<std::vector<AnalysisFinding>> outcome = make_error(std::string(kCancelled));
  if (check.current()) {
    // Each pass on a thread of its own; the job waits for them in skill order. A pass the job
    // stops waiting for ends at its own next checkpoint.
    auto batch_texts = std::make_shared<const std::vector<std::string>>(std::move(job.batch_texts));
    std::vector<std::future<PassResult>> passes;
    for (const AnalysisSkill& skill : analysis_skills()) {
      report.commentary("Pass: " + std::string(skill.name) + "\xE2\x80\xA6");
      // A promise cannot be copied, so the task holds it through a shared pointer. A future
      // obtained from a promise does not block when destroyed, unlike one from `std::async`, which
      // lets the job return while passes still run.
      auto promise = std::make_shared<std::promise<PassResult>>();
      passes.push_back(promise->get_future());
      // Everything is captured by value or shared pointer, because a pass can outlive this
      // function and its `job`. The batch texts are shared, not copied for each pass.
      spawn_story_task([promise, batch_texts, provider = job.provider_id, check, skill, config = job.config] {
        // A thrown exception becomes a failed result, so the waiting job handles it like any other
        // error. Left uncaught, it would escape the task with no value set.
        try {
          promise->set_value(run_analysis_skill_pass(*batch_texts, provider, check, skill, config));
        } catch (const std::exception& failure) {
          promise->set_value(make_error(std::string("Skill pass failed: ") + failure.what()));
        } catch (...) {
          promise->set_value(make_error(std::string("Skill pass failed: the pass stopped unexpectedly")));
        }
      });
    }
    std::vector<std::vector<AnalysisFinding>> results;
    std::vector<std::string> errors;
    bool stopped = false;
    for (std::future<PassResult>& pass : passes) {
      // Waiting in steps of 20 milliseconds lets the job notice a cancellation while a pass is
      // still busy with a model request.
      while (!stopped && pass.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        stopped = !check.current();
      }
      // Checked again even when the pass is ready, so a result that arrives after a cancellation
      // is not used.
      if (stopped || !check.current()) {
        stopped = true;
        break;
      }
      PassResult result = pass.get();
      if (result) {
        results.push_back(std::move(*result));
      } else {
        errors.push_back(result.message());
      }
    }
    if (stopped || !check.current()) {
      outcome = make_error(std::string(kCancelled));
    } else if (!errors.empty()) {
      // One failed pass discards the findings of the others. With several failures, the first in
      // skill order is reported, not the first in time.
      outcome = make_error(errors.front());
    } else {
      outcome = merge_and_rank_findings(results);
    }
  }
  // A cancellation during the passes also arrives here, with `kCancelled` as its message.
  if (!outcome) return report.failed(outcome.message());
  if (!report.current()) return;
  report.commentary("Ranked " + std::to_string(outcome->size()) + " finding(s). Showing the most important first.");
  // The findings are moved out here, so the message with their count has to come first.
  report.review(records::FindingsReview<AnalysisFinding>{std::move(*outcome)});
}

}  // namespace norvi::ai
