#pragma once

// The workspace: the one service every project command passes through. It keeps one project
// session per window label and runs every change along one road: reload the card bodies, apply
// the rule to a copy, compare, save what changed, hand the new project to every window of the
// folder, and record one labelled history entry (or, for settings-like changes, align the
// history cursor instead).
//
// Beside this class: the operations' errors and results (workspace/errors.hpp), what is kept per
// window (workspace/project_session.hpp), the path rules and a project root's texts
// (workspace/paths.hpp), the project-name rule (workspace/project_names.hpp), and the operations
// written on top of the class as free functions, one header per area (board_ops.hpp, card_ops.hpp,
// field_ops.hpp, filter_ops.hpp, timeline_ops.hpp, new_projects.hpp, ui_session.hpp,
// search_index.hpp, ...).
//
// Locks, and the order in which two are held:
//   history write lock  (serialises every call into the history recorder that writes)
//     -> workspace lock (the session map and every project in it)
//          -> history group lock (the open history groups)
//          -> index-state lock  (the search-index status of each project folder: IndexStates)
// A lock whose holder left by an exception is poisoned: later lockers stop with the lock's
// message ("workspace lock poisoned", "history group lock poisoned", "history write lock
// poisoned"). Operations that answer a result answer that message as a Message error; the three
// operations that never fail (`session_for_window`, `project_window_for`,
// `close_project_session`) throw `PoisonedLock` (a std::runtime_error whose what() is the
// message).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "aids/find/find_replace.hpp"
#include "aids/text/mentions.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "core/model/project_change.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_comments.hpp"
#include "core/records/side_expansions.hpp"
#include "core/records/side_find.hpp"
#include "core/records/side_mentions.hpp"
#include "core/records/side_spelling.hpp"
#include "core/records/side_word_count.hpp"
#include "history/recorder/history_recorder.hpp"
#include "platform/diagnostic_log.hpp"
#include "platform/file_opener.hpp"
#include "platform/folders.hpp"
#include "store/project_store.hpp"
#include "workspace/errors.hpp"
#include "workspace/index_states.hpp"
#include "workspace/poisoning_mutex.hpp"
#include "workspace/project_session.hpp"
#include "workspace/word_count_updates.hpp"
#include "workspace/write_behind.hpp"

namespace norvi::workspace {

using records::CardBodyEntry;
using records::CardSearchHit;
using records::SearchIndexStatus;
using records::TemplateSummary;
using records::WorkspaceState;

// What the history makes of a change that goes along the change road (Workspace::run_change).
struct ChangeOptions {
  // The recording form: the change becomes one history entry labelled `history_label` (or part
  // of the window's open group).
  static ChangeOptions recorded(std::string_view history_label);
  // The aligning form of settings-like changes: saved and shared, the history cursor aligned, no
  // undo step.
  static ChangeOptions aligned();
  // The recording form for a change that also writes files below the project folder (imported
  // pictures): the history step holds the side files as they were before the rule ran and as
  // they are after the save, so one undo takes back both. `discard` removes what the rule wrote;
  // it runs whenever the rule ran but the change is not kept (the rule refused, or the save or
  // the recording failed), after the project's files are put back.
  static ChangeOptions with_side_files(std::string_view history_label, std::function<void()> discard);

  std::string_view history_label;  // the entry's label (not used when the cursor is aligned)
  bool align_cursor = false;       // no undo step: the history cursor is aligned instead
  std::function<void()> discard;   // set: the change writes side files, which this removes
};

class Workspace {
 public:
  Workspace(std::shared_ptr<store::ProjectStore> store, std::shared_ptr<history::HistoryRecorder> recorder);
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Start-up attaches these once, before the workspace is shared. Without diagnostics nothing is
  // logged; without folders the user templates cannot be found ("could not locate the Norvi
  // data folder", new_projects.hpp).
  void attach_diagnostics(std::shared_ptr<platform::DiagnosticLog> diagnostics);
  void attach_app_folders(std::shared_ptr<const platform::AppFolderProvider> folders);
  // The folders attached, or none.
  std::optional<platform::AppFolders> app_folders() const;

  // ---- Sessions and windows

