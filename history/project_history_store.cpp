#include "history/project_history_store.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "history/blob_store.hpp"
#include "history/history_files.hpp"
#include "history/history_index.hpp"
#include "history/snapshot_objects.hpp"

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

// More than this between now and the cursor's operation opens a time gap: a checkpoint first,
// and no merging.
constexpr UnixMillis kTimeGapMillis = 600'000;
// A change whose two states differ in size by more than this gets a checkpoint first.
constexpr std::uint64_t kSizeJumpBytes = 1'000'000;
// A checkpoint follows every step that makes the count of operation files a multiple of this.
constexpr std::size_t kCheckpointInterval = 100;

constexpr std::string_view kEditCardLabelPrefix = "Edit card";
constexpr std::string_view kSplitCardLabel = "Split card";
constexpr std::string_view kExternalChangesLabel = "External project changes";

HistoryError os_write_error(const std::error_code& ec) { return HistoryError::Write(ec.message()); }

// Whether a step labelled `label` continues the previous operation rather than starting one.
bool merges_into(std::string_view label, std::string_view previous_label) {
  const bool card_edit = label.starts_with(kEditCardLabelPrefix);
  if (label == previous_label && (card_edit || label == kSplitCardLabel)) return true;
  return card_edit && (previous_label == "Create card" || previous_label == "New card");
}

// Whether more than the gap lies between now and the operation's creation. An unreadable time
// never opens one; a time after now counts as no time at all.
bool time_gap_since(const HistoryOperation& operation) {
  const auto created = parse_unix_millis(operation.created_at);
  if (!created) return false;
  const UnixMillis now = unix_millis_now();
  return now > *created && now - *created > kTimeGapMillis;
}

// The size difference of two states, in either direction.
bool size_jump(std::uint64_t before, std::uint64_t after) {
  return (after > before ? after - before : before - after) > kSizeJumpBytes;
}

// A full snapshot of the project as it stands, and the blob it was stored as.
struct StoredSnapshot {
  ProjectSnapshot snapshot;
  std::string blob;
};

// Writes `snapshot` without a base.
HistoryResult<StoredSnapshot> store_full_snapshot(const fs::path& root, ProjectSnapshot snapshot, BlobMemo* memo) {
  auto blob = write_snapshot_objects(root, snapshot_objects(snapshot), std::nullopt, memo);
  if (!blob) return blob.error();
  return StoredSnapshot{std::move(snapshot), std::move(blob).value()};
}

HistoryStatus store_checkpoint(const fs::path& root, std::string_view origin_id,
                               const std::optional<std::string>& operation_id, const std::string& blob) {
  HistoryCheckpoint checkpoint{model::new_record_id(), std::string(origin_id), operation_id, blob,
                               history_timestamp_now()};
  auto path = checkpoint_file_path(root, origin_id, checkpoint.id);
  if (!path) return path.error();
  return store_history_json(*path, history_checkpoint_value(checkpoint));
}

// The "projectBlob" of the first checkpoint, in listing order, that reads and holds one.
HistoryResult<std::optional<std::string>> first_checkpoint_blob(const fs::path& root) {
  auto entries = list_dir_entries(history_checkpoints_dir(root));
  if (!entries) return entries.error();
  for (const auto& path : *entries) {
    auto checkpoint = load_history_json(path);
    if (!checkpoint) {
      report_history_notice("skipped unreadable history checkpoint: " + checkpoint.error().message());
      continue;
    }
    if (auto blob = checkpoint_project_blob(*checkpoint)) return blob;
  }
  return std::optional<std::string>();
}

// The operation the cursor stands on, when it can be read. A file that is missing or does not
// parse (torn) is reported and answers none, so that it does not block what follows; a failure
// to read the folder is an error.
HistoryResult<std::optional<HistoryOperation>> readable_cursor_operation(const fs::path& root,
                                                                         const HistoryCursor& cursor) {
  if (!cursor.operation_id) return std::optional<HistoryOperation>();
  auto operation = read_operation(root, *cursor.operation_id);
  if (operation) return std::optional<HistoryOperation>(std::move(operation).value());
  if (operation.error().kind() != HistoryErrorKind::malformed) return operation.error();
  report_history_notice("history cursor stands on an unreadable operation: " + operation.error().message());
  return std::optional<HistoryOperation>();
}

