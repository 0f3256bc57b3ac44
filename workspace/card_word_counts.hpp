#pragma once

// The writing activity of card edits: what a card's words count under the word-count
// settings, and how a change of the project total becomes part of a writing session and day.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/project.hpp"
#include "core/records/side_word_count.hpp"

namespace norvi::workspace::detail {

// The words a card contributes: its title's when counted, its body's (the cached count when
// the body is not in memory) when counted, and each counted field's text or list items.
std::int64_t count_card_words(const model::Card& card, const records::WordCountSettings& settings);
std::int64_t sum_card_words(const model::Project& project, const records::WordCountSettings& settings);
// The total after an edit of the card `edited` alone, on a project whose other cards hold the
// summaries of the bodies they hold (as hydration leaves them): their body words come from the
// summaries, so only the edited card is counted.
std::int64_t sum_card_words_after_edit(const model::Project& project, const records::WordCountSettings& settings,
                                       const model::Card& edited);

// The id of the first board, in the project's order, that holds the card.
std::optional<std::string> first_board_holding(const model::Project& project, std::string_view card_id);

// Adds a change of `delta` words (project total `total`) at `now` to the state: it continues
// the session that ended at the last write when that was at most an hour ago, else opens one.
records::WordCountState record_writing_activity(records::WordCountState state, std::int64_t delta,
                                                std::int64_t total, const std::string& now,
                                                const std::optional<std::string>& board);

}  // namespace norvi::workspace::detail
