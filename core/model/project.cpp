/*
 * Finds, orders, names and removes the boards and cards a project holds in memory. The sequence of
 * `boards` is itself the display order: a non-empty `board_order` decides it, and without one the
 * boards stand sorted by name. Reordering and adding a board therefore update both the recorded
 * order and the vector. Lookups scan the vectors and hand out pointers into them, which adding,
 * removing or sorting elements can leave dangling or aimed at another record.
 */
#include "core/model/project.hpp"

#include "core/model/ids.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace norvi::model {
namespace {

// The return type follows the list's constness, so one template serves both the const and the
// mutable lookups. With duplicate ids the first entry wins; an empty list gives null.
template <typename List, typename Id>
auto find_by_id(List& list, Id id) -> decltype(&list.front()) {
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.id == id; });
  return found == list.end() ? nullptr : &*found;
}

bool name_before(const Board& a, const Board& b) { return a.name < b.name; }

}  // namespace

Project Project::create(std::string name) {
  Project project;
  project.id = new_record_id();
  project.name = std::move(name);
  return project;
}

Card* Project::card_by_id(std::string_view card_id) { return find_by_id(cards, card_id); }
const Card* Project::card_by_id(std::string_view card_id) const {
  return find_by_id(cards, card_id);
}
Board* Project::board_by_id(std::string_view board_id) { return find_by_id(boards, board_id); }
const Board* Project::board_by_id(std::string_view board_id) const {
  return find_by_id(boards, board_id);
}

bool Project::card_on_story_board(std::string_view card_id) const {
  return std::any_of(boards.begin(), boards.end(), [&](const Board& board) {
    return board.role == BoardRole::Story && board.contains_card(card_id);
  });
}

std::vector<const Card*> Project::unplaced_cards() const {
  std::unordered_set<std::string> placed;
  for (const Board& board : boards) {
    for (std::string& id : board.card_ids_in_order()) placed.insert(std::move(id));
  }
  std::vector<const Card*> unplaced;
  for (const Card& card : cards) {
    if (!placed.contains(card.id)) unplaced.push_back(&card);
  }
  return unplaced;
}

// Equal length, known ids and no repeats together make the order a permutation of the boards,
// given distinct board ids. For boards a, b, c the order a, b, b passes the length check and is
// refused at the second b.
Status Project::reorder_boards(const std::vector<std::string>& order) {
  if (order.size() != boards.size()) {
    return make_error("board order must include every board once");
  }
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : order) {
    if (board_by_id(id) == nullptr) return make_error("board not found");
    if (!seen.insert(id).second) return make_error("board order contains a duplicate");
  }
  board_order = order;
  apply_board_order();
  return {};
}

// Listed boards come first, the others follow by name, and ids that match no board are skipped.
// With boards a, b, c named in that order, the order c, x gives c, a, b.
void Project::apply_board_order() {
  if (!board_order || board_order->empty()) {
    std::stable_sort(boards.begin(), boards.end(), name_before);
    return;
  }
  // Boards are taken by position, so that no board is lost even if two share an id.
  std::vector<bool> taken(boards.size(), false);
  std::vector<Board> ordered;
  ordered.reserve(boards.size());
  for (const std::string& id : *board_order) {
    for (std::size_t i = 0; i < boards.size(); ++i) {
      // `taken` is tested before the id because a taken board has already been moved from.
      if (!taken[i] && boards[i].id == id) {
        taken[i] = true;
        ordered.push_back(std::move(boards[i]));
        break;
      }
    }
  }
  std::vector<Board> rest;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (!taken[i]) rest.push_back(std::move(boards[i]));
  }
  std::stable_sort(rest.begin(), rest.end(), name_before);
  ordered.insert(ordered.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
  boards = std::move(ordered);
}

Status Project::set_default_board(const std::optional<std::string>& board_id) {
  // No id clears the default, so only a given id is looked up.
  if (board_id && board_by_id(*board_id) == nullptr) return make_error("default board not found");
  default_board_id = board_id;
  return {};
}

std::string Project::unique_board_name(std::string_view name) const {
  auto taken = [&](std::string_view candidate) {
    return std::any_of(boards.begin(), boards.end(),
                       [&](const Board& board) { return board.name == candidate; });
  };
  std::string candidate(name);
  // Each try starts from `name`, not from the last candidate: with "Plot" and "Plot 2" taken the
  // result is "Plot 3", not "Plot 2 3".
  for (unsigned long n = 2; taken(candidate); ++n) candidate = fmt::format("{} {}", name, n);
  return candidate;
}

std::string Project::unique_timeline_name() const { return unique_board_name("Timeline"); }

std::string Project::push_card(Card card) {
  std::string id = card.id;
  cards.push_back(std::move(card));
  return id;
}

void Project::push_board(Board board) {
  if (board_order && !board_order->empty()) {
    // The id is recorded before the board is moved away on the next line.
    board_order->push_back(board.id);
    boards.push_back(std::move(board));
    return;
  }
  boards.push_back(std::move(board));
  apply_board_order();
}

void Project::remove_card_everywhere(std::string_view card_id) {
  std::string id(card_id);  // the view may point into the card being removed
  remove_card_by_id(cards, id);
  for (Board& board : boards) board.remove_card(id);
}

void Project::remove_cards_everywhere(const std::vector<std::string>& card_ids) {
  if (card_ids.empty()) return;
  // The set holds views into `card_ids`, which must stay unchanged until the erase is done.
  const std::unordered_set<std::string_view> gone(card_ids.begin(), card_ids.end());
  std::erase_if(cards, [&](const Card& card) { return gone.contains(std::string_view(card.id)); });
  for (Board& board : boards) board.remove_cards(card_ids);
}

}  // namespace norvi::model