// Puts the side files of `target` back, deleting only those of `left` (the state the project
// leaves) that the target lacks, and answers the target's project with the current settings.
// When the left state cannot be read, nothing is deleted. The files the current settings name
// stay as they are, since those settings stay. Objects whose bytes the memo holds are not
// unpacked again.
HistoryResult<model::Project> restore_state(const fs::path& root, const model::Project& current,
                                            const std::string& target, const std::string& left,
                                            const BlobMemo* memo) {
  auto restored = materialize_snapshot(root, target, memo);
  if (!restored) return restored.error();
  SideFileKeys replaced;
  if (auto left_keys = snapshot_side_file_keys(root, left)) {
    replaced = std::move(left_keys).value();
  } else {
    report_history_notice("restoring side files without deleting any: " + left_keys.error().message());
  }
  apply_history_shell(current, restored->project);
  if (auto written = restore_side_files(root, std::move(restored->side_files), replaced,
                                        settings_side_file_keys(current));
      !written) {
    return written.error();
  }
  return std::move(restored->project);
}

// The "standing" of a project: where its history stands (the current cursor, read after
// ensure_history) beside a full snapshot of the project as it is now, stored as a blob. The
// steps that compare the recorded state with the current one (checkpoints, alignment,
// external changes) start from it.
struct Standing {
  HistoryCursor cursor;
  StoredSnapshot current;
};

HistoryResult<Standing> take_standing(HistoryRecorder& recorder, std::string_view origin_id, const fs::path& root,
                                      const model::Project& project, BlobMemo* memo) {
  if (auto ensured = recorder.ensure_history(root, project); !ensured) return ensured.error();
  auto cursor = read_current_cursor(origin_id, root);
  if (!cursor) return cursor.error();
  auto snapshot = recorder.snapshot_project(root, project);
  if (!snapshot) return snapshot.error();
  auto stored = store_full_snapshot(root, std::move(snapshot).value(), memo);
  if (!stored) return stored.error();
  return Standing{std::move(cursor).value(), std::move(stored).value()};
}

// When the recorded state differs from the current one in settings alone, the cursor learns the
// current state's blob (nothing else moves) and none is answered; otherwise the recorded state.
HistoryResult<std::optional<ProjectSnapshot>> align_when_settings_only(std::string_view origin_id,
                                                                       const fs::path& root,
                                                                       const HistoryCursor& cursor,
                                                                       const std::string& recorded_blob,
                                                                       const StoredSnapshot& current) {
  auto recorded = materialize_snapshot(root, recorded_blob);
  if (!recorded) return recorded.error();
  if (!history_shell_matches(*recorded, current.snapshot)) return std::optional(std::move(recorded).value());
  auto moved = write_cursor(origin_id, root, cursor.sequence, cursor.operation_id, cursor.redo_operation_ids,
                            current.blob);
  if (!moved) return moved.error();
  return std::optional<ProjectSnapshot>();
}

enum class Step { undo, redo };

// Undo: back across the cursor's operation to its before-state. Redo: forward across the first
// operation of the redo list to its after-state. The side files are restored and the cursor
// moved; none when there is nothing to step across.
HistoryResult<std::optional<model::Project>> step_across(std::string_view origin_id, const fs::path& root,
                                                         const model::Project& current, Step step,
                                                         const BlobMemo* memo) {
  auto cursor = read_current_cursor(origin_id, root);
  if (!cursor) return cursor.error();
  std::vector<std::string>& redo = cursor->redo_operation_ids;
  const std::optional<std::string> operation_id =
      step == Step::undo ? cursor->operation_id : (redo.empty() ? std::nullopt : std::optional(redo.front()));
  if (!operation_id) return std::optional<model::Project>();
  auto operation = read_operation(root, *operation_id);
  if (!operation) return operation.error();
  const bool back = step == Step::undo;
  // The state left is the one the cursor names: its aligned blob when a settings-like change
  // moved it on, else the side of the operation the cursor stands at.
  const std::string& left = cursor->aligned_blob ? *cursor->aligned_blob
                                                 : (back ? operation->after_blob : operation->before_blob);
  auto restored = restore_state(root, current, back ? operation->before_blob : operation->after_blob, left, memo);
  if (!restored) return restored.error();

  if (back) {
    redo.insert(redo.begin(), operation->id);
  } else {
    redo.erase(redo.begin());
  }
  if (auto moved = write_cursor(origin_id, root, cursor->sequence, back ? operation->parent_id : operation->id,
                                std::move(redo), std::nullopt);
      !moved) {
    return moved.error();
  }
  return std::optional<model::Project>(std::move(restored).value());
}

}  // namespace