  // The window's state; the no-project state when it has no session. Never an error.
  WorkspaceState session_for_window(std::string_view window);
  // Opens the project at `root` in the window; a folder not there (folder_missing_refusal) fails
  // in its words before anything is read.
  WorkspaceResult<WorkspaceState> open_project_session(std::string_view window, const std::filesystem::path& root,
                                                       OpeningPath path = OpeningPath::chosen);
  // The label of a window showing that folder: "main", else the first "project-" window, else
  // the first that is neither a board nor a card window, else the first. Never an error.
  std::optional<std::string> project_window_for(const std::filesystem::path& root);
  // Whether the two windows show one project: both sessions hold the same folder (compared as
  // paths, component by component), or neither window has a session. Never an error.
  bool same_project(std::string_view window, std::string_view other);
  // Ends the window's session: an open history group is recorded and a checkpoint written.
  // Never an error; a window without a session is left alone.
  void close_project_session(std::string_view window);
  // An auxiliary window gets a copy of its opener's session.
  WorkspaceResult<WorkspaceState> board_window_session(std::string_view window, std::string_view new_window,
                                                       std::string_view board);
  WorkspaceResult<WorkspaceState> filter_window_session(std::string_view window, std::string_view new_window,
                                                        std::string_view filter);
  WorkspaceResult<WorkspaceState> continuous_window_session(std::string_view window, std::string_view new_window);
  WorkspaceResult<WorkspaceState> card_window_session(std::string_view window, std::string_view new_window,
                                                      std::string_view card);
  // The new projects of new_projects.hpp: the history of a folder just made starts at `project`
  // (HistoryRecorder::ensure_history, under the history write lock), and its session is stored
  // under the window, the summaries made from the bodies as the card files hold them.
  WorkspaceStatus start_history(const std::filesystem::path& root, const model::Project& project);
  WorkspaceResult<WorkspaceState> open_new_project(std::string_view window, const std::filesystem::path& root,
                                                   const model::Project& project);

  // ---- Undo, redo and history groups

  WorkspaceResult<WorkspaceState> undo_project(std::string_view window);
  WorkspaceResult<WorkspaceState> redo_project(std::string_view window);
  WorkspaceStatus begin_project_history_group(std::string_view window, std::string_view label);
  WorkspaceResult<WorkspaceState> end_project_history_group(std::string_view window);

  // ---- The user interface's session documents (ui_session.hpp)

  // The writer of the windows' session documents, behind the calls that hand them over; a
  // failed write is logged ("ui-session write failed: " and the error).
  WriteBehind& session_writes() { return session_writes_; }

  // ---- The search index's status (search_index.hpp)

  // The status of each folder's index and the count of the writes into it.
  IndexStates& index_states() { return index_states_; }

  // ---- The desktop's opener (attachment_ops.cpp)

  // Start-up attaches the desktop's opener; without one, opening an attachment fails.
  void attach_file_opener(std::shared_ptr<platform::FileOpener> opener);
  // Hands a file or folder to the desktop's default application through the attached opener.
  // The caller has checked that the path is one to open.
  WorkspaceStatus open_with_default_application(const std::filesystem::path& path);

  // ---- Restoring from the history (history_points.cpp)

  // Gives the card of that id the title, body, field values and formatting of `recorded` (a
  // card as a history point holds it); a card gone since comes back whole, on no board. History
  // label "Restore card"; nothing is recorded when the card already equals it.
  WorkspaceResult<WorkspaceState> restore_card_from_history(std::string_view window, const model::Card& recorded);
  // Runs a write into a project's history from outside the workspace (a snapshot tag) under the
  // history write lock, as every history write runs.
  WorkspaceStatus with_history_write_lock(const std::function<void()>& body);

  // ---- The change road, for the operations of this library

  // What a rule that also works on the folder's files (moving files to the recycle bin before
  // the save) is given besides the project: the project's root and the store.
  struct ChangeSite {
    const std::filesystem::path& root;
    const store::ProjectStore& store;
  };
  // A rule changes the project it is given (card bodies loaded) or refuses; a refusal leaves the
  // session as it was, whatever the rule did to its copy. A rule written to take the site as well,
  // `WorkspaceStatus(const ChangeSite&, model::Project&)`, is given it; one that takes the project
  // alone, `WorkspaceStatus(model::Project&)`, is not.
  class ChangeRule {
   public:
    template <class Rule>
      requires(!std::is_same_v<std::remove_cvref_t<Rule>, ChangeRule> &&
               std::is_invocable_r_v<WorkspaceStatus, const Rule&, model::Project&>)
    ChangeRule(Rule rule)  // a rule is written in place, as a lambda
        : rule_([rule = std::move(rule)](const ChangeSite&, model::Project& project) { return rule(project); }) {}
    template <class Rule>
      requires(!std::is_same_v<std::remove_cvref_t<Rule>, ChangeRule> &&
               std::is_invocable_r_v<WorkspaceStatus, const Rule&, const ChangeSite&, model::Project&>)
    ChangeRule(Rule rule) : rule_(std::move(rule)) {}

    WorkspaceStatus operator()(const ChangeSite& site, model::Project& project) const { return rule_(site, project); }

   private:
    std::function<WorkspaceStatus(const ChangeSite&, model::Project&)> rule_;
  };

