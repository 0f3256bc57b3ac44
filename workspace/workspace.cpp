// The workspace service: its making and attachments, the sessions it keeps by window, and
// saving a change and putting files back.

#include "workspace/workspace.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/base/dispose_later.hpp"
#include "workspace/paths.hpp"
#include "workspace/ui_session.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

// The writer's callback looks up diagnostics_ at each write, so a log attached after construction
// is used too. It holds `this`, so the workspace must stay at its address while writes can run.
Workspace::Workspace(std::shared_ptr<store::ProjectStore> store, std::shared_ptr<history::HistoryRecorder> recorder)
    : store_(std::move(store)),
      recorder_(std::move(recorder)),
      session_writes_([this](const fs::path& root, const std::string& text) {
        write_session_document(root, text, diagnostics_.get());
      }) {}

std::shared_ptr<Workspace> new_workspace(std::shared_ptr<store::ProjectStore> store,
                                         std::shared_ptr<history::HistoryRecorder> recorder) {
  return std::make_shared<Workspace>(std::move(store), std::move(recorder));
}

void Workspace::attach_diagnostics(std::shared_ptr<platform::DiagnosticLog> diagnostics) {
  diagnostics_ = std::move(diagnostics);
}

void Workspace::attach_app_folders(std::shared_ptr<const platform::AppFolderProvider> folders) {
  app_folders_ = std::move(folders);
}

// Nothing attached gives an empty optional, which callers must tell apart from real folders.
std::optional<platform::AppFolders> Workspace::app_folders() const {
  if (!app_folders_) return std::nullopt;
  return app_folders_->folders();
}

void Workspace::log_line(std::string_view line) const {
  if (diagnostics_) (void)diagnostics_->append_log_line(line);
}

WorkspaceState Workspace::open_state(const ProjectSession& session) const {
  // A read of the cursor, made without the history write lock (this runs under the workspace
  // lock, which comes after it). A cursor replaced between listing and reading fails the read
  // once; the second read finds the new one.
  history::HistoryResult<records::HistoryAvailability> history = recorder_->history_status(session.root);
  if (!history) history = recorder_->history_status(session.root);
  // If both reads of the history status fail, the state is still answered, with a default
  // availability in place of the real one.
  return records::project_open_state(root_display_text(session.root), session.project,
                                     history ? *history : records::HistoryAvailability{});
}

// The pointer leads into sessions_, so the workspace lock must be held for as long as it is used;
// a replaced or removed session would leave it dangling.
ProjectSession* Workspace::find_session(std::string_view window) {
  auto found = sessions_.find(window);
  return found == sessions_.end() ? nullptr : &found->second;
}

namespace {

// A mark that could not be made becomes null, which files_as_marked takes as "not as marked", so
// the folder is looked at again.
std::shared_ptr<const store::RecordMark> shared_mark(store::StoreResult<store::RecordMark> mark) {
  if (!mark) return nullptr;
  return std::make_shared<const store::RecordMark>(std::move(mark).value());
}

}  // namespace

// Gives every window on the folder the same new project and the same mark, so that windows sharing
// a folder do not drift apart. Sessions of other folders are passed over.
void Workspace::update_sessions_for_root(const fs::path& root, model::Project project,
                                         std::shared_ptr<const store::RecordMark> mark) {
  // A caller with no mark of its own gets one of the files as they are now. One that read the
  // files passes the mark it made before reading.
  if (!mark) mark = shared_mark(store_->mark_record_files(root));
  // Shared once outside the loop: with three windows on the folder, all three point at one
  // read-only project, not at three copies.
  const std::shared_ptr<const model::Project> shared = records::share_project(std::move(project));
  for (auto& [label, session] : sessions_) {
    if (!same_path(session.root, root)) continue;
    session.mark = mark;
    // The project the session held goes on the disposing thread (unless a state being answered
    // still holds it); a step that took it out left none.
    if (std::shared_ptr<const model::Project> held = std::exchange(session.project, shared)) {
      base::dispose_later(std::move(held));
    }
  }
}