// What the store knows of one project folder between calls.
struct ProjectHistoryStore::FolderMemo {
  BlobMemo blobs;
  // The operation files the index holds rows for, as last listed; none when unknown.
  std::optional<OperationsListing> indexed;
};

ProjectHistoryStore::ProjectHistoryStore(std::string origin_id, HistoryCaching caching)
    : origin_id_(std::move(origin_id)), caching_(caching) {}

ProjectHistoryStore::~ProjectHistoryStore() = default;

BlobMemo* ProjectHistoryStore::blob_memo_for(const fs::path& root) {
  FolderMemo* memo = memo_for(root);
  return memo == nullptr ? nullptr : &memo->blobs;
}

ProjectHistoryStore::FolderMemo* ProjectHistoryStore::memo_for(const fs::path& root) {
  if (caching_ == HistoryCaching::none) return nullptr;
  const std::lock_guard lock(memos_mutex_);
  auto& memo = memos_[root];
  if (!memo) memo = std::make_unique<FolderMemo>();
  return memo.get();
}

HistoryStatus ProjectHistoryStore::ensure_history(const fs::path& root, const model::Project& project) {
  const fs::path dir = history_dir(root);
  // An existing folder keeps everything: a marker that cannot be read, or names a version this
  // system does not know, stops here rather than have the history replaced.
  auto format = check_history_format(root);
  if (!format) return format.error();

  std::error_code ec;
  for (const fs::path& folder : {dir, history_operations_dir(root), history_cursors_dir(root),
                                 history_checkpoints_dir(root), history_blobs_dir(root)}) {
    fs::create_directories(folder, ec);
    if (ec) return os_write_error(ec);
  }
  const fs::path marker = dir / kFormatV3FileName;
  const bool marker_present = fs::exists(fs::symlink_status(marker, ec));
  if (!marker_present || !*format || **format < records::kHistoryFormatVersion) {
    if (auto stored = store_history_format(marker, {records::kHistoryFormatVersion}); !stored) return stored;
  }

  FolderMemo* memo = memo_for(root);
  auto snapshot = snapshot_project(root, project);
  if (!snapshot) return snapshot.error();
  auto stored = store_full_snapshot(root, std::move(snapshot).value(), blob_memo_for(root));
  if (!stored) return stored.error();

  auto checkpoints = list_dir_entries(history_checkpoints_dir(root));
  if (!checkpoints) return checkpoints.error();
  if (checkpoints->empty()) {
    if (auto written = store_checkpoint(root, origin_id_, std::nullopt, stored->blob); !written) return written;
  }
  if (memo == nullptr) return rebuild_history_index(root);
  // The index is rebuilt only when the operation files are not the ones it last took in.
  auto listing = list_operation_stamps(root);
  if (!listing) return listing.error();
  if (memo->indexed == *listing) return {};
  memo->indexed.reset();
  if (auto rebuilt = rebuild_history_index(root); !rebuilt) return rebuilt;
  memo->indexed = std::move(listing).value();
  return {};
}

