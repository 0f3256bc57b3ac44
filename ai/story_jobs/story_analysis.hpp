#pragma once

// Story analysis: five skill passes (continuity, naming, point of view and tense, plot holes,
// prose patterns) over the same source batches at the same time, each carrying compact notes
// from batch to batch; their findings are merged by fingerprint and ranked by severity.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/job_events.hpp"
#include "core/base/result.hpp"
#include "core/json/record.hpp"
#include "core/records/ai_events.hpp"

namespace norvi::ai {

struct FindingEvidence {
  std::optional<std::string> card_id;
  std::optional<std::string> title;
  std::optional<std::string> excerpt;
  std::optional<std::string> wiki_link;
  bool operator==(const FindingEvidence&) const = default;
};

struct AnalysisFinding {
  std::string fingerprint;
  std::string title;
  std::string body;
  std::string issue_type;
  std::optional<std::string> issue_type_other;
  std::string severity;
  std::vector<FindingEvidence> evidence;
  bool operator==(const AnalysisFinding&) const = default;
};

using AnalyzeStoryEvent = records::AnalyzeStoryEvent<AnalysisFinding>;

struct AnalysisSkill {
  std::string_view name;
  std::string_view prompt;
};

// The five skills in the order their passes start and their results count.
const std::vector<AnalysisSkill>& analysis_skills();
std::string_view story_analysis_system_prompt();
// The system text of every call of one pass.
std::string analysis_pass_prompt(const AnalysisSkill& skill);
// The message of the first call for batch `i` of `n` (from 1).
std::string analysis_batch_prompt(std::size_t i, std::size_t n, std::string_view notes_json,
                                  std::string_view batch_text);

struct AnalysisAnswer {
  std::vector<AnalysisFinding> findings;
  std::vector<std::string> notes;
};

// One answer read into findings (untitled ones dropped, types and severities mapped) and at
// most 100 notes of at most 240 characters.
Result<AnalysisAnswer> parse_analysis_findings(std::string_view reply);
bool compare_findings(const AnalysisFinding& a, const AnalysisFinding& b);
// The lists in skill order merged by fingerprint (evidence joined) and ranked.
std::vector<AnalysisFinding> merge_and_rank_findings(const std::vector<std::vector<AnalysisFinding>>& lists);

struct AnalysisJob {
  JobEvents events;
  std::vector<std::string> batch_texts;  // the story segments, one per source batch
  std::string provider_id;
  std::shared_ptr<AiConfigState> config;
  JobCheck check;
};

// One pass over every batch: its findings, or its failure text.
Result<std::vector<AnalysisFinding>> run_analysis_skill_pass(const std::vector<std::string>& batch_texts,
                                                             const std::string& provider_id,
                                                             const JobCheck& check, const AnalysisSkill& skill,
                                                             const std::shared_ptr<AiConfigState>& config);
// The job body: runs until its final event ("review", "error" or "cancelled").
void analyze_story_job(AnalysisJob job);

}  // namespace norvi::ai

namespace norvi::json {

template <>
struct RecordDecl<ai::FindingEvidence> {
  using R = ai::FindingEvidence;
  static constexpr std::string_view name = "FindingEvidence";
  static constexpr auto fields = std::tuple{
      field("cardId", &R::card_id).optional(),
      field("title", &R::title).optional(),
      field("excerpt", &R::excerpt).optional(),
      field("wikiLink", &R::wiki_link).optional(),
  };
};

template <>
struct RecordDecl<ai::AnalysisFinding> {
  using R = ai::AnalysisFinding;
  static constexpr std::string_view name = "AnalysisFinding";
  static constexpr auto fields = std::tuple{
      field("fingerprint", &R::fingerprint),
      field("title", &R::title),
      field("body", &R::body),
      field("issueType", &R::issue_type),
      field("issueTypeOther", &R::issue_type_other).optional(),
      field("severity", &R::severity),
      field("evidence", &R::evidence),
  };
};

}  // namespace norvi::json
