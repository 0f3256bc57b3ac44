#pragma once

// Word counts of cards, boards and the whole project under the project's word-count settings.
// A word is a maximal run of characters without the Unicode White_Space property, counted on
// the stored text (Markdown for bodies).

#include <cstdint>
#include <span>
#include <string_view>

#include "core/model/board.hpp"
#include "core/model/card.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/side_word_count.hpp"

namespace norvi::aids {

// The number of words of a text (the model's own rule, which also fills a card's cached count).
using model::count_words;

// Title (when counted), body (when counted; the cached count when the body is not in memory)
// and the string and list values of the listed field keys, a key listed twice counting twice.
std::int64_t count_card_words(const model::Card& card, const records::WordCountSettings& settings);

// As count_card_words, the body's words taken from the cached count also when the body is held
// (for a card whose summary was made from the body it holds).
std::int64_t count_card_words_from_summary(const model::Card& card, const records::WordCountSettings& settings);

// The words of the distinct cards that the board places, each counted once.
std::int64_t count_board_words(const model::Board& board, std::span<const model::Card> cards,
                               const records::WordCountSettings& settings);

// The sum of count_card_words over the cards; over every card of a project, its total. Given
// `from_summary_but`, every other card counts its body by its summary (as
// count_card_words_from_summary), as after an edit of that one card in a project whose bodies are
// all held.
std::int64_t sum_card_words(std::span<const model::Card> cards, const records::WordCountSettings& settings,
                            const model::Card* from_summary_but = nullptr);

}  // namespace norvi::aids
