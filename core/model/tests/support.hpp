/*
 * Builds small boards, columns, cards and timeline items in memory and reads ids or names back as
 * plain vectors that a test can compare in one step. The builders take their ids from the caller,
 * while ScriptedIds covers the ids the model draws itself.
 */
#pragma once

// Helpers shared by the model's tests.

#include "core/model/ids.hpp"
#include "core/model/project.hpp"

#include <deque>
#include <string>
#include <vector>

namespace norvi::model::testing {

// Hands out the given ids first, then "id-1", "id-2", ...
class ScriptedIds final : public IdSource {
 public:
  explicit ScriptedIds(std::vector<std::string> first = {}) : queued_(first.begin(), first.end()) {}
  // The counter moves only once the queue is empty, so the first generated id is id-1 however many
  // were given. Duplicates aren't checked: a given id-1 would come up a second time.
  std::string next_id() override {
    if (!queued_.empty()) {
      std::string id = queued_.front();
      queued_.pop_front();
      return id;
    }
    return "id-" + std::to_string(++counter_);
  }

 private:
  std::deque<std::string> queued_;
  int counter_ = 0;
};

inline Column column(std::string id, std::vector<std::string> cards) {
  Column made{std::move(id), "", {}};
  // A non-const reference, since cards is this function's own copy and its strings can be moved
  // out.
  for (std::string& card : cards) made.placements.push_back(Placement{std::move(card)});
  return made;
}

inline std::vector<std::string> cards_of(const Column& column) {
  std::vector<std::string> ids;
  for (const Placement& placement : column.placements) ids.push_back(placement.card);
  return ids;
}

// Sets neither kind nor sections: tests rely on the default kind being kanban and on starting
// without a tree.
inline Board kanban(std::string id, std::vector<Column> columns) {
  Board board;
  board.id = std::move(id);
  board.columns = std::move(columns);
  return board;
}

inline Card card(std::string id, std::string title = "", std::string body = "") {
  Card made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.body = std::move(body);
  return made;
}

inline std::vector<std::string> board_names(const Project& project) {
  std::vector<std::string> names;
  for (const Board& board : project.boards) names.push_back(board.name);
  return names;
}

inline TimelineItem label_item(std::string id, std::string text = "period") {
  return TimelineLabel{std::move(id), std::move(text)};
}
inline TimelineItem card_item(std::string id) { return TimelineCardItem{std::move(id)}; }

inline Board timeline_board(std::string id, std::vector<TimelineItem> items) {
  Board board;
  board.id = std::move(id);
  board.kind = BoardKind::Timeline;
  // Has to be set before the next line, which dereferences it to store the items.
  board.timeline = TimelineState{};
  board.timeline->items = std::move(items);
  return board;
}

// For timeline boards only, as timeline is dereferenced without a check.
inline std::vector<std::string> item_ids(const Board& board) {
  std::vector<std::string> ids;
  for (const TimelineItem& item : board.timeline->items) ids.emplace_back(timeline_item_id(item));
  return ids;
}

}  // namespace norvi::model::testing
