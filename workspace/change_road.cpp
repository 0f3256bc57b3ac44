// The change road: a rule applied to a copy of the window's project, saved, handed to every
// session of the folder and recorded in the history (or the history cursor aligned); and a
// change of the files beside the records recorded as one history step.

#include "workspace/workspace.hpp"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/dispose_later.hpp"
#include "core/model/project_copy.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

struct Workspace::SavedChange {
  fs::path root;
  model::Project before;  // card bodies loaded
  model::Project after;   // card bodies loaded
  std::shared_ptr<const model::Project> shown;  // `after` with summaries only: the sessions' own
  model::ProjectChange change;  // what differs between `before` and `after`
  WorkspaceState state;   // aligning form: the window's state right after the save
  bool grouped = false;   // recording form: the window has an open history group
};

// Under the workspace lock: the rule runs on a copy with the card bodies loaded; an unchanged
// result answers the window's state; a changed one is described once, saved from that
// description and handed to every session of the folder. A failed save puts back the files written so far, and the sessions keep the previous
// project.
WorkspaceResult<Workspace::RoadOutcome> Workspace::apply_and_save(std::string_view window, const ChangeRule& rule,
                                                                  bool aligned) {
  Guard lock = workspace_lock_.lock();
  ProjectSession* session = find_session(window);
  if (session == nullptr) return WorkspaceError::no_project_open();
  // Nothing is written over a change made from outside: the rule runs on the files as they are.
  if (!files_as_marked(*session)) return RoadOutcome(OutsideChange{session->root, session->project->id});
  // The session's project is the state before; the rule runs on a copy of it.
  TakenSessionProject before(*session);
  if (store::StoreStatus hydrated = store_->hydrate_card_bodies(session->root, before.project()); !hydrated) {
    return hydrated.error();
  }
  // Beside the copy, each card as the sessions will hold it where the change leaves it alone.
  model::CopyAndSummaries copied = model::copied_with_summaries(before.project());
  model::Project working = std::move(copied.copy);
  std::vector<model::Card> summaries = std::move(copied.summaries);
  if (WorkspaceStatus applied = rule(ChangeSite{session->root, *store_}, working); !applied) return applied.error();
  std::vector<std::size_t> written_places;
  model::ProjectChange described = model::describe_change(before.project(), working, written_places);
  if (described.empty()) {
    base::dispose_later(std::move(summaries));
    before.give_back();
    return RoadOutcome(open_state(*session));
  }
  if (WorkspaceStatus saved = save_project_changes(session->root, before.project(), working, &described); !saved) {
    // Files put back whole hold the sessions' project again; any left over are read at the next step.
    if (restore_files(session->root, working, before.project(), /*strict=*/false)) {
      mark_sessions_for_root(session->root);
    }
    return saved.error();
  }
  // The bodies written are held as their files keep them, so that the state recorded and shared
  // is the one the next change starts from.
  model::keep_bodies_as_stored(working, written_places);
  // Hydration gave every card the summary of its body, so only the cards the rule changed are
  // summarized again: where the change moved no card (it changed no settings), those at the
  // places it names, the others held as made beside the copy; else those that differ from the
  // card at their place before.
  model::Project shown = described.settings
                             ? records::summarized_copy(working, before.project())
                             : records::summarized_copy(working, std::move(summaries), written_places);
  if (described.settings) base::dispose_later(std::move(summaries));
  SavedChange change{session->root, before.keep(), std::move(working), nullptr, std::move(described), {}, false};
  update_sessions_for_root(session->root, std::move(shown));
  change.shown = session->project;
  if (aligned) {
    change.state = open_state(*session);
  } else {
    Guard groups = history_group_lock_.lock();
    change.grouped = history_groups_.find(window) != history_groups_.end();
  }
  return RoadOutcome(std::move(change));
}

WorkspaceResult<Workspace::RoadOutcome> Workspace::apply_to_fresh_files(std::string_view window,
                                                                        const ChangeRule& rule, bool aligned,
                                                                        bool history_held) {
  for (bool again = false;; again = true) {
    WorkspaceResult<RoadOutcome> applied = apply_and_save(window, rule, aligned);
    if (!applied) return applied;
    const OutsideChange* outside = std::get_if<OutsideChange>(&*applied);
    if (outside == nullptr) return applied;
    WorkspaceResult<bool> taken = false;
    if (history_held) {
      taken = take_in_outside_changes(outside->root, outside->project_id);
    } else {
      Guard history_write = history_write_lock_.lock();
      taken = take_in_outside_changes(outside->root, outside->project_id);
    }
    if (!taken) return taken.error();
    if (again) return WorkspaceError::message(std::string(kChangedFromOutsideText));
  }
}

ChangeOptions ChangeOptions::recorded(std::string_view history_label) {
  ChangeOptions options;
  options.history_label = history_label;
  return options;
}

ChangeOptions ChangeOptions::aligned() {
  ChangeOptions options;
  options.align_cursor = true;
  return options;
}

ChangeOptions ChangeOptions::with_side_files(std::string_view history_label, std::function<void()> discard) {
  ChangeOptions options;
  options.history_label = history_label;
  options.discard = std::move(discard);
  return options;
}

WorkspaceResult<WorkspaceState> Workspace::run_change(std::string_view window, const ChangeRule& rule,
                                                      const ChangeOptions& options) {
  // A folder gone or holding another project is told so before any step touches it.
  if (WorkspaceStatus standing = check_window_folder(window); !standing) return standing.error();
  if (options.discard) return record_change_with_files(window, options.history_label, rule, options.discard);
  if (options.align_cursor) return align_change(window, rule);
  return record_change(window, options.history_label, rule);
}

