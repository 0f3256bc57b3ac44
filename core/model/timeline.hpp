#pragma once

// The timeline of a timeline board: labels that start periods, and card items.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvi::model {

enum class TimelineOrientation { Vertical, Horizontal };

struct TimelineFieldFilter {
  std::string field_key;
  std::vector<std::string> selected_values;
  bool operator==(const TimelineFieldFilter&) const = default;
};

struct TimelineIssue {
  std::string message;
  std::vector<std::string> card_ids;
  bool operator==(const TimelineIssue&) const = default;
};

struct TimelineLabel {
  std::string id;
  std::string text;  // the period's title, stored trimmed
  bool operator==(const TimelineLabel&) const = default;
};

struct TimelineCardItem {
  std::string card_id;
  bool operator==(const TimelineCardItem&) const = default;
};

using TimelineItem = std::variant<TimelineLabel, TimelineCardItem>;

// The id by which an item is looked up: a label's id, a card item's card id.
std::string_view timeline_item_id(const TimelineItem& item);

struct TimelineState {
  TimelineOrientation orientation = TimelineOrientation::Vertical;
  double zoom = 1.0;
  std::optional<TimelineFieldFilter> field_filter;
  std::vector<TimelineItem> items;
  std::vector<TimelineIssue> issues_report;
  bool operator==(const TimelineState&) const = default;
};

// Removes every card item of the card, keeping the order of the rest.
void remove_timeline_card_items(std::vector<TimelineItem>& items, std::string_view card_id);

// A proposed timeline, as the timeline job drafts it.
struct TimelineDraftLabel {
  std::string text;
};

struct TimelineDraftCard {
  std::string source_card_id;
  std::optional<std::string> story_date;
  std::optional<std::string> summary;
};

using TimelineDraftItem = std::variant<TimelineDraftLabel, TimelineDraftCard>;

struct TimelineDraft {
  std::vector<TimelineDraftItem> items;
  std::vector<TimelineIssue> issues;
};

}  // namespace norvi::model
