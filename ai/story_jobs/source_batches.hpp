#pragma once

// The Story cards a job reads: the placements of its source board in reading order with the
// cards' full bodies, and their cut into the batches one model request carries.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/project.hpp"

namespace norvi::ai {

// One placement of a card on the source board.
struct StorySourceCard {
  std::string id;
  std::string title;
  std::string board_name;
  std::string column_name;
  std::string body;  // the card's full Markdown body
  std::size_t reading_index = 0;
  bool operator==(const StorySourceCard&) const = default;
};

// One entry of a batch: a card, or one piece of a long card.
struct SourceSegment {
  StorySourceCard card;  // `body` is the piece's text when the card was cut
  std::size_t segment_index = 0;
  std::size_t segment_count = 1;
};

using SourceBatch = std::vector<SourceSegment>;

inline constexpr std::string_view kSourceBoardNotFound = "Source board was not found.";

// The full bodies of cards by id (the workspace's card-body loading); a failure ends the gathering.
using CardBodies = std::function<Result<std::vector<std::string>>(const std::vector<std::string>& ids)>;

// Every placement of the board's columns in order whose card exists, with the card's full body.
// Any board kind and role is accepted.
Result<std::vector<StorySourceCard>> find_source_board(const model::Project& project, std::string_view board_id,
                                                       const CardBodies& bodies);
// For each id in order, a copy of the first card with that id; unknown ids are skipped.
std::vector<StorySourceCard> collect_story_cards(const std::vector<std::string>& ids,
                                                 const std::vector<StorySourceCard>& cards);
// The ids of the cards in order, repeats kept.
std::vector<std::string> collect_outline_source_ids(const std::vector<StorySourceCard>& cards);

// Short cards (under 500 words) grouped up to 2,000 words and 20 cards; a long card alone; a
// card over 4,000 words cut at paragraph breaks into pieces of at most 4,000 words.
std::vector<SourceBatch> batch_source_cards(const std::vector<StorySourceCard>& cards);
// The batch as a prompt shows it; `index` counts from 0.
std::string format_source_batch(const SourceBatch& batch, std::size_t index, std::size_t batch_count,
                                std::size_t source_card_count);
std::vector<std::string> format_story_segments(const std::vector<SourceBatch>& batches,
                                               const std::vector<StorySourceCard>& cards);

}  // namespace norvi::ai
