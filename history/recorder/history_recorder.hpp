#pragma once

// The write side of a project's history, as the workspace sees it: every change is recorded as
// one labelled operation between two snapshots, and this installation's cursor moves with undo
// and redo. The one implementation is ProjectHistoryStore (history/recorder/project_history_store.hpp),
// whose answers are those of a recorder reading the folder afresh on every call.
//
// Calls for one project must not overlap: the workspace makes them under its history write lock.
//
// A history that a newer version of the program wrote (`newer_history_format`,
// history/files/history_files.hpp) is left exactly as it is: the calls that prepare or record
// do nothing and succeed, a recorded change answers no undo and no redo with the newer format
// named (so that the author can be told), undo and redo find nothing to step to, and the calls
// that would add to it at the author's request (a snapshot tag) fail.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/project.hpp"
#include "core/model/project_change.hpp"
#include "core/records/history_records.hpp"
#include "history/files/history_error.hpp"
#include "history/files/history_index.hpp"
#include "history/snapshots/project_snapshot.hpp"

namespace norvi::history {

using records::HistoryAvailability;

class HistoryRecorder {
 public:
  virtual ~HistoryRecorder() = default;

  // Prepares the history folder for the given state: creates the folders and the format file,
  // snapshots the project, writes the first checkpoint when there is none and rebuilds the
  // index. A folder whose format marker cannot be read or names an unknown version is never
  // replaced: the call fails with a HistoryError and leaves every file as it is.
  virtual HistoryStatus ensure_history(const std::filesystem::path& root, const model::Project& project) = 0;
  // ensure_history of a project just loaded from its files, given the stamps of the files its
  // cards were read from (history_index.hpp), which a recorder may use to name the objects of
  // cards whose files are as it recorded them without writing them out again.
  virtual HistoryStatus ensure_loaded_history(const std::filesystem::path& root, const model::Project& project,
                                              const CardFileStamps& stamps) {
    (void)stamps;
    return ensure_history(root, project);
  }
  // What ensure_loaded_history of the folder reads before it looks at the project, read while
  // the project loads, for that call to take up. The caller makes no other call on the folder
  // between the two (it holds its history write lock throughout), so what was read stands.
  virtual void read_before_loading(const std::filesystem::path& root) { (void)root; }
  // Records one "External project changes" step when the project as loaded from disk differs
  // from the state the cursor names; otherwise only aligns the cursor.
  virtual HistoryStatus record_external_changes(const std::filesystem::path& root,
                                                const model::Project& project) = 0;
  // A copy of the project and the bytes of its side files.
  virtual HistoryResult<ProjectSnapshot> snapshot_project(const std::filesystem::path& root,
                                                          const model::Project& project) = 0;
  // Appends one operation with the label (or merges it into the cursor's operation) and moves
  // the cursor to it; answers canUndo true, canRedo false.
  virtual HistoryResult<HistoryAvailability> record_operation(const std::filesystem::path& root,
                                                              std::string_view label, ProjectSnapshot before,
                                                              ProjectSnapshot after) = 0;
  // Snapshots both projects and records them as record_operation does. `change`, when given, is
  // what changed between them (model::describe_change): the state after is named as the state
  // before with the entries of those records replaced, its other cards not compared again.
  virtual HistoryResult<HistoryAvailability> record_change(const std::filesystem::path& root,
                                                           std::string_view label,
                                                           const model::Project& before,
                                                           const model::Project& after,
                                                           const model::ProjectChange* change = nullptr) = 0;
  // The undo and redo flags of the cursor; both false without a history folder.
  virtual HistoryResult<HistoryAvailability> history_status(const std::filesystem::path& root) = 0;
  // The state before the cursor's operation (side files already restored), the current
  // settings carried over; none when there is nothing to undo. The caller writes the project.
  virtual HistoryResult<std::optional<model::Project>> undo(const std::filesystem::path& root,
                                                            const model::Project& current) = 0;
  // The state after the first operation of the redo list, as undo; none when it is empty.
  virtual HistoryResult<std::optional<model::Project>> redo(const std::filesystem::path& root,
                                                            const model::Project& current) = 0;
  // A checkpoint of the given state.
  virtual HistoryStatus write_checkpoint(const std::filesystem::path& root, const model::Project& project) = 0;
  // Records, without an undo step, that the saved project is the history's current state.
  virtual HistoryStatus align_cursor(const std::filesystem::path& root, const model::Project& project) = 0;
  // Gives up what the recorder keeps of the folder between calls, once no window has its
  // project open; the next call reads the folder afresh.
  virtual void forget_project(const std::filesystem::path& root) = 0;
};

}  // namespace norvi::history
