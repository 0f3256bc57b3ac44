/*
 * Counts go straight to the functions in aids, which work on a card or a list of cards, so a
 * project is reduced to its cards here. Only the board lookup is done in place.
 */
#include "workspace/card_word_counts.hpp"

#include "aids/words/word_counts.hpp"
#include "aids/words/writing_history.hpp"

namespace norvi::workspace::detail {

std::int64_t count_card_words(const model::Card& card, const records::WordCountSettings& settings) {
  return aids::count_card_words(card, settings);
}

std::int64_t sum_card_words(const model::Project& project, const records::WordCountSettings& settings) {
  return aids::sum_card_words(project.cards, settings);
}

std::int64_t sum_card_words_after_edit(const model::Project& project, const records::WordCountSettings& settings,
                                       const model::Card& edited) {
  // The address marks this card as the one to count afresh; the plain total above passes none.
  return aids::sum_card_words(project.cards, settings, &edited);
}

std::optional<std::string> first_board_holding(const model::Project& project, std::string_view card_id) {
  for (const model::Board& board : project.boards) {
    if (board.contains_card(card_id)) return board.id;
  }
  // Reached for a card on no board and for a project without boards, so callers must handle the
  // empty result.
  return std::nullopt;
}

records::WordCountState record_writing_activity(records::WordCountState state, std::int64_t delta,
                                                std::int64_t total, const std::string& now,
                                                const std::optional<std::string>& board) {
  return aids::record_writing_activity(std::move(state), delta, total, now, board);
}

}  // namespace norvi::workspace::detail
