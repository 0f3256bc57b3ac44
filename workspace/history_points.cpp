// Bringing one card back as it was at a point of the project's history, and writes into the
// history made from outside the workspace.

#include <string>
#include <utility>

#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> Workspace::restore_card_from_history(std::string_view window,
                                                                     const model::Card& recorded) {
  return run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    for (model::Card& card : project.cards) {
      if (card.id != recorded.id) continue;
      // The card's face and image stay as they are now, and so do its places on the boards.
      // The body goes in through set_body, so that its excerpt and word count are the restored
      // text's: the state recorded is then the one the card's file gives when read again.
      card.title = recorded.title;
      card.set_body(recorded.body);
      card.fields = recorded.fields;
      card.formatting = recorded.formatting;
      return {};
    }
    // A card deleted since comes back whole, on no board.
    project.cards.push_back(model::Card(recorded).set_body(recorded.body));
    return {};
  }, ChangeOptions::recorded("Restore card"));
}

WorkspaceStatus Workspace::with_history_write_lock(const std::function<void()>& body) {
  return detail::guarded([&]() -> WorkspaceStatus {
    detail::Guard history_write = history_write_lock_.lock();
    body();
    return {};
  });
}

}  // namespace norvi::workspace
