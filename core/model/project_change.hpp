#pragma once

// What one change of a project changed, described once by whoever made the change and handed
// to each component that writes it down (the project files, the history), so that none of them
// compares the two projects again to find it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/model/project.hpp"

namespace norvi::model {

// The changes among the records of one kind (cards, boards or saved filters), by id.
struct RecordChanges {
  std::vector<std::string> changed;  // ids both lists hold whose records differ, in the later list's order
  std::vector<std::string> added;    // ids only the later list holds, in its order
  std::vector<std::string> removed;  // ids only the earlier list holds, in its order

  bool empty() const { return changed.empty() && added.empty() && removed.empty(); }
  // The ids whose record in the later list must be written: the changed and the added ones.
  std::unordered_set<std::string_view> written() const;

  friend bool operator==(const RecordChanges&, const RecordChanges&) = default;
};

struct ProjectChange {
  RecordChanges cards;
  RecordChanges boards;
  RecordChanges filters;
  // Whether anything beyond the records changed: the project's own settings (its name, board
  // order, default board, cover and the like), its field catalogue, or which ids a list holds
  // in which places.
  bool settings = false;
  // When known (`describe_change` gives them), the places in the later project of the cards
  // `cards` names changed or added, ascending: where the later list holds them, so that a
  // reader of the description need not look every card's id up. Not part of what changed, so
  // two descriptions compare without them.
  std::optional<std::vector<std::size_t>> card_places;

  bool empty() const { return !settings && cards.empty() && boards.empty() && filters.empty(); }

  friend bool operator==(const ProjectChange& a, const ProjectChange& b) {
    return a.cards == b.cards && a.boards == b.boards && a.filters == b.filters && a.settings == b.settings;
  }
};

// Gives each card of `after` that `cards` names as written (changed or added) its body as the
// card's file keeps it (`stored_card_body`), its summary made again where that trims the body:
// after a save, the project then holds what a load of the folder reads.
void keep_bodies_as_stored(Project& after, const RecordChanges& cards);
// The same for the cards at these places of `after` (as `describe_change` names them).
void keep_bodies_as_stored(Project& after, std::span<const std::size_t> written_places);

// The change that turns `before` into `after`, found by comparing them. Of several records of
// one kind with the same id, each counts where it stands; an id held twice is never listed as
// added or removed while either list holds it.
ProjectChange describe_change(const Project& before, const Project& after);
// The same, with the places in `after` of the cards it names changed or added, in order of place.
ProjectChange describe_change(const Project& before, const Project& after, std::vector<std::size_t>& written_places);

}  // namespace norvi::model
