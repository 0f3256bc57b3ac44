#pragma once

// What the history window receives: timeline entries, search hits, comparisons and line
// differences. Only ever written, in the compact form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"

namespace norvi::records {

// A card as the history views show it at one history point.
struct HistoryEntryCard {
  std::string id;
  std::string title;
  std::string excerpt;
  friend bool operator==(const HistoryEntryCard&, const HistoryEntryCard&) = default;
};

// A board an entry concerns.
struct HistoryEntryBoard {
  std::string id;
  std::string name;
  friend bool operator==(const HistoryEntryBoard&, const HistoryEntryBoard&) = default;
};

// The id prefix of the timeline entry of a snapshot tag ("tag:" + tag id).
inline constexpr std::string_view kSnapshotEntryIdPrefix = "tag:";

// One entry of the history timeline: an operation, or a snapshot tag (`snapshot` true, no
// cards, no boards).
struct HistoryEntry {
  std::string id;
  std::string label;
  std::string created_at;
  bool snapshot = false;
  std::vector<HistoryEntryCard> cards;
  std::vector<HistoryEntryBoard> boards;
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

struct HistorySearchHit {
  std::string entry_id;
  HistoryEntryCard card;
  friend bool operator==(const HistorySearchHit&, const HistorySearchHit&) = default;
};

enum class HistoryDiffKind : std::uint8_t { equal, insert, delete_ };

// One line of the difference of two card bodies; line numbers count from 1.
struct HistoryDiffOp {
  HistoryDiffKind kind = HistoryDiffKind::equal;
  std::optional<std::uint32_t> left_line;   // none for an insert; written as null
  std::optional<std::uint32_t> right_line;  // none for a delete; written as null
  std::string text;                         // without the line feed
  friend bool operator==(const HistoryDiffOp&, const HistoryDiffOp&) = default;
};

enum class StructureChangeKind : std::uint8_t { added, removed, changed, moved };

struct StructureChange {
  StructureChangeKind kind = StructureChangeKind::changed;
  std::string path;
  std::string label;
  friend bool operator==(const StructureChange&, const StructureChange&) = default;
};

struct HistoryComparison {
  std::vector<StructureChange> structure;
  std::vector<HistoryEntryCard> cards;
  friend bool operator==(const HistoryComparison&, const HistoryComparison&) = default;
};

// The answers of the history commands, compact; an empty list is "[]".
std::string write_history_entry_compact(const HistoryEntry& entry);
std::string write_history_entries_compact(const std::vector<HistoryEntry>& entries);
std::string write_history_search_hits_compact(const std::vector<HistorySearchHit>& hits);
std::string write_history_diff_compact(const std::vector<HistoryDiffOp>& ops);
std::string write_history_comparison_compact(const HistoryComparison& comparison);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::HistoryEntryCard> {
  using R = records::HistoryEntryCard;
  static constexpr std::string_view name = "HistoryEntryCard";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("title", &R::title),
      field("excerpt", &R::excerpt),
  };
};

template <>
struct RecordDecl<records::HistoryEntryBoard> {
  using R = records::HistoryEntryBoard;
  static constexpr std::string_view name = "HistoryEntryBoard";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
  };
};

template <>
struct RecordDecl<records::HistoryEntry> {
  using R = records::HistoryEntry;
  static constexpr std::string_view name = "HistoryEntry";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("label", &R::label),
      field("createdAt", &R::created_at),
      field("snapshot", &R::snapshot),
      field("cards", &R::cards),
      field("boards", &R::boards),
  };
};

template <>
struct RecordDecl<records::HistorySearchHit> {
  using R = records::HistorySearchHit;
  static constexpr std::string_view name = "HistorySearchHit";
  static constexpr auto fields = std::tuple{
      field("entryId", &R::entry_id),
      field("card", &R::card),
  };
};

template <>
struct EnumDecl<records::HistoryDiffKind> {
  static constexpr std::array<std::string_view, 3> names = {"equal", "insert", "delete"};
};

template <>
struct RecordDecl<records::HistoryDiffOp> {
  using R = records::HistoryDiffOp;
  static constexpr std::string_view name = "HistoryDiffOp";
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind),
      field("leftLine", &R::left_line).optional().write_null(),
      field("rightLine", &R::right_line).optional().write_null(),
      field("text", &R::text),
  };
};

template <>
struct EnumDecl<records::StructureChangeKind> {
  static constexpr std::array<std::string_view, 4> names = {"added", "removed", "changed", "moved"};
};

template <>
struct RecordDecl<records::StructureChange> {
  using R = records::StructureChange;
  static constexpr std::string_view name = "StructureChange";
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind),
      field("path", &R::path),
      field("label", &R::label),
  };
};

template <>
struct RecordDecl<records::HistoryComparison> {
  using R = records::HistoryComparison;
  static constexpr std::string_view name = "HistoryComparison";
  static constexpr auto fields = std::tuple{
      field("structure", &R::structure),
      field("cards", &R::cards),
  };
};

}  // namespace norvi::json
