// Undo, redo and history groups.

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "workspace/workspace.hpp"

#include "core/base/dispose_later.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

namespace detail {

namespace {

// Removes the file of every entity of `before` whose id `after` lacks, through `remove`.
template <class Entity, class Remove>
bool remove_missing(const std::vector<Entity>& before, const std::vector<Entity>& after, bool strict,
                    WorkspaceStatus& first, Remove&& remove) {
  // The same ids in the same places, as after most steps: none is missing.
  const auto same_id = [](const Entity& a, const Entity& b) { return a.id == b.id; };
  if (std::equal(before.begin(), before.end(), after.begin(), after.end(), same_id)) return true;
  std::unordered_set<std::string_view> kept;
  for (const Entity& entity : after) kept.insert(entity.id);
  for (const Entity& entity : before) {
    if (kept.count(entity.id) != 0) continue;
    store::StoreStatus removed = remove(entity);
    if (removed) continue;
    if (first) first = removed.error();
    if (strict) return false;
  }
  return true;
}

}  // namespace

WorkspaceStatus reconcile_files_after_history_move(const store::ProjectStore& store, const fs::path& root,
                                                   const model::Project& before, const model::Project& after,
                                                   bool strict) {
  WorkspaceStatus first;
  const bool cards = remove_missing(before.cards, after.cards, strict, first, [&](const model::Card& card) {
    return store.delete_card_files(root, card.id);
  });
  if (!cards) return first;
  const bool boards = remove_missing(before.boards, after.boards, strict, first, [&](const model::Board& board) {
    return store.delete_board_file(root, board.id);
  });
  if (!boards) return first;
  (void)remove_missing(before.filters, after.filters, strict, first, [&](const model::SavedFilter& filter) {
    return store.delete_filter_file(root, filter.id);
  });
  return first;
}

}  // namespace detail

WorkspaceResult<WorkspaceState> Workspace::undo_project(std::string_view window) {
  return move_through_history(window, /*forward=*/false);
}

WorkspaceResult<WorkspaceState> Workspace::redo_project(std::string_view window) {
  return move_through_history(window, /*forward=*/true);
}

WorkspaceResult<WorkspaceState> Workspace::move_through_history(std::string_view window, bool forward) {
  if (WorkspaceStatus standing = check_window_folder(window); !standing) return standing.error();
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    Guard history_write = history_write_lock_.lock();
    // A step writes the files of what it changes over the folder: after a change from outside
    // that change is taken in instead, and the author sees it before stepping again.
    if (std::optional<OutsideChange> outside = outside_change_of(window)) {
      WorkspaceResult<bool> taken = take_in_outside_changes(outside->root, outside->project_id);
      if (!taken) return taken.error();
      if (*taken) return WorkspaceError::message(moved_from_outside_text(forward));
    }
    Guard lock = workspace_lock_.lock();
    ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    const fs::path root = session->root;
    // The session's project is the state the step leaves; the session is handed the restored
    // one when the step lands.
    TakenSessionProject taken(*session);
    model::Project& current = taken.project();
    if (store::StoreStatus hydrated = store_->hydrate_card_bodies(root, current); !hydrated) return hydrated.error();

    history::HistoryResult<std::optional<model::Project>> moved =
        forward ? recorder_->redo(root, current) : recorder_->undo(root, current);
    if (!moved) return moved.error();
    if (!moved->has_value()) {
      taken.give_back();
      return open_state(*session);
    }
    model::Project restored = std::move(**moved);
    index_states_.note_written(root);

    // Only the files of what the step changed are written: the folder holds the current project
    // (the session's, its bodies read from the folder). A failed write leaves the folder as the
    // session shows it: the files of the changed entities written back as they were.
    auto put_back = [&] {
      WorkspaceStatus rewritten;
      if (store::StoreStatus written = store_->save_changes(root, restored, current); !written) {
        rewritten = written.error();
      }
      WorkspaceStatus removed =
          detail::reconcile_files_after_history_move(*store_, root, restored, current, /*strict=*/false);
      if (!rewritten || !removed) {
        log_line("could not put back the files of " + root.string() + ": " +
                 (!rewritten ? rewritten.message() : removed.message()));
      } else {
        mark_sessions_for_root(root);
      }
    };
    if (store::StoreStatus written = store_->save_changes(root, current, restored); !written) {
      put_back();
      return written.error();
    }
    if (WorkspaceStatus removed = detail::reconcile_files_after_history_move(*store_, root, current, restored);
        !removed) {
      put_back();
      return removed.error();
    }

    // The cards the step left alone keep the summaries hydration gave them.
    model::Project shown = std::move(restored);
    records::summarize_cards(shown, current);
    model::Project left = taken.keep();
    update_sessions_for_root(root, std::move(shown));
    base::dispose_later(std::move(left));
    return open_state(*session);
  });
}

WorkspaceStatus Workspace::begin_project_history_group(std::string_view window, std::string_view label) {
  return guarded([&]() -> WorkspaceStatus {
    Guard history_write = history_write_lock_.lock();
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    model::Project copy = *session->project;
    if (store::StoreStatus hydrated = store_->hydrate_card_bodies(session->root, copy); !hydrated) {
      return hydrated.error();
    }
    history::HistoryResult<history::ProjectSnapshot> snapshot = recorder_->snapshot_project(session->root, copy);
    if (!snapshot) return snapshot.error();
    Guard groups = history_group_lock_.lock();
    history_groups_.insert_or_assign(std::string(window), HistoryGroup{std::string(label), std::move(snapshot).value()});
    return {};
  });
}

WorkspaceResult<WorkspaceState> Workspace::end_project_history_group(std::string_view window) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    std::optional<HistoryGroup> group;
    {
      Guard groups = history_group_lock_.lock();
      auto found = history_groups_.find(window);
      if (found != history_groups_.end()) {
        group = std::move(found->second);
        history_groups_.erase(found);
      }
    }
    Guard history_write = history_write_lock_.lock();
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    if (!group) return open_state(*session);
    model::Project copy = *session->project;
    if (store::StoreStatus hydrated = store_->hydrate_card_bodies(session->root, copy); !hydrated) {
      return hydrated.error();
    }
    history::HistoryResult<history::ProjectSnapshot> now = recorder_->snapshot_project(session->root, copy);
    if (!now) return now.error();
    if (!(group->snapshot == *now)) {
      history::HistoryResult<records::HistoryAvailability> recorded =
          recorder_->record_operation(session->root, group->label, std::move(group->snapshot), std::move(now).value());
      if (!recorded) return recorded.error();
    }
    return open_state(*session);
  });
}

}  // namespace norvi::workspace
