#pragma once

// Copies of a project whose cards are made on a few threads at once when there are many: a
// card's copy touches the counts of the texts it shares, each far from the others in memory,
// which is most of what copying a long project costs.

#include <cstddef>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/model/project.hpp"

namespace norvi::model {

// The cards one thread takes at least where several share a pass over a project's cards.
inline constexpr std::size_t kCardsPerRun = 2048;

// A copy of `project` whose card at each place i is `card_at(i, project.cards[i])`, called for
// several places at once (so it must not change what it shares between calls). The cards are
// set aside while the rest of the project is copied and are back in `project` when it returns.
template <class CardAt>
Project copy_with_cards(Project& project, const CardAt& card_at) {
  struct PutBack {
    Project& project;
    std::vector<Card> cards;
    ~PutBack() { project.cards = std::move(cards); }
  } aside{project, std::move(project.cards)};
  project.cards.clear();
  Project copy = project;
  copy.cards.resize(aside.cards.size());
  base::for_each_run_at_once(aside.cards.size(), kCardsPerRun, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) copy.cards[i] = card_at(i, aside.cards[i]);
  });
  return copy;
}

// A copy of `project`, equal to it.
inline Project copied(Project& project) {
  return copy_with_cards(project, [](std::size_t, const Card& card) { return card; });
}

}  // namespace norvi::model
