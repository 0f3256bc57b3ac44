/*
 * Creates boards and moves, removes, finds and orders the cards on them. Cards appear only as ids,
 * held in column placements or in timeline items, so changing a board never touches a card itself.
 * The moving operations check their target first, then take the card out everywhere on the board
 * and insert it once, which leaves a single placement. Full reorderings go through
 * check_permutation before anything is changed.
 */
#include "core/model/board.hpp"

#include "core/model/ids.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace norvi::model {

Column Column::create(std::string name) {
  return Column{new_record_id(), std::move(name), {}};
}

Board Board::new_kanban(std::string name) {
  Board board;
  board.id = new_record_id();
  board.name = std::move(name);
  return board;
}

Board Board::new_kanban_from_str(std::string_view name) { return new_kanban(std::string(name)); }

Board Board::new_with_role(std::string name, BoardRole role) {
  Board board = new_kanban(std::move(name));
  board.role = role;
  // Other roles leave the setting absent, which is distinct from false.
  if (role == BoardRole::Story) board.settings.always_open_cards_as_tabs = true;
  return board;
}

Board Board::new_timeline(std::string name) {
  Board board = new_kanban(std::move(name));
  // kind and timeline are set together: is_timeline looks at kind, while the removal code looks at
  // whether timeline is present.
  board.kind = BoardKind::Timeline;
  board.timeline = TimelineState{};
  return board;
}

Column* Board::column_by_id(std::string_view column_id) {
  auto found = std::find_if(columns.begin(), columns.end(),
                            [&](const Column& column) { return column.id == column_id; });
  // The pointer goes into the columns vector, so adding, removing or sorting columns invalidates
  // it.
  return found == columns.end() ? nullptr : &*found;
}

const Column* Board::column_by_id(std::string_view column_id) const {
  // The cast is sound because the other overload changes nothing, and the result becomes const
  // again on return.
  return const_cast<Board*>(this)->column_by_id(column_id);
}

std::optional<CardPosition> Board::card_position(std::string_view card_id) const {
  // A timeline board answers nothing here even if its columns hold placements; contains_card
  // searches its timeline items instead.
  if (is_timeline()) return std::nullopt;
  for (const Column& column : columns) {
    for (std::size_t i = 0; i < column.placements.size(); ++i) {
      if (column.placements[i].card == card_id) return CardPosition{column.id, i};
    }
  }
  return std::nullopt;
}

Column& Board::add_story_column() {
  columns.push_back(Column::create("Story"));
  // The reference holds until columns next changes. The section tree is not updated here.
  return columns.back();
}

bool Board::place_card_in_column(std::string_view card_id, std::string_view column_id,
                                 std::size_t index) {
  Column* target = column_by_id(column_id);
  // Refusing before the removals keeps the card where it was when the column is unknown.
  if (target == nullptr) return false;
  std::string card(card_id);  // the id may live in a placement about to be removed
  for (Column& column : columns) remove_card_id(column.placements, card);
  if (timeline) remove_timeline_card_items(timeline->items, card);
  // The index counts positions after the removal. In [A, B, C], moving A to 2 first leaves [B, C]
  // and then gives [B, C, A]; an index of 3 is clamped to the same place.
  index = std::min(index, target->placements.size());
  target->placements.insert(target->placements.begin() + static_cast<std::ptrdiff_t>(index),
                            Placement{std::move(card)});
  return true;
}

bool Board::append_card_to_column(std::string_view card_id, std::string_view column_id) {
  const Column* column = column_by_id(column_id);
  // The size is taken before the card is removed, so it is one too large when the card is already
  // in this column; the clamp in place_card_in_column absorbs that. For an unknown column the 0 is
  // unused, as the call returns false.
  return place_card_in_column(card_id, column_id, column ? column->placements.size() : 0);
}

bool Board::append_cards_to_column(const std::vector<std::string>& card_ids, std::string_view column_id) {
  if (column_by_id(column_id) == nullptr) return false;
  // The ids are copied first: one may live in a placement about to be removed.
  std::vector<std::string> appended;
  std::unordered_set<std::string_view> placed;
  // Walking backwards keeps the last mention of each id. [A, B, A] collects A, then B, and skips
  // the first A; the reverse below turns that into [B, A], the order that single appends would
  // leave.
  for (auto id = card_ids.rbegin(); id != card_ids.rend(); ++id) {
    if (placed.insert(*id).second) appended.push_back(*id);
  }
  std::reverse(appended.begin(), appended.end());
  // The answer is ignored, since cards new to the board are fine here. Removal changes placements
  // but not the columns vector, and an empty list still returns true.
  remove_cards(appended);
  Column& target = *column_by_id(column_id);
  target.placements.reserve(target.placements.size() + appended.size());
  for (std::string& id : appended) target.placements.push_back(Placement{std::move(id)});
  return true;
}

