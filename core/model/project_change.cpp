#include "core/model/project_change.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "core/base/at_once.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::model {

namespace {

// The changes of one kind. Lists whose ids stand in the same places are compared place by
// place, without building any map.
template <class Record>
RecordChanges record_changes(const std::vector<Record>& before, const std::vector<Record>& after, bool& order,
                             std::vector<std::size_t>* written_places = nullptr) {
  RecordChanges changes;
  const auto written_at = [&](std::size_t i) {
    if (written_places != nullptr) written_places->push_back(i);
  };
  // Lists of one length are compared place by place, a long one on a few threads: where the
  // records that differ keep their ids, every id stands in its place (equal records hold equal
  // ids), and those records are the changed ones.
  if (before.size() == after.size()) {
    const std::vector<std::size_t> differing = base::places_failing_at_once(
        after.size(), base::kRecordsPerRun, [&](std::size_t i) { return before[i] == after[i]; });
    if (std::all_of(differing.begin(), differing.end(), [&](std::size_t i) { return before[i].id == after[i].id; })) {
      for (const std::size_t i : differing) {
        changes.changed.emplace_back(after[i].id);
        written_at(i);
      }
      return changes;
    }
  }
  order = true;
  std::unordered_map<std::string_view, const Record*> earlier;
  earlier.reserve(before.size());
  for (const Record& record : before) earlier[record.id] = &record;  // a later one of an id wins
  std::unordered_set<std::string_view> later;
  later.reserve(after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const Record& record = after[i];
    const std::string_view id = record.id;
    later.insert(id);
    const auto found = earlier.find(id);
    if (found == earlier.end()) {
      changes.added.emplace_back(id);
      written_at(i);
    } else if (!(*found->second == record)) {
      changes.changed.emplace_back(id);
      written_at(i);
    }
  }
  for (const Record& record : before) {
    if (later.count(record.id) == 0) changes.removed.emplace_back(record.id);
  }
  return changes;
}

// Everything of the project but its three lists of records.
bool same_settings(const Project& a, const Project& b) {
  return a.id == b.id && a.name == b.name && a.default_board_id == b.default_board_id &&
         a.screenplay_mode == b.screenplay_mode &&
         a.industry_screenplay_typography == b.industry_screenplay_typography &&
         a.always_open_cards_as_tabs == b.always_open_cards_as_tabs && a.line_breaks == b.line_breaks &&
         a.paragraph_indent == b.paragraph_indent && a.page_width == b.page_width &&
         a.comment_shortcuts == b.comment_shortcuts && a.color_theme_id == b.color_theme_id &&
         a.cover_image == b.cover_image && a.board_order == b.board_order && a.fields == b.fields;
}

}  // namespace

std::unordered_set<std::string_view> RecordChanges::written() const {
  std::unordered_set<std::string_view> ids;
  ids.reserve(changed.size() + added.size());
  for (const std::string& id : changed) ids.insert(id);
  for (const std::string& id : added) ids.insert(id);
  return ids;
}

void keep_bodies_as_stored(Project& after, std::span<const std::size_t> written_places) {
  for (const std::size_t place : written_places) {
    Card& card = after.cards[place];
    if (card.body.empty()) continue;
    const std::string_view stored = stored_card_body(card.body);
    if (stored.size() != card.body.size()) card.set_body(std::string(stored));
  }
}

void keep_bodies_as_stored(Project& after, const RecordChanges& cards) {
  // Every card of a written id, as each of them is written.
  const std::unordered_set<std::string_view> written = cards.written();
  if (written.empty()) return;
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < after.cards.size(); ++i) {
    if (written.count(std::string_view(after.cards[i].id)) != 0) places.push_back(i);
  }
  keep_bodies_as_stored(after, places);
}

ProjectChange describe_change(const Project& before, const Project& after) {
  std::vector<std::size_t> places;
  return describe_change(before, after, places);
}

ProjectChange describe_change(const Project& before, const Project& after, std::vector<std::size_t>& written_places) {
  ProjectChange change;
  bool order = false;
  written_places.clear();
  change.cards = record_changes(before.cards, after.cards, order, &written_places);
  change.boards = record_changes(before.boards, after.boards, order);
  change.filters = record_changes(before.filters, after.filters, order);
  change.settings = order || !same_settings(before, after);
  change.card_places = written_places;
  return change;
}

}  // namespace norvi::model
