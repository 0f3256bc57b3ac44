/*
 * Turns a timeline draft into a new timeline board made from the cards of one Story kanban board.
 * story_source_board lists the card ids the draft may name; apply_timeline_draft checks the draft
 * against that list, then writes the dates, builds the board and adds it to the project. Dates go
 * under the field that story_date_field finds or creates. A card outside the list fails the whole
 * draft, while a repeated one only raises an issue.
 */
#include "core/model/project.hpp"
#include "core/model/text_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace norvi::model {

Result<std::vector<std::string>> Project::story_source_board(std::string_view board_id) const {
  const Board* board = board_by_id(board_id);
  if (board == nullptr) return make_error("Source Story board was not found.");
  if (board->kind != BoardKind::Kanban || board->role != BoardRole::Story) {
    return make_error("Source board must be a Story-role kanban board.");
  }
  std::vector<std::string> ids;
  std::unordered_set<std::string_view> seen;
  const CardsById by_id(cards);
  for (const Column& column : board->columns) {
    for (const Placement& placement : column.placements) {
      // A placement whose card the project does not hold is passed over, so each returned id can
      // be looked up in the project. Ids come in column order, a repeated one at its first place.
      if (by_id.find(placement.card) != nullptr && seen.insert(placement.card).second) {
        ids.push_back(placement.card);
      }
    }
  }
  return ids;
}

std::string Project::story_date_field() {
  // Found by label, not by key: once a field is renamed away from this label, the next call makes
  // a new one.
  auto found = std::find_if(fields.begin(), fields.end(), [](const FieldSchema& field) {
    return field.label == kStoryDateLabel;
  });
  if (found != fields.end()) return found->key;
  FieldSchema field{unique_field_key(kStoryDateLabel, fields), std::string(kStoryDateLabel),
                    FieldKind::text()};
  fields.push_back(field);
  return field.key;
}

bool Project::ensure_card_story_date(std::string_view card_id) {
  std::string key = story_date_field();
  Card* card = card_by_id(card_id);
  if (card == nullptr) return false;
  // try_emplace keeps a date the card already has; only a card without one gets the empty text.
  card->fields.try_emplace(std::move(key), std::string());
  return true;
}

Result<AppliedTimeline> Project::apply_timeline_draft(std::string_view source_board_id,
                                                      const TimelineDraft& draft) {
  // Checks first; the project changes only once all of them have passed.
  Result<std::vector<std::string>> sources = story_source_board(source_board_id);
  if (!sources) return sources.error();
  // Holds views into the strings of sources, which must stay unchanged while this set is in use.
  const std::unordered_set<std::string_view> on_source(sources->begin(), sources->end());

  std::vector<TimelineIssue> repeat_issues;
  std::unordered_set<std::string_view> met;
  for (const TimelineDraftItem& item : draft.items) {
    if (const auto* card = std::get_if<TimelineDraftCard>(&item)) {
      if (!on_source.contains(card->source_card_id)) {
        return make_error(fmt::format("Timeline draft card {} is not on the source Story board.",
                                      card->source_card_id));
      }
      if (!met.insert(card->source_card_id).second) {
        repeat_issues.push_back(TimelineIssue{
            "This Story card was proposed more than once; it is placed once at the first "
            "supported position.",
            {card->source_card_id}});
      }
    } else if (trim_white_space(std::get<TimelineDraftLabel>(item).text).empty()) {
      return make_error("Timeline labels must not be blank.");
    }
  }

  std::vector<TimelineIssue> draft_issues;
  for (const TimelineIssue& issue : draft.issues) {
    std::string_view message = trim_white_space(issue.message);
    // Dropped before its card ids are checked, so a blank issue that names an unknown card does
    // not fail the draft.
    if (message.empty()) continue;
    TimelineIssue kept{std::string(message), {}};
    std::unordered_set<std::string_view> listed;
    for (const std::string& card_id : issue.card_ids) {
      if (!on_source.contains(card_id)) {
        return make_error(
            fmt::format("Timeline issue card {} is not on the source Story board.", card_id));
      }
      if (listed.insert(card_id).second) kept.card_ids.push_back(card_id);
    }
    draft_issues.push_back(std::move(kept));
  }

  std::optional<std::string> date_key;
  for (const TimelineDraftItem& item : draft.items) {
    const auto* card = std::get_if<TimelineDraftCard>(&item);
    if (card == nullptr || !card->story_date) continue;
    std::string_view date = trim_white_space(*card->story_date);
    if (date.empty()) continue;
    // Waits for the first date that is not blank, so a draft without dates adds no field to the
    // project.
    if (!date_key) date_key = story_date_field();
    // Overwrites, so a repeated card ends with its last non-blank date, though it is placed at its
    // first position. The pointer is not null, because ids on the source board were matched to
    // project cards in story_source_board.
    card_by_id(card->source_card_id)->fields.insert_or_assign(*date_key, std::string(date));
  }

  Board board = Board::new_timeline(unique_timeline_name());
  std::unordered_set<std::string_view> placed;
  std::size_t label_count = 0;
  for (const TimelineDraftItem& item : draft.items) {
    if (const auto* card = std::get_if<TimelineDraftCard>(&item)) {
      if (!placed.insert(card->source_card_id).second) continue;
      (void)board.place_card_on_timeline(card->source_card_id, std::nullopt);
    } else {
      // Counts labels only: for card, label, card, label the ids end in 1 and 2.
      ++label_count;
      (void)board.add_timeline_label_from_draft(fmt::format("generated-label-{}", label_count),
                                                std::get<TimelineDraftLabel>(item).text);
    }
  }

  // Copies the board's id before the board is moved from below.
  AppliedTimeline applied{board.id, std::move(repeat_issues)};
  applied.issues.insert(applied.issues.end(), std::make_move_iterator(draft_issues.begin()),
                        std::make_move_iterator(draft_issues.end()));
  push_board(std::move(board));
  return applied;
}

}  // namespace norvi::model
