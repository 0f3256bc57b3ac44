#pragma once

// Comparing project states for the history views: the excerpt every view shows, card and
// structure comparisons of two states, the line difference of two texts, the text hits of a
// search and the objects one recorded operation changed. Pure functions: no files, no locks,
// no failures.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/project.hpp"
#include "core/records/history_views.hpp"
#include "history/blobs/blob_store.hpp"

namespace norvi::history {

using records::HistoryDiffOp;
using records::HistoryEntryCard;
using records::StructureChange;

// The text with every run of white space as one space, trimmed, cut after 120 characters
// with "…".
std::string history_excerpt(std::string_view text);

// The right state's cards that are new or whose title or body differ, as they are on the right,
// then the left state's cards the right state lacks, as they were.
std::vector<HistoryEntryCard> compare_history_cards(const model::Project& left, const model::Project& right);

// Card id -> (name of the column holding it, index within that column); a card placed twice
// keeps its last place in board order.
using CardPlacementIndex = std::map<std::string, std::pair<std::string, std::size_t>>;
CardPlacementIndex index_card_placements(const std::vector<model::Column>& columns);

// Boards added and removed, renamed, their columns added and removed, cards placed, moved and
// taken off, then saved filters added and removed; ids visited in byte order.
std::vector<StructureChange> compare_history_structure(const model::Project& left, const model::Project& right);

// Line differences of two texts as a longest common subsequence walk (deletions before
// insertions on a tie). The work is bounded: past kMaxDiffCells table cells the difference is
// found by a search for a shortest edit script of at most kMaxDiffEdits edits (time grows with
// the lines times the edits, memory with the square of the edits), and a larger difference is
// answered as every remaining left line deleted, then every remaining right line inserted.
inline constexpr std::size_t kMaxDiffCells = std::size_t{1} << 22;
inline constexpr std::size_t kMaxDiffEdits = 1000;
std::vector<HistoryDiffOp> diff_history_text(std::string_view left, std::string_view right);

// One text hit of a history search.
struct HistoryTextHit {
  std::string entry_id;
  std::string card_id;
  std::string excerpt;
  friend bool operator==(const HistoryTextHit&, const HistoryTextHit&) = default;
};

// For each (card id, text) in order, the first occurrence of the trimmed phrase compared in
// lower case, with up to 40 bytes of the text on each side (cut to whole characters, line
// breaks as spaces). A phrase of white space finds nothing.
std::vector<HistoryTextHit> history_text_hits(std::string_view entry_id,
                                              const std::vector<std::pair<std::string, std::string>>& cards,
                                              std::string_view phrase);

// The names whose blob differs between the maps or that only one map has, ascending.
std::set<std::string> changed_snapshot_objects(const ObjectMap& before, const ObjectMap& after);

}  // namespace norvi::history
