#pragma once

// Copies of a project whose cards are made on a few threads at once when there are many: a
// card's copy touches the counts of the texts it shares, each far from the others in memory,
// which is most of what copying a long project costs.

#include <cstddef>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/read_ahead.hpp"
#include "core/model/project.hpp"

namespace norvi::model {

// The cards one thread takes at least where several share a pass over a project's cards.
inline constexpr std::size_t kCardsPerRun = 2048;

// A copy of `project` holding `cards` instead of its own: its cards are set aside while the rest
// of it is copied and are back in `project` when it returns.
inline Project copy_holding(Project& project, std::vector<Card> cards) {
  struct PutBack {
    Project& project;
    std::vector<Card> cards;
    ~PutBack() { project.cards = std::move(cards); }
  } aside{project, std::move(project.cards)};
  project.cards.clear();
  Project copy = project;
  copy.cards = std::move(cards);
  return copy;
}

// The cards `card_at(i, project.cards[i])` for each place i, made for several places at once (so
// it must not change what it shares between calls).
template <class CardAt>
std::vector<Card> cards_made(const Project& project, const CardAt& card_at) {
  std::vector<Card> cards(project.cards.size());
  base::for_each_run_at_once(cards.size(), kCardsPerRun, [&](std::size_t begin, std::size_t end) {
    base::for_each_reading_ahead(
        begin, end, [&](std::size_t i) { project.cards[i].read_ahead(); },
        [&](std::size_t i) { cards[i] = card_at(i, project.cards[i]); });
  });
  return cards;
}

// A copy of `project` whose card at each place i is `card_at(i, project.cards[i])`, called for
// several places at once (as `cards_made`).
template <class CardAt>
Project copy_with_cards(Project& project, const CardAt& card_at) {
  return copy_holding(project, cards_made(project, card_at));
}

// A copy of `project`, equal to it.
inline Project copied(Project& project) {
  return copy_with_cards(project, [](std::size_t, const Card& card) { return card; });
}

// A copy of `project`, equal to it, and beside it each of its cards without its body
// (`Card::without_body`), both made in one pass over the cards: the second copy of a card
// touches the very counts the first has just touched, which costs far less than another pass.
struct CopyAndSummaries {
  Project copy;
  std::vector<Card> summaries;
};
inline CopyAndSummaries copied_with_summaries(Project& project) {
  CopyAndSummaries made;
  made.summaries.resize(project.cards.size());
  std::vector<Card> cards = cards_made(project, [&](std::size_t i, const Card& card) {
    made.summaries[i] = card.without_body();
    return card;
  });
  made.copy = copy_holding(project, std::move(cards));
  return made;
}

}  // namespace norvi::model
