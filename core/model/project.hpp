#pragma once

// The project held in memory: settings, boards, cards, saved filters and the field catalogue,
// with the rules that change it. Callers work on a copy and save it; every operation checks
// everything before its first change, so a refused operation leaves the project as it was.

#include "core/base/result.hpp"
#include "core/model/board.hpp"
#include "core/model/card.hpp"
#include "core/model/fields.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace norvi::model {

enum class FieldMatchKind { Exact, Contains, StartsWith };

namespace criterion {
// `field` is a field key or one of the pseudo-keys "title" and "body".
struct FieldMatch {
  std::string field;
  FieldMatchKind kind = FieldMatchKind::Exact;
  std::string value;
  bool operator==(const FieldMatch&) const = default;
};
struct OnBoard {
  std::string board_id;
  bool operator==(const OnBoard&) const = default;
};
struct NotOnAnyBoard {
  bool operator==(const NotOnAnyBoard&) const = default;
};
}  // namespace criterion

using FilterCriterion =
    std::variant<criterion::FieldMatch, criterion::OnBoard, criterion::NotOnAnyBoard>;

struct SavedFilter {
  std::string id;
  std::string name;
  std::vector<FilterCriterion> criteria;
  bool operator==(const SavedFilter&) const = default;
};

// What a split answers: the new card's id and the source card's body before the split.
struct SplitOutcome {
  std::string new_card_id;
  std::string previous_body;
  bool operator==(const SplitOutcome&) const = default;
};

// What applying a generated timeline answers.
struct AppliedTimeline {
  std::string board_id;
  std::vector<TimelineIssue> issues;
};

inline constexpr std::string_view kStoryDateLabel = "Story date";

struct Project {
  std::string id;
  std::string name;
  std::optional<std::string> default_board_id;
  bool screenplay_mode = false;
  bool industry_screenplay_typography = true;
  bool always_open_cards_as_tabs = false;
  std::string line_breaks = "hard";
  bool paragraph_indent = true;
  std::string page_width = "wide";
  std::optional<bool> comment_shortcuts;
  std::optional<std::string> color_theme_id;
  std::optional<std::string> cover_image;  // kept as data; checked where it becomes a path
  std::optional<std::vector<std::string>> board_order;
  std::vector<Board> boards;  // in display order
  std::vector<Card> cards;
  std::vector<SavedFilter> filters;
  std::vector<FieldSchema> fields;

  // A new project: a fresh id, the name, the settings' defaults and nothing in it.
  static Project create(std::string name);

  // ---- Lookups and queries

  Card* card_by_id(std::string_view card_id);
  const Card* card_by_id(std::string_view card_id) const;
  Board* board_by_id(std::string_view board_id);
  const Board* board_by_id(std::string_view board_id) const;
  // Whether a board with the role Story holds the card.
  bool card_on_story_board(std::string_view card_id) const;
  // The cards that no board holds, in the order of `cards`.
  std::vector<const Card*> unplaced_cards() const;

  // ---- Boards: order, default, names

  Status reorder_boards(const std::vector<std::string>& order);
  void apply_board_order();
  Status set_default_board(const std::optional<std::string>& board_id);
  // The name, or "{name} {n}" with the smallest n from 2 that no board has.
  std::string unique_board_name(std::string_view name) const;
  // Appends the card and answers its id.
  std::string push_card(Card card);
  // Appends the board: recorded at the end of a board order, or placed by name.
  void push_board(Board board);

  // ---- Splitting and combining cards (bodies must be loaded)

  Result<SplitOutcome> split_card_at(std::string_view card_id, std::string first_part,
                                     std::string second_part,
                                     const std::optional<std::string>& board_id);
  Result<SplitOutcome> split_card_at_line(std::string_view card_id, std::size_t line,
                                          const std::optional<std::string>& new_title,
                                          const std::optional<std::string>& board_id);
  Status undo_split(std::string_view source_id, std::string_view new_id,
                    std::string previous_body);
  // Appends the second card to the first and removes the second everywhere; answers the keys
  // whose flag values disagreed, in key order.
  Result<std::vector<std::string>> combine_cards(std::string_view first_id,
                                                 std::string_view second_id);
  // The lines before the split line and from it on, `context` of each, cut for display.
  static std::pair<std::string, std::string> split_context_lines(std::string_view body,
                                                                 std::size_t line,
                                                                 std::size_t context);

  // ---- Fields

  Result<FieldSchema> create_field(std::string_view label, const FieldKind& kind);
  Status rename_field(std::string_view key, std::string_view label);

  // ---- Generated timelines

  // The ids of the cards on a Story-role kanban board, column by column, each once.
  Result<std::vector<std::string>> story_source_board(std::string_view board_id) const;
  Result<AppliedTimeline> apply_timeline_draft(std::string_view source_board_id,
                                               const TimelineDraft& draft);
  // The key of the field labelled "Story date", created as a text field when missing.
  std::string story_date_field();
  std::string unique_timeline_name() const;
  // Makes sure the "Story date" field exists and the card has a value for it.
  bool ensure_card_story_date(std::string_view card_id);

  // Removes the cards from `cards` and from every column and timeline of every board, in one pass
  // over the cards and each board.
  void remove_cards_everywhere(const std::vector<std::string>& card_ids);

  bool operator==(const Project&) const = default;

 private:
  // Removes the card from `cards` and from every column and timeline of every board.
  void remove_card_everywhere(std::string_view card_id);
};

}  // namespace norvi::model