bool Board::remove_cards(const std::vector<std::string>& card_ids) {
  if (card_ids.empty()) return false;
  // The set holds views into card_ids, so that list must stay unchanged until both passes are
  // done. Hashing makes the cost one lookup per placement or item instead of a scan of the whole
  // list.
  const std::unordered_set<std::string_view> gone(card_ids.begin(), card_ids.end());
  std::size_t removed = 0;
  for (Column& column : columns) {
    removed += std::erase_if(column.placements, [&](const Placement& placement) { return gone.contains(placement.card); });
  }
  if (timeline) {
    removed += std::erase_if(timeline->items, [&](const TimelineItem& item) {
      const auto* card = std::get_if<TimelineCardItem>(&item);
      return card != nullptr && gone.contains(card->card_id);
    });
  }
  return removed != 0;
}

bool Board::remove_card(std::string_view card_id) {
  // Copied because the view may point into a placement that the loop erases while later columns
  // still need the id.
  std::string card(card_id);
  bool removed = false;
  for (Column& column : columns) {
    std::size_t before = column.placements.size();
    remove_card_id(column.placements, card);
    // remove_card_id reports nothing, so a changed size is the sign that the card was there.
    removed = removed || column.placements.size() != before;
  }
  if (timeline) {
    std::size_t before = timeline->items.size();
    remove_timeline_card_items(timeline->items, card);
    removed = removed || timeline->items.size() != before;
  }
  return removed;
}

bool Board::contains_card(std::string_view card_id) const {
  if (is_timeline()) {
    if (!timeline) return false;
    return std::any_of(timeline->items.begin(), timeline->items.end(), [&](const auto& item) {
      const auto* card = std::get_if<TimelineCardItem>(&item);
      return card != nullptr && card->card_id == card_id;
    });
  }
  return card_position(card_id).has_value();
}

Status Board::set_column_card_order(std::string_view column_id,
                                    const std::vector<std::string>& card_ids) {
  Column* column = column_by_id(column_id);
  if (column == nullptr) {
    return make_error(fmt::format("column \u201C{}\u201D is not on this board", column_id));
  }
  std::vector<std::string> current;
  current.reserve(column->placements.size());
  for (const Placement& placement : column->placements) current.push_back(placement.card);
  // The check must come before the clear, so that a refused order leaves the column intact.
  if (Status checked = check_permutation("card", "column", current, card_ids); !checked) {
    return checked;
  }
  column->placements.clear();
  for (const std::string& id : card_ids) column->placements.push_back(Placement{id});
  return {};
}

std::vector<std::string> Board::card_ids_in_order() const {
  std::vector<std::string> ids;
  if (is_timeline()) {
    // A timeline board without a state yet has no cards, not an error.
    if (!timeline) return ids;
    for (const TimelineItem& item : timeline->items) {
      if (const auto* card = std::get_if<TimelineCardItem>(&item)) ids.push_back(card->card_id);
    }
    return ids;
  }
  auto append_column = [&](const Column& column) {
    for (const Placement& placement : column.placements) ids.push_back(placement.card);
  };
  if (!sections) {
    for (const Column& column : columns) append_column(column);
    return ids;
  }
  // With a tree, its reading order replaces the left-to-right order of columns. An id in the tree
  // that matches no column is passed over.
  for (const std::string& column_id : sections->collect_column_ids()) {
    if (const Column* column = column_by_id(column_id)) append_column(*column);
  }
  return ids;
}

void remove_card_id(std::vector<Placement>& placements, std::string_view card_id) {
  std::erase_if(placements, [&](const Placement& placement) { return placement.card == card_id; });
}

void remove_card_id(std::vector<std::string>& ids, std::string_view id) {
  std::erase_if(ids, [&](const std::string& entry) { return entry == id; });
}

Status check_permutation(std::string_view item, std::string_view container,
                         const std::vector<std::string>& current,
                         const std::vector<std::string>& requested) {
  // Both sets view the strings of the two lists, which outlive them here.
  std::unordered_set<std::string_view> present(current.begin(), current.end());
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : requested) {
    if (!present.contains(id)) {
      return make_error(fmt::format("{} \u201C{}\u201D is not in that {}", item, id, container));
    }
    if (!seen.insert(id).second) {
      return make_error(fmt::format("{} \u201C{}\u201D is listed twice", item, id));
    }
  }
  // By now every requested id is known and unique, so equal sizes prove that nothing is left out.
  // With current [A, B, C], the request [C, A] passes the loop and fails here with 3 expected, 2
  // given.
  if (requested.size() != current.size()) {
    return make_error(fmt::format("list every {} in that {} exactly once ({} expected, {} given)",
                                  item, container, current.size(), requested.size()));
  }
  return {};
}

}  // namespace norvi::model