HistoryResult<ProjectSnapshot> ProjectHistoryStore::snapshot_project(const fs::path& root,
                                                                     const model::Project& project) {
  ProjectSnapshot snapshot{project, {}};
  for (const std::string_view folder : {kAttachmentsFolder, kCommentsFolder}) {
    if (auto collected = collect_side_files(root, root / fs::path(folder), snapshot.side_files); !collected) {
      return collected.error();
    }
  }
  return snapshot;
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::record_change(const fs::path& root, std::string_view label,
                                                                      const model::Project& before,
                                                                      const model::Project& after) {
  auto before_snapshot = snapshot_project(root, before);
  if (!before_snapshot) return before_snapshot.error();
  auto after_snapshot = snapshot_project(root, after);
  if (!after_snapshot) return after_snapshot.error();
  return record_operation(root, label, std::move(before_snapshot).value(), std::move(after_snapshot).value());
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::record_operation(const fs::path& root,
                                                                         std::string_view label,
                                                                         ProjectSnapshot before,
                                                                         ProjectSnapshot after) {
  if (auto ensured = ensure_history(root, after.project); !ensured) return ensured.error();
  FolderMemo* memo = memo_for(root);
  BlobMemo* blobs = blob_memo_for(root);
  auto cursor = read_current_cursor(origin_id_, root);
  if (!cursor) return cursor.error();

  std::optional<HistoryOperation> previous;
  if (cursor->operation_id) {
    auto read = read_operation(root, *cursor->operation_id);
    if (read) {
      previous = std::move(read).value();
    } else {
      report_history_notice("recording a new history step: " + read.error().message());
    }
  }
  const bool time_gap = previous && time_gap_since(*previous);

  SnapshotObjects before_objects = snapshot_objects(before);
  SnapshotObjects after_objects = snapshot_objects(after);
  if (time_gap || size_jump(snapshot_objects_size(before_objects), snapshot_objects_size(after_objects))) {
    if (auto written = write_checkpoint(root, before.project); !written) return written.error();
  }

  HistoryOperation operation;
  std::string after_base;
  if (previous && !time_gap && merges_into(label, previous->label)) {
    operation.parent_id = previous->parent_id;
    operation.before_blob = previous->before_blob;
    after_base = previous->after_blob;
  } else {
    auto before_blob = write_snapshot_objects(root, std::move(before_objects), std::nullopt, blobs);
    if (!before_blob) return before_blob.error();
    operation.parent_id = cursor->operation_id;
    operation.before_blob = *before_blob;
    after_base = std::move(before_blob).value();
  }
  auto after_blob = write_snapshot_objects(root, std::move(after_objects), after_base, blobs);
  if (!after_blob) return after_blob.error();

  operation.id = model::new_record_id();
  operation.origin_id = origin_id_;
  operation.label = std::string(label);
  operation.after_blob = std::move(after_blob).value();
  operation.created_at = history_timestamp_now();
  auto path = operation_file_path(root, origin_id_, operation.id);
  if (!path) return path.error();
  if (auto stored = store_history_operation(*path, operation); !stored) return stored.error();
  if (auto moved = write_cursor(origin_id_, root, cursor->sequence, operation.id, {}, std::nullopt); !moved) {
    return moved.error();
  }

  auto operations = list_dir_entries(history_operations_dir(root));
  if (!operations) return operations.error();
  if (operations->size() % kCheckpointInterval == 0) {
    if (auto written = write_checkpoint(root, after.project); !written) return written.error();
  }
  if (auto indexed = index_written_operation(root, operation); !indexed) return indexed.error();
  if (memo != nullptr && memo->indexed) {
    // The index now also holds this file; a file another process added meanwhile is still
    // missing from the listing, so the next look finds the folder changed.
    const OperationFileStamp stamp = operation_file_stamp(*path);
    auto& listing = *memo->indexed;
    listing.insert(std::upper_bound(listing.begin(), listing.end(), stamp,
                                    [](const OperationFileStamp& a, const OperationFileStamp& b) {
                                      return a.name < b.name;
                                    }),
                   stamp);
  }
  return HistoryAvailability{true, false};
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::history_status(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(history_dir(root), ec)) return HistoryAvailability{};
  auto cursor = read_current_cursor(origin_id_, root);
  if (!cursor) return cursor.error();
  return HistoryAvailability{cursor->operation_id.has_value(), !cursor->redo_operation_ids.empty()};
}

HistoryStatus ProjectHistoryStore::write_checkpoint(const fs::path& root, const model::Project& project) {
  auto standing = take_standing(*this, origin_id_, root, project, blob_memo_for(root));
  if (!standing) return standing.error();
  return store_checkpoint(root, origin_id_, standing->cursor.operation_id, standing->current.blob);
}

HistoryResult<std::optional<model::Project>> ProjectHistoryStore::undo(const fs::path& root,
                                                                       const model::Project& current) {
  return step_across(origin_id_, root, current, Step::undo, blob_memo_for(root));
}

HistoryResult<std::optional<model::Project>> ProjectHistoryStore::redo(const fs::path& root,
                                                                       const model::Project& current) {
  return step_across(origin_id_, root, current, Step::redo, blob_memo_for(root));
}

HistoryStatus ProjectHistoryStore::align_cursor(const fs::path& root, const model::Project& project) {
  auto standing = take_standing(*this, origin_id_, root, project, blob_memo_for(root));
  if (!standing) return standing.error();
  const HistoryCursor& cursor = standing->cursor;
  StoredSnapshot& current = standing->current;

  // The cursor's head: its aligned blob, else its operation's after blob.
  if (cursor.aligned_blob == current.blob || !cursor.operation_id) return {};
  auto operation = readable_cursor_operation(root, cursor);
  if (!operation) return operation.error();
  if (!*operation) return {};  // the difference is left for the check on opening
  if (!cursor.aligned_blob && (*operation)->after_blob == current.blob) return {};

  // A difference beyond settings is left for the check on opening.
  auto aligned = align_when_settings_only(origin_id_, root, cursor, (*operation)->after_blob, current);
  if (!aligned) return aligned.error();
  return {};
}

HistoryStatus ProjectHistoryStore::record_external_changes(const fs::path& root, const model::Project& project) {
  auto standing = take_standing(*this, origin_id_, root, project, blob_memo_for(root));
  if (!standing) return standing.error();
  const HistoryCursor& cursor = standing->cursor;
  StoredSnapshot& current = standing->current;

  // The cursor's head: its aligned blob, else its operation's after blob.
  if (cursor.aligned_blob == current.blob) return {};
  std::optional<HistoryOperation> operation;
  if (!cursor.aligned_blob && cursor.operation_id) {
    auto readable = readable_cursor_operation(root, cursor);
    if (!readable) return readable.error();
    operation = std::move(readable).value();
    if (operation && operation->after_blob == current.blob) return {};
  }

  // A state some operation left, stored exactly so: the cursor moves there.
  auto entries = list_dir_entries(history_operations_dir(root));
  if (!entries) return entries.error();
  for (const auto& path : *entries) {
    auto known = load_history_operation(path);
    if (!known) {
      report_history_notice("skipped unreadable history operation: " + known.error().message());
      continue;
    }
    if (known->after_blob != current.blob) continue;
    auto moved = write_cursor(origin_id_, root, cursor.sequence, known->id, {}, std::nullopt);
    if (!moved) return moved.error();
    return {};
  }

  // The state the cursor names; none known (an operation that cannot be read) records nothing.
  std::string base = current.blob;
  if (cursor.aligned_blob) {
    base = *cursor.aligned_blob;
  } else if (operation) {
    base = operation->after_blob;
  } else if (!cursor.operation_id) {
    auto checkpoint = first_checkpoint_blob(root);
    if (!checkpoint) return checkpoint.error();
    if (*checkpoint) base = **checkpoint;
  }
  if (base == current.blob) return {};

  auto recorded = align_when_settings_only(origin_id_, root, cursor, base, current);
  if (!recorded) return recorded.error();
  if (!*recorded) return {};
  auto recorded_step = record_operation(root, kExternalChangesLabel, std::move(**recorded),
                                        std::move(current.snapshot));
  if (!recorded_step) return recorded_step.error();
  return {};
}

}  // namespace norvi::history