// Renews the marks and leaves the projects alone, for when the files changed but what the sessions
// hold still matches them.
void Workspace::mark_sessions_for_root(const fs::path& root) {
  const std::shared_ptr<const store::RecordMark> mark = shared_mark(store_->mark_record_files(root));
  for (auto& [label, session] : sessions_) {
    if (same_path(session.root, root)) session.mark = mark;
  }
}

// Doubt counts as a change: with no earlier mark, or when marking fails now, the answer is false,
// which costs a reload at worst, whereas a wrong true would hide an outside edit.
bool Workspace::files_as_marked(const ProjectSession& session) const {
  if (!session.mark) return false;
  store::StoreResult<store::RecordMark> now = store_->mark_record_files(session.root);
  return now && *now == *session.mark;
}

// Answers copies of the root and the project id, since the session may be replaced once the lock
// is released. Empty when the window has no session or its files are as marked.
std::optional<Workspace::OutsideChange> Workspace::outside_change_of(std::string_view window) {
  Guard lock = workspace_lock_.lock();
  const ProjectSession* session = find_session(window);
  if (session == nullptr || files_as_marked(*session)) return std::nullopt;
  return OutsideChange{session->root, session->project->id};
}

// Reads the folder again and puts the result into its sessions; answers whether the project
// differs from the one held. The slow work on disk runs before the workspace lock is taken, which
// then covers the comparison and the swap.
WorkspaceResult<bool> Workspace::take_in_outside_changes(const fs::path& root, const std::string& project_id) {
  // A folder gone or holding another project is told so before it is read (a load writes what it
  // derives there, which the folder's keeping refuses in words of its own).
  if (WorkspaceStatus standing = check_folder(root); !standing) return standing.error();
  // Marked before the read, so that a file changed while it is read shows at the next step.
  store::StoreResult<store::RecordMark> mark = store_->mark_record_files(root);
  // A failed mark skips the reload and passes its error on as the load's, so one test below
  // handles both.
  store::StoreResult<model::Project> loaded =
      mark ? store_->reload_project(root) : store::StoreResult<model::Project>(mark.error());
  if (!loaded) {
    if (loaded.error().kind() == store::ProjectStoreError::Kind::NotAProject) {
      return WorkspaceError::message(folder_gone_text(root));
    }
    return loaded.error();
  }
  model::Project project = std::move(loaded).value();
  // Another project at the same place takes nothing of this one's.
  if (project.id != project_id) return WorkspaceError::message(folder_replaced_text(root));
  // Failing to record or to index is logged and does not stop the call: the files have already
  // changed, and the sessions should still come to show them.
  if (history::HistoryStatus recorded = recorder_->record_external_changes(root, project); !recorded) {
    log_line("could not record the outside changes of " + root_display_text(root) + ": " +
             recorded.error().display_text());
  }
  // The index rows of the cards changed from outside are not those the saves left.
  index_states_.note_written(root);
  if (store::StoreStatus indexed = store_->rebuild_index(root, project); !indexed) {
    log_line("could not index the outside changes of " + root_display_text(root) + ": " + indexed.error().text());
  }
  // Done after the history and the index have been given the project as it was loaded.
  records::summarize_cards(project);
  Guard lock = workspace_lock_.lock();
  // Finds the first session on this folder, which is enough to compare with because
  // update_sessions_for_root gives them all the same project.
  const auto held = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const auto& entry) { return same_path(entry.second.root, root); });
  // Compared before the update, which moves `project` away and replaces the one held. If the last
  // window on the folder closed during the read, this answers true.
  const bool changed = held == sessions_.end() || !project_equals(*held->second.project, project);
  update_sessions_for_root(root, std::move(project), shared_mark(std::move(mark)));
  return changed;
}

// A window has one session: storing another under the same label replaces the earlier one.
void Workspace::store_session(std::string_view window, ProjectSession session) {
  Guard lock = workspace_lock_.lock();
  sessions_.insert_or_assign(std::string(window), std::move(session));
}

// Answers a copy of the path, so the caller can go on working with the folder after the lock is
// released.
WorkspaceResult<fs::path> Workspace::project_root_for_window(std::string_view window) {
  return guarded([&]() -> WorkspaceResult<fs::path> {
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    return session->root;
  });
}

