#pragma once

// Pieces shared by the source files of the workspace library; not for callers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "workspace/workspace.hpp"

namespace norvi::workspace::detail {

using Guard = PoisoningMutex::Guard;

// Runs an operation's body; a poisoned lock met inside ends the operation with the lock's
// message as a Message error.
template <class Body>
auto guarded(Body&& body) -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (const PoisonedLock& poisoned) {
    return WorkspaceError::message(poisoned.what());
  }
}

// A change of one card whose counted words feed the folder's writing activity: `edit` checks
// and changes the project and answers the edited card; it changes no other card's body.
using CardEdit = std::function<WorkspaceResult<model::Card*>(model::Project& project,
                                                            const records::WordCountSettings& settings,
                                                            std::int64_t& words_before)>;
WorkspaceResult<WorkspaceState> run_counted_card_edit(Workspace& workspace, std::string_view window,
                                                      std::string_view history_label, const CardEdit& edit);

// Removes, for good, the files of the cards, boards and saved filters that `before` has and
// `after` has not, in that order. `strict` stops at the first failure and answers it; otherwise
// every removal is tried and the first failure is answered at the end.
WorkspaceStatus reconcile_files_after_history_move(const store::ProjectStore& store,
                                                   const std::filesystem::path& root, const model::Project& before,
                                                   const model::Project& after, bool strict = true);

}  // namespace norvi::workspace::detail