  // The one road of every change of a window's project: the rule runs on a copy of it, a
  // changed result is saved and handed to every session of the folder, and `options` say what
  // the history makes of it (ChangeOptions). Answers the new state; an aligned change answers the
  // state computed before the alignment.
  WorkspaceResult<WorkspaceState> run_change(std::string_view window, const ChangeRule& rule,
                                             const ChangeOptions& options);

  // A copy of the window's project root.
  WorkspaceResult<std::filesystem::path> project_root_for_window(std::string_view window);
  // Whether the window's folder still holds its project (FolderStanding): folder_gone_text or
  // folder_replaced_text when not; nothing to say for a window without a project. Every command of
  // a project's window asks it before it runs; given `held`, the standing asked is put there, so
  // that the command can hold it while it runs (folder_standing) without looking it up again.
  WorkspaceStatus check_window_folder(std::string_view window,
                                      std::shared_ptr<const FolderStanding>* held = nullptr);
  // The window's folder standing, or none without a project. A job that writes under the folder
  // after it started (the index worker) holds it until it is done: the folder stays checked after
  // the window closed, so nothing of it lands in a folder gone or another project put in its place.
  std::shared_ptr<const FolderStanding> folder_standing(std::string_view window);
  // Saves the change between the two projects (`change` describing it, or null to have the
  // store compare them), logging the outcome to the diagnostics.
  WorkspaceStatus save_project_changes(const std::filesystem::path& root, const model::Project& before,
                                       const model::Project& after, const model::ProjectChange* change = nullptr);
  // The store the projects are saved with.
  const store::ProjectStore& store() const { return *store_; }
  // Runs `read(root, project)` on the window's session under the workspace lock (the project
  // the session holds, summaries only) and answers what it answers, a workspace result; a window
  // without a session answers "no project is open in this window". A poisoned lock throws
  // PoisonedLock.
  template <class Read>
  auto read_session(std::string_view window, Read&& read)
      -> std::invoke_result_t<Read&, const std::filesystem::path&, const model::Project&> {
    return read_session_cards(window, [&](const std::filesystem::path& root, const model::Project& project,
                                          model::CardPlaces&) { return read(root, project); });
  }
  // read_session's `read(root, project, places)` also given the session's card places, kept from
  // one read to the next.
  template <class Read>
  auto read_session_cards(std::string_view window, Read&& read)
      -> std::invoke_result_t<Read&, const std::filesystem::path&, const model::Project&, model::CardPlaces&> {
    PoisoningMutex::Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    return read(session->root, *session->project, *session->card_places);
  }
  // Runs `read(project)` under the workspace lock on the project of a session showing the folder
  // at `root` (the window's when it shows it, else the first of the folder's; summaries only), or
  // on none (nullptr) when no session shows it, and answers what it answers. A poisoned lock
  // throws PoisonedLock.
  template <class Read>
  auto read_folder_session(std::string_view window, const std::filesystem::path& root, Read&& read)
      -> std::invoke_result_t<Read&, const model::Project*> {
    PoisoningMutex::Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_folder_session(window, root);
    return read(session != nullptr ? session->project.get() : nullptr);
  }
  // A change of files beside the project's records (comments, attachments) run between two
  // snapshots of the window's project (bodies loaded), recorded as one history operation with the
  // label when the files changed and no group is open.
  WorkspaceStatus with_file_history(std::string_view window, std::string_view label,
                                    const std::function<WorkspaceStatus(const std::filesystem::path&)>& change);
  // The per-folder locks of the word-count files, and the log their updates report to.
  WordCountLocks& word_count_locks() { return word_count_locks_; }
  platform::DiagnosticLog* diagnostics() const { return diagnostics_.get(); }

 private:
  using SessionMap = std::map<std::string, ProjectSession, std::less<>>;