namespace {

// No standing at all counts as not refused; otherwise the refusal's own words become the error.
WorkspaceStatus standing_status(const std::shared_ptr<const FolderStanding>& standing) {
  if (standing == nullptr) return {};
  if (std::optional<std::string> refused = standing->refusal()) return WorkspaceError::message(std::move(*refused));
  return {};
}

}  // namespace

// `held` is filled before the verdict, so the caller gets the standing even when the folder is
// refused. It may be null when just the verdict is wanted.
WorkspaceStatus Workspace::check_window_folder(std::string_view window, std::shared_ptr<const FolderStanding>* held) {
  return guarded([&]() -> WorkspaceStatus {
    std::shared_ptr<const FolderStanding> standing = folder_standing(window);
    if (held != nullptr) *held = standing;
    return standing_status(standing);
  });
}

// Answers a shared pointer, so the standing outlives the lock and even the session it came from.
// Null when the window has no session.
std::shared_ptr<const FolderStanding> Workspace::folder_standing(std::string_view window) {
  Guard lock = workspace_lock_.lock();
  const ProjectSession* session = find_session(window);
  return session != nullptr ? session->standing : nullptr;
}

// The same check for a caller that knows the folder but no window. A folder without a session
// passes.
WorkspaceStatus Workspace::check_folder(const fs::path& root) {
  std::shared_ptr<const FolderStanding> standing;
  {
    // The lock covers just the lookup; the standing is asked for its refusal after the block has
    // ended, so other windows do not wait for that.
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_folder_session({}, root);
    if (session != nullptr) standing = session->standing;
  }
  return standing_status(standing);
}

WorkspaceStatus Workspace::save_project_changes(const fs::path& root, const model::Project& before,
                                                const model::Project& after, const model::ProjectChange* change) {
  // Noted ahead of the save, so that it holds however the save ends; restore_files does the same.
  index_states_.note_written(root);
  store::StoreStatus saved = store_->save_changes(root, before, after, change);
  if (!saved) {
    // The failure goes to the log and to the caller as well; a good save is noted too, so the log
    // hears of both outcomes.
    if (diagnostics_) diagnostics_->log_save_failure(store_error_text(saved.error()));
    return saved.error();
  }
  if (diagnostics_) diagnostics_->note_autosave_ok();
  return {};
}

// The files hold `after` and are to hold `before` again. The sessions follow once the files are
// back; if that fails they are left as they are and the log says that the change stays.
void Workspace::put_back_unrecorded(const fs::path& root, const model::Project& after, const model::Project& before,
                                    bool strict) {
  if (WorkspaceStatus back = restore_files(root, after, before, strict); !back) {
    log_line(fmt::format("the change to {} that could not be recorded stays: {}", root.string(), back.message()));
    return;
  }
  // `before` belongs to the caller, while the sessions take over the project given to them, so a
  // copy is summarized and moved in.
  model::Project previous = before;
  records::summarize_cards(previous);
  update_sessions_for_root(root, std::move(previous));
}

// Works in two steps: a save in the reverse direction, then reconciling the files. When `strict`,
// the first failure ends the work and is answered. Otherwise both steps are tried, and the first
// error is logged and answered: if the save fails with A and the reconciling with B, the answer is
// A.
WorkspaceStatus Workspace::restore_files(const fs::path& root, const model::Project& written,
                                         const model::Project& wanted, bool strict) {
  index_states_.note_written(root);
  WorkspaceStatus first;
  // `written` stands in the place of the old project and `wanted` in that of the new one, so the
  // save writes the differences backwards.
  if (store::StoreStatus saved = store_->save_changes(root, written, wanted); !saved) {
    if (strict) return saved.error();
    first = saved.error();
  }
  WorkspaceStatus removed = detail::reconcile_files_after_history_move(*store_, root, written, wanted, strict);
  // Keeps an earlier error from the save; this one counts if the save went well.
  if (!removed && first) first = removed;
  if (!first && !strict) log_line(fmt::format("could not put back the files of {}: {}", root.string(), first.message()));
  return first;
}

}  // namespace norvi::workspace