WorkspaceResult<WorkspaceState> Workspace::record_change(std::string_view window, std::string_view history_label,
                                                         const ChangeRule& rule) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<RoadOutcome> applied = apply_to_fresh_files(window, rule, /*aligned=*/false, /*history_held=*/false);
    if (!applied) return applied.error();
    if (const WorkspaceState* unchanged = std::get_if<WorkspaceState>(&*applied)) return *unchanged;
    SavedChange& change = std::get<SavedChange>(*applied);

    // A change inside an open group is recorded when the group ends.
    if (!change.grouped) {
      Guard history_write = history_write_lock_.lock();
      history::HistoryResult<records::HistoryAvailability> recorded =
          recorder_->record_change(change.root, history_label, change.before, change.after, &change.change);
      if (!recorded) {
        Guard lock = workspace_lock_.lock();
        const ProjectSession* session = find_session(window);
        if (session == nullptr) return WorkspaceError::no_project_open();
        // Another change reached the project meanwhile: it stands on this one, so nothing is
        // rolled back.
        if (!project_equals(*session->project, *change.shown)) return recorded.error();
        put_back_unrecorded(change.root, change.after, change.before, /*strict=*/true);
        return recorded.error();
      }
    }

    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    WorkspaceState state = open_state(*session);
    // The project before and after, bodies and all, are let go of while the answer goes out;
    // the one handed to the sessions here, which they hold still as a rule.
    records::let_go_if_shared(change.shown);
    base::dispose_later(std::move(change));
    return state;
  });
}

WorkspaceResult<WorkspaceState> Workspace::record_change_with_files(std::string_view window,
                                                                    std::string_view history_label,
                                                                    const ChangeRule& rule,
                                                                    const std::function<void()>& discard) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    // Held from the first snapshot to the record, so that no other history write falls between.
    Guard history_write = history_write_lock_.lock();
    std::optional<history::ProjectSnapshot> before;
    fs::path root;
    bool ran = false;
    const ChangeRule snapshotting = [&](const ChangeSite& site, model::Project& project) -> WorkspaceStatus {
      history::HistoryResult<history::ProjectSnapshot> taken = recorder_->snapshot_project(site.root, project);
      if (!taken) return taken.error();
      before = std::move(taken).value();
      root = site.root;
      ran = true;
      return rule(site, project);
    };
    WorkspaceResult<RoadOutcome> applied =
        apply_to_fresh_files(window, snapshotting, /*aligned=*/false, /*history_held=*/true);
    if (!applied) {
      if (ran) discard();
      return applied.error();
    }
    const SavedChange* change = std::get_if<SavedChange>(&*applied);
    if (change != nullptr && change->grouped) {
      Guard lock = workspace_lock_.lock();
      const ProjectSession* session = find_session(window);
      if (session == nullptr) return WorkspaceError::no_project_open();
      return open_state(*session);
    }
    const model::Project& now = change != nullptr ? change->after : before->project;
    history::HistoryStatus recorded;
    if (history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(root, now); !after) {
      recorded = after.error();
    } else if (!(*after == *before)) {
      history::HistoryResult<records::HistoryAvailability> added =
          recorder_->record_operation(root, history_label, std::move(*before), std::move(after).value());
      if (!added) recorded = added.error();
    }
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (!recorded) {
      if (change != nullptr && session != nullptr && project_equals(*session->project, *change->shown)) {
        put_back_unrecorded(change->root, change->after, change->before, /*strict=*/false);
      }
      discard();
      return recorded.error();
    }
    if (session == nullptr) return WorkspaceError::no_project_open();
    return open_state(*session);
  });
}

WorkspaceStatus Workspace::with_file_history(std::string_view window, std::string_view label,
                                             const std::function<WorkspaceStatus(const fs::path&)>& change) {
  return guarded([&]() -> WorkspaceStatus {
    fs::path root;
    model::Project copy;
    bool grouped = false;
    {
      Guard lock = workspace_lock_.lock();
      const ProjectSession* session = find_session(window);
      if (session == nullptr) return WorkspaceError::no_project_open();
      {
        Guard groups = history_group_lock_.lock();
        grouped = history_groups_.find(window) != history_groups_.end();
      }
      root = session->root;
      copy = *session->project;
      if (store::StoreStatus hydrated = store_->hydrate_card_bodies(root, copy); !hydrated) return hydrated.error();
    }
    Guard history_write = history_write_lock_.lock();
    history::HistoryResult<history::ProjectSnapshot> before = recorder_->snapshot_project(root, copy);
    if (!before) return before.error();
    if (WorkspaceStatus changed = change(root); !changed) return changed.error();
    if (grouped) return {};
    history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(root, copy);
    if (!after) return after.error();
    if (*before == *after) return {};
    history::HistoryResult<records::HistoryAvailability> recorded =
        recorder_->record_operation(root, label, std::move(before).value(), std::move(after).value());
    if (!recorded) return recorded.error();
    return {};
  });
}

WorkspaceResult<WorkspaceState> Workspace::align_change(std::string_view window, const ChangeRule& rule) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<RoadOutcome> applied = apply_to_fresh_files(window, rule, /*aligned=*/true, /*history_held=*/false);
    if (!applied) return applied.error();
    if (const WorkspaceState* unchanged = std::get_if<WorkspaceState>(&*applied)) return *unchanged;
    const SavedChange& change = std::get<SavedChange>(*applied);
    Guard history_write = history_write_lock_.lock();
    (void)recorder_->align_cursor(change.root, change.after);
    return change.state;
  });
}

}  // namespace norvi::workspace