  // The state of a session, which holds the session's very project; the caller holds the
  // workspace lock.
  WorkspaceState open_state(const ProjectSession& session) const;
  // The session of a window, or nullptr; the caller holds the workspace lock.
  ProjectSession* find_session(std::string_view window);
  // The window's session when it shows the folder, else the first session that does, or nullptr;
  // the caller holds the workspace lock.
  const ProjectSession* find_folder_session(std::string_view window, const std::filesystem::path& root);
  // Gives every session of the folder the project (summaries only), which none changes from then
  // on, and the mark of the folder's record files: `mark`, taken before the project was read,
  // or, when none is given (the project was just written), the folder's mark now; the caller
  // holds the workspace lock.
  void update_sessions_for_root(const std::filesystem::path& root, model::Project project,
                                std::shared_ptr<const store::RecordMark> mark = nullptr);
  // Gives every session of the folder the mark of its record files now, after the program wrote
  // them; the caller holds the workspace lock.
  void mark_sessions_for_root(const std::filesystem::path& root);
  // Whether the folder's record files are still as the session last read or wrote them; the
  // caller holds the workspace lock.
  bool files_as_marked(const ProjectSession& session) const;
  // Reads the folder again after its record files changed from outside: the change is recorded
  // in the history ("External project changes") and every session of the folder is given the
  // project as the files hold it now. A folder that is gone, or now holds another project than
  // `project_id`, is answered as such and the sessions keep what they hold. The caller holds the
  // history write lock and not the workspace lock.
  // Answers whether the project the files hold differs from the one the sessions held.
  WorkspaceResult<bool> take_in_outside_changes(const std::filesystem::path& root, const std::string& project_id);
  // check_window_folder for the first session of the folder; takes the workspace lock.
  WorkspaceStatus check_folder(const std::filesystem::path& root);
  // Stores a new session under the label.
  void store_session(std::string_view window, ProjectSession session);
  // The steps every form of the road shares, up to a saved change that every session of the
  // folder holds: the state when the result is unchanged, else the change.
  // The window's folder was changed from outside since its sessions last read or wrote it: the
  // rule has not run.
  struct SavedChange;
  struct OutsideChange {
    std::filesystem::path root;
    std::string project_id;
  };
  using RoadOutcome = std::variant<WorkspaceState, SavedChange, OutsideChange>;
  // The window's folder when it was changed from outside since its sessions last read or wrote
  // it; none without a session. Takes the workspace lock.
  std::optional<OutsideChange> outside_change_of(std::string_view window);
  WorkspaceResult<RoadOutcome> apply_and_save(std::string_view window, const ChangeRule& rule, bool aligned);
  // `apply_and_save` on the folder as its files are now: a change from outside is taken in
  // first (`take_in_outside_changes`, under the history write lock, which the caller holds when
  // `history_held`) and the rule runs on the fresh project; files that change again meanwhile
  // are taken in once more and the change is refused.
  WorkspaceResult<RoadOutcome> apply_to_fresh_files(std::string_view window, const ChangeRule& rule, bool aligned,
                                                    bool history_held);
  // The three forms of run_change: recorded, recorded with side files, aligned.
  WorkspaceResult<WorkspaceState> record_change(std::string_view window, std::string_view history_label,
                                                const ChangeRule& rule);
  WorkspaceResult<WorkspaceState> record_change_with_files(std::string_view window, std::string_view history_label,
                                                           const ChangeRule& rule,
                                                           const std::function<void()>& discard);
  WorkspaceResult<WorkspaceState> align_change(std::string_view window, const ChangeRule& rule);
  // Puts the folder back from `written` to `wanted` (files of entities only `written` has are
  // deleted); `strict` stops at the first failure, otherwise every step is tried.
  WorkspaceStatus restore_files(const std::filesystem::path& root, const model::Project& written,
                                const model::Project& wanted, bool strict);
  // After a saved change's record failed: puts the folder back from `after` to `before` and shows
  // `before` in the folder's sessions. Where the files cannot be put back, the sessions keep
  // showing the change the folder still holds, so that the next change starts from it.
  void put_back_unrecorded(const std::filesystem::path& root, const model::Project& after,
                           const model::Project& before, bool strict);
  WorkspaceResult<WorkspaceState> move_through_history(std::string_view window, bool forward);
  WorkspaceResult<WorkspaceState> auxiliary_session(std::string_view window, std::string_view new_window,
                                                    const std::function<WorkspaceStatus(const model::Project&)>& check);
  void log_line(std::string_view line) const;

  std::shared_ptr<store::ProjectStore> store_;
  std::shared_ptr<history::HistoryRecorder> recorder_;
  std::map<std::string, HistoryGroup, std::less<>> history_groups_;
  SessionMap sessions_;
  std::shared_ptr<platform::DiagnosticLog> diagnostics_;
  std::shared_ptr<const platform::AppFolderProvider> app_folders_;
  std::shared_ptr<platform::FileOpener> file_opener_;
  IndexStates index_states_;

  WordCountLocks word_count_locks_;

  PoisoningMutex workspace_lock_{"workspace lock poisoned"};
  PoisoningMutex history_group_lock_{"history group lock poisoned"};
  PoisoningMutex history_write_lock_{"history write lock poisoned"};

  // Last, so that it ends (writing what waits) before the members its writes use.
  WriteBehind session_writes_;
};

std::shared_ptr<Workspace> new_workspace(std::shared_ptr<store::ProjectStore> store,
                                         std::shared_ptr<history::HistoryRecorder> recorder);

}  // namespace norvi::workspace
