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

// A copy of the placements, on a few threads when they are many: each copy touches the count of
// a card's id, far from the others in memory, as a card's copy does.
inline std::vector<Placement> placements_copied(const std::vector<Placement>& placements) {
  std::vector<Placement> copy(placements.size());
  base::for_each_reading_ahead_at_once(
      copy.size(), kCardsPerRun, [&](std::size_t i) { base::read_soon(placements[i].card.holder()); },
      [&](std::size_t i) { copy[i] = placements[i]; });
  return copy;
}

// A copy of `project` holding `cards` instead of its own: its cards are set aside while the rest
// of it is copied and are back in `project` when it returns. The placements of a long column are
// set aside too and copied as `placements_copied` copies them.
inline Project copy_holding(Project& project, std::vector<Card> cards) {
  struct LongColumn {
    std::size_t board;
    std::size_t column;
    std::vector<Placement> placements;
  };
  struct PutBack {
    Project& project;
    std::vector<Card> cards;
    std::vector<LongColumn> columns;
    ~PutBack() {
      project.cards = std::move(cards);
      for (LongColumn& set_aside : columns) {
        project.boards[set_aside.board].columns[set_aside.column].placements = std::move(set_aside.placements);
      }
    }
  } aside{project, std::move(project.cards), {}};
  project.cards.clear();
  for (std::size_t b = 0; b < project.boards.size(); ++b) {
    std::vector<Column>& columns = project.boards[b].columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].placements.size() < 2 * kCardsPerRun) continue;
      aside.columns.push_back(LongColumn{b, c, std::move(columns[c].placements)});
      columns[c].placements.clear();
    }
  }
  Project copy = project;
  copy.cards = std::move(cards);
  for (const LongColumn& set_aside : aside.columns) {
    copy.boards[set_aside.board].columns[set_aside.column].placements = placements_copied(set_aside.placements);
  }
  return copy;
}

// Sets each `cards[i]` (one for each of the project's cards) to `card_at(i, project.cards[i])`,
// for several places at once (so it must not change what it shares between calls).
template <class CardAt>
void fill_cards(const Project& project, std::vector<Card>& cards, const CardAt& card_at) {
  base::for_each_reading_ahead_at_once(
      cards.size(), kCardsPerRun, [&](std::size_t i) { project.cards[i].read_ahead(); },
      [&](std::size_t i) { cards[i] = card_at(i, project.cards[i]); });
}

// Copies of the cards `card_of(i)` for each i below `count` (each a `const Card&` that stays
// put meanwhile), made as `fill_cards` makes them: for cards held elsewhere, a state's cards
// gathered from a cache.
template <class CardOf>
std::vector<Card> cards_copied(std::size_t count, const CardOf& card_of) {
  std::vector<Card> cards(count);
  base::for_each_reading_ahead_at_once(
      count, kCardsPerRun, [&](std::size_t i) { card_of(i).read_ahead(); },
      [&](std::size_t i) { cards[i] = card_of(i); });
  return cards;
}

// The cards `card_at(i, project.cards[i])` for each place i, made as `fill_cards` makes them.
template <class CardAt>
std::vector<Card> cards_made(const Project& project, const CardAt& card_at) {
  std::vector<Card> cards(project.cards.size());
  fill_cards(project, cards, card_at);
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
  // Making a long list of empty cards is a write of all its memory on one thread: the two lists
  // are made side by side.
  std::vector<Card> cards;
  const std::size_t count = project.cards.size();
  if (count < kCardsPerRun) {
    cards.resize(count);
    made.summaries.resize(count);
  } else {
    base::both_at_once([&] { cards.resize(count); }, [&] { made.summaries.resize(count); });
  }
  fill_cards(project, cards, [&](std::size_t i, const Card& card) {
    made.summaries[i] = card.without_body();
    return card;
  });
  made.copy = copy_holding(project, std::move(cards));
  return made;
}

}  // namespace norvi::model
