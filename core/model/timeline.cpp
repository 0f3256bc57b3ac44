/*
 * Edits the flat item list of a timeline board, where a label opens a period that runs up to the
 * next label. Operations check their input, find positions by item id and report a refusal as an
 * error with the board unchanged. A board may have no timeline state; adding a label or placing a
 * card then starts from a default one, while renaming and moving answer that the label is not
 * found.
 */
#include "core/model/board.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/timeline.hpp"

#include <algorithm>

namespace norvi::model {
namespace {

constexpr std::string_view kNotTimeline = "board is not a timeline";
constexpr std::string_view kItemNotFound = "timeline item not found";
constexpr std::string_view kLabelNotFound = "timeline label not found";

using Items = std::vector<TimelineItem>;

// The position before which to insert: the first item with the id, or the end without one.
std::optional<std::size_t> insertion_point(const Items& items,
                                           const std::optional<std::string>& before_item_id) {
  // Without an id the answer is the end, a valid place to insert. An id that matches nothing gives
  // nullopt instead, so callers can tell "append" from "no such item".
  if (!before_item_id) return items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (timeline_item_id(items[i]) == *before_item_id) return i;
  }
  return std::nullopt;
}

// Card items are skipped even when their card id equals label_id, because the two kinds of id may
// coincide.
std::optional<std::size_t> find_label(const Items& items, std::string_view label_id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* label = std::get_if<TimelineLabel>(&items[i]);
    if (label != nullptr && label->id == label_id) return i;
  }
  return std::nullopt;
}

// Looks at labels and cards alike, because insertion_point searches both and stops at the first
// match.
bool any_item_has_id(const Items& items, std::string_view id) {
  return std::any_of(items.begin(), items.end(),
                     [&](const TimelineItem& item) { return timeline_item_id(item) == id; });
}

void insert_at(Items& items, std::size_t at, TimelineItem item) {
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

}  // namespace

// The view points into the item, so it must not be used after the item is changed, moved or
// erased.
std::string_view timeline_item_id(const TimelineItem& item) {
  if (const auto* label = std::get_if<TimelineLabel>(&item)) return label->id;
  return std::get<TimelineCardItem>(item).card_id;
}

void remove_timeline_card_items(std::vector<TimelineItem>& items, std::string_view card_id) {
  std::erase_if(items, [&](const TimelineItem& item) {
    const auto* card = std::get_if<TimelineCardItem>(&item);
    return card != nullptr && card->card_id == card_id;
  });
}

// Each operation edits a copy of the items (of the default state when the board has none) and
// stores it only on success.

Result<std::string> Board::add_timeline_label(std::string_view text,
                                              const std::optional<std::string>& before_item_id) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return make_error("timeline label text is required");
  if (Status bounded = check_typed_name_length(trimmed, "timeline label text"); !bounded) return bounded.error();
  if (!is_timeline()) return make_error(std::string(kNotTimeline));
  // Works on a copy, so an unknown target returns without giving the board a state it did not
  // have.
  TimelineState state = timeline.value_or(TimelineState{});
  std::optional<std::size_t> at = insertion_point(state.items, before_item_id);
  if (!at) return make_error(std::string(kItemNotFound));
  // Draws again until the id is unused by any item, which must happen before the insertion.
  std::string label_id = new_record_id();
  while (any_item_has_id(state.items, label_id)) label_id = new_record_id();
  insert_at(state.items, *at, TimelineLabel{label_id, std::string(trimmed)});
  timeline = std::move(state);
  return label_id;
}

Status Board::rename_timeline_label(std::string_view label_id, std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return make_error("timeline label text is required");
  if (Status bounded = check_typed_name_length(trimmed, "timeline label text"); !bounded) return bounded.error();
  if (!is_timeline()) return make_error(std::string(kNotTimeline));
  std::optional<std::size_t> at =
      timeline ? find_label(timeline->items, label_id) : std::nullopt;
  if (!at) return make_error(std::string(kLabelNotFound));
  // Edits in place, since nothing can fail after the label is found. find_label returns only
  // positions of labels, so std::get cannot throw here.
  std::get<TimelineLabel>(timeline->items[*at]).text = std::string(trimmed);
  return {};
}

Status Board::move_timeline_period(std::string_view label_id,
                                   const std::optional<std::string>& before_item_id) {
  if (!is_timeline()) return make_error(std::string(kNotTimeline));
  std::optional<std::size_t> start =
      timeline ? find_label(timeline->items, label_id) : std::nullopt;
  if (!start) return make_error(std::string(kLabelNotFound));
  // Moving L before c in L a b M c: the period is positions 0 to 2, rest becomes M c, the target
  // is at 1, and the result is M L a b c.
  Items rest = timeline->items;
  auto first = rest.begin() + static_cast<std::ptrdiff_t>(*start);
  // The search starts after the label itself, which would otherwise end its own period at once.
  // Without a later label the period runs to the end of the list.
  auto last = std::find_if(first + 1, rest.end(), [](const TimelineItem& item) {
    return std::holds_alternative<TimelineLabel>(item);
  });
  Items period(std::make_move_iterator(first), std::make_move_iterator(last));
  // The period was moved out just above, so this drops only emptied items. It also invalidates
  // first and last, which must not be used below.
  rest.erase(first, last);
  // Searched after the erase, so the position fits the shortened list and a target inside the
  // moved period is refused.
  std::optional<std::size_t> at = insertion_point(rest, before_item_id);
  if (!at) return make_error(std::string(kItemNotFound));
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(*at),
              std::make_move_iterator(period.begin()), std::make_move_iterator(period.end()));
  timeline->items = std::move(rest);
  return {};
}

Status Board::place_card_on_timeline(std::string_view card_id,
                                     const std::optional<std::string>& before_item_id) {
  if (!is_timeline()) return make_error(std::string(kNotTimeline));
  TimelineState state = timeline.value_or(TimelineState{});
  std::string card(card_id);
  // Removing first keeps the card to one item and makes the position found next fit the list
  // without it. If the target is then missing, the copy is dropped and the card keeps its old
  // place.
  remove_timeline_card_items(state.items, card);
  std::optional<std::size_t> at = insertion_point(state.items, before_item_id);
  if (!at) return make_error(std::string(kItemNotFound));
  insert_at(state.items, *at, TimelineCardItem{std::move(card)});
  timeline = std::move(state);
  return {};
}

// Keeps the id given by the caller instead of drawing one, and appends at the end. The id must be
// new among labels only; a card item may carry the same one. Blank text and a taken id share one
// message.
Status Board::add_timeline_label_from_draft(std::string label_id, std::string_view text) {
  if (!is_timeline()) return make_error(std::string(kNotTimeline));
  TimelineState state = timeline.value_or(TimelineState{});
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || find_label(state.items, label_id)) {
    return make_error("invalid timeline label");
  }
  state.items.push_back(TimelineLabel{std::move(label_id), std::string(trimmed)});
  timeline = std::move(state);
  return {};
}

}  // namespace norvi::model
