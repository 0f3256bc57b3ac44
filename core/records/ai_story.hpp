/*
 * Pairs plain structs with compile-time tables that tell the JSON reader which key fills which
 * member. The parse functions start from an envelope, and its vectors lead the reader on to the
 * tables of the nested records. Ids, severities and issue types stay plain text here, so a
 * successful parse shows that the JSON has the right shape, not that a card exists or a severity
 * is known.
 */
#pragma once

// The answers a model gives to the story-analysis job (findings, snake_case keys) and to the
// outline job (assignments and gaps, camelCase keys). They are only read, leniently about
// content: every member may be missing and every text may be null. Some keys have a second
// spelling; a record and its second spellings are declared together, and a key given under both
// spellings is a repeated key ("duplicate field" naming the first spelling).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"

namespace norvi::records {

// An optional text keeps "none" apart from an empty string, so code using a member has to handle
// both.
struct RawEvidence {
  std::optional<std::string> card_id;
  std::optional<std::string> title;
  std::optional<std::string> excerpt;
  std::optional<std::string> wiki_link;
  friend bool operator==(const RawEvidence&, const RawEvidence&) = default;
};

struct RawFinding {
  std::optional<std::string> fingerprint;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> issue_type;
  std::optional<std::string> issue_type_other;
  std::optional<std::string> severity;
  // A plain vector: once read, a finding without the key looks the same as one with an empty list.
  std::vector<RawEvidence> evidence;
  friend bool operator==(const RawFinding&, const RawFinding&) = default;
};

// The text {} reads as two empty lists, so success alone does not mean that the model reported a
// finding.
struct FindingsEnvelope {
  std::vector<RawFinding> findings;
  std::vector<std::string> notes;
  friend bool operator==(const FindingsEnvelope&, const FindingsEnvelope&) = default;
};

struct RawAssignment {
  std::optional<std::string> source_card_id;
  std::optional<std::string> beat_label;
  friend bool operator==(const RawAssignment&, const RawAssignment&) = default;
};

struct RawGap {
  std::optional<std::string> beat_id;
  std::optional<std::string> source_card_id;
  std::optional<std::string> message;
  friend bool operator==(const RawGap&, const RawGap&) = default;
};

// Assignments and gaps are separate lists; nothing here checks that a card named in one is absent
// from the other.
struct DraftEnvelope {
  std::vector<RawAssignment> assignments;
  std::vector<RawGap> gaps;
  friend bool operator==(const DraftEnvelope&, const DraftEnvelope&) = default;
};

Result<FindingsEnvelope> parse_findings_json(std::string_view text);
Result<DraftEnvelope> parse_outline_draft_json(std::string_view text);

}  // namespace norvi::records

namespace norvi::json {

// C++ needs this specialization declared before any code that instantiates the template for the
// same type, so the tables must stay ahead of the from_text calls.
template <>
struct RecordDecl<records::RawEvidence> {
  using R = records::RawEvidence;
  static constexpr std::string_view name = "RawEvidence";
  static constexpr auto fields = std::tuple{
      field("card_id", &R::card_id).optional(),
      field("title", &R::title).optional(),
      field("excerpt", &R::excerpt).optional(),
      field("wiki_link", &R::wiki_link).optional(),
  };
};

template <>
struct RecordDecl<records::RawFinding> {
  using R = records::RawFinding;
  static constexpr std::string_view name = "RawFinding";
  static constexpr auto fields = std::tuple{
      field("fingerprint", &R::fingerprint).optional(),
      field("title", &R::title).optional(),
      field("body", &R::body).optional(),
      field("issue_type", &R::issue_type).optional().also_read_as("issueType"),
      field("issue_type_other", &R::issue_type_other).optional().also_read_as("issueTypeOther"),
      field("severity", &R::severity).optional(),
      field("evidence", &R::evidence).defaulted(),
  };
};

template <>
struct RecordDecl<records::FindingsEnvelope> {
  using R = records::FindingsEnvelope;
  static constexpr std::string_view name = "FindingsEnvelope";
  static constexpr auto fields = std::tuple{
      field("findings", &R::findings).defaulted(),
      field("notes", &R::notes).defaulted(),
  };
};

template <>
struct RecordDecl<records::RawAssignment> {
  using R = records::RawAssignment;
  static constexpr std::string_view name = "RawAssignment";
  // The camelCase key comes first here and snake_case second, the reverse of the findings tables.
  // {"beat_label":"Act 1"} gives beat_label "Act 1" and source_card_id none, the member's own
  // default.
  static constexpr auto fields = std::tuple{
      field("sourceCardId", &R::source_card_id).defaulted().also_read_as("source_card_id"),
      field("beatLabel", &R::beat_label).defaulted().also_read_as("beat_label"),
  };
};

template <>
struct RecordDecl<records::RawGap> {
  using R = records::RawGap;
  static constexpr std::string_view name = "RawGap";
  static constexpr auto fields = std::tuple{
      field("beatId", &R::beat_id).optional().also_read_as("beat_id"),
      field("sourceCardId", &R::source_card_id).optional().also_read_as("source_card_id"),
      field("message", &R::message).optional(),
  };
};

template <>
struct RecordDecl<records::DraftEnvelope> {
  using R = records::DraftEnvelope;
  static constexpr std::string_view name = "DraftEnvelope";
  static constexpr auto fields = std::tuple{
      field("assignments", &R::assignments).defaulted(),
      field("gaps", &R::gaps).defaulted(),
  };
};

}  // namespace norvi::json
