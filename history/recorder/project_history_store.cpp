#include "history/recorder/project_history_store.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/at_once.hpp"
#include "core/base/dispose_later.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/records/project_wire_fields.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/browse/history_browse.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/recorder/history_caches.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "platform/files.hpp"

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

// The objects of a state stored, named: through the cache, which writes out and hashes only
// what it does not know, or (without one) every object written out and stored. `learn` is
// `store_named_objects`'s.
HistoryResult<NamedSnapshot> store_state_objects(const fs::path& root, const model::Project& project,
                                                 const SideFiles& side_files, CardCache* cards, BlobCache* blobs,
                                                 const model::RecordChanges* cards_since_last = nullptr,
                                                 const std::function<void()>& learn = {},
                                                 const VouchedCardBlobs* vouched = nullptr) {
  if (blobs != nullptr) {
    return store_named_objects(root, project, side_files, *cards, *blobs, cards_since_last, learn, vouched);
  }
  SnapshotObjects objects = snapshot_objects(project, side_files);
  const std::uint64_t size = snapshot_objects_size(objects);
  ObjectMap named;
  for (const auto& [name, bytes] : objects) {
    auto blob = write_object_blob(root, bytes);
    if (!blob) return blob.error();
    named.emplace(name, std::move(blob).value());
  }
  return NamedSnapshot{std::make_shared<const ObjectMap>(std::move(named)), size};
}

// Stores a state in full (no base); answers its manifest's blob, and gives `kept` (when asked
// for) the names of the state's objects.
HistoryResult<std::string> store_full_state(const fs::path& root, const model::Project& project,
                                            const SideFiles& side_files, CardCache* cards, BlobCache* blobs,
                                            NamedSnapshot* kept = nullptr,
                                            const model::RecordChanges* cards_since_last = nullptr,
                                            const std::function<void()>& learn = {},
                                            const VouchedCardBlobs* vouched = nullptr) {
  auto named = store_state_objects(root, project, side_files, cards, blobs, cards_since_last, learn, vouched);
  if (!named) return named.error();
  if (kept != nullptr) *kept = *named;
  return store_snapshot_manifest(root, std::move(named->objects), std::nullopt, blobs);
}

HistoryStatus store_checkpoint(const fs::path& root, std::string_view origin_id,
                               const std::optional<std::string>& operation_id, const std::string& blob) {
  HistoryCheckpoint checkpoint{model::new_record_id(), std::string(origin_id), operation_id, blob,
                               history_timestamp_now()};
  auto path = checkpoint_file_path(root, origin_id, checkpoint.id);
  if (!path) return path.error();
  return store_history_json(*path, history_checkpoint_value(checkpoint));
}

// The "projectBlob" of the oldest checkpoint written while the cursor stood before every step
// (by its time, then its name), or, without one, of the oldest checkpoint that holds one: the
// state the history started from. Not the first the folder lists: a listing's order is the file
// system's, and a folder copied or synced lists its files in another.
HistoryResult<std::optional<std::string>> first_checkpoint_blob(const fs::path& root) {
  auto entries = list_dir_entries(history_checkpoints_dir(root));
  if (!entries) return entries.error();
  struct Found {
    bool before_every_step = false;
    UnixMillis created = 0;
    std::string name;
    std::string blob;
  };
  const auto earlier = [](const Found& a, const Found& b) {
    if (a.before_every_step != b.before_every_step) return a.before_every_step;
    if (a.created != b.created) return a.created < b.created;
    return a.name < b.name;
  };
  std::optional<Found> first;
  for (const auto& path : *entries) {
    auto checkpoint = load_history_json(path);
    if (!checkpoint) {
      report_history_notice("skipped unreadable history checkpoint: " + checkpoint.error().message());
      continue;
    }
    std::optional<std::string> blob = checkpoint_project_blob(*checkpoint);
    if (!blob) continue;
    const json::Value* operation = checkpoint->find("operationId");
    const json::Value* created = checkpoint->find("createdAt");
    Found found{operation == nullptr || operation->is_null(),
                created != nullptr && created->is_string() ? parse_unix_millis(created->as_string()).value_or(0) : 0,
                path.filename().string(), std::move(*blob)};
    if (!first || earlier(found, *first)) first = std::move(found);
  }
  if (!first) return std::optional<std::string>();
  return std::optional<std::string>(std::move(first->blob));
}

// The state a cursor standing before every step names: the state before the step it can redo
// next (exactly what undoing that step put back), else the state the history started from.
HistoryResult<std::optional<std::string>> state_before_every_step(const fs::path& root, const HistoryCursor& cursor,
                                                                  sqlite::ConnectionCache* index_connections) {
  if (!cursor.redo_operation_ids.empty()) {
    auto next = read_operation(root, cursor.redo_operation_ids.front(), index_connections);
    if (next) return std::optional<std::string>(std::move(next->before_blob));
    if (next.error().kind() != HistoryErrorKind::malformed) return next.error();
    report_history_notice("history cursor's next step is unreadable: " + next.error().message());
  }
  return first_checkpoint_blob(root);
}

// The operation the cursor stands on, when it can be read. A file that is missing or does not
// parse (torn) is reported and answers none, so that it does not block what follows; a failure
// to read the folder is an error.
HistoryResult<std::optional<HistoryOperation>> readable_cursor_operation(const fs::path& root,
                                                                         const HistoryCursor& cursor,
                                                                         sqlite::ConnectionCache* index_connections) {
  if (!cursor.operation_id) return std::optional<HistoryOperation>();
  auto operation = read_operation(root, *cursor.operation_id, index_connections);
  if (operation) return std::optional<HistoryOperation>(std::move(operation).value());
  if (operation.error().kind() != HistoryErrorKind::malformed) return operation.error();
  report_history_notice("history cursor stands on an unreadable operation: " + operation.error().message());
  return std::optional<HistoryOperation>();
}

// The blobs the state the cursor stands on records (its aligned state, else its operation's
// state after) become the cache's held ones. Nothing is learnt from a cursor, operation or
// manifest that cannot be read: the state is then stored as without a record.
void hold_cursor_state(std::string_view origin_id, const fs::path& root, FolderCache& cache,
                       sqlite::ConnectionCache* index_connections) {
  auto cursor = read_written_cursor(origin_id, root);
  if (!cursor || !*cursor) return;
  std::optional<std::string> head = (*cursor)->aligned_blob;
  if (!head && (*cursor)->operation_id) {
    if (auto operation = read_operation(root, *(*cursor)->operation_id, index_connections)) {
      head = std::move(operation->after_blob);
    }
  }
  if (head) cache.blobs.hold_recorded(root, *head);
}

// hold_cursor_state, with the cache noting the blobs folder as it was before the records were
// read: what it learnt is kept through the preparation after it unless the folder changes
// meanwhile (BlobCache::check).
void hold_cursor_state_noted(std::string_view origin_id, const fs::path& root, FolderCache& cache,
                             sqlite::ConnectionCache* index_connections) {
  std::error_code ec;
  const auto before = fs::last_write_time(history_blobs_dir(root), ec);
  hold_cursor_state(origin_id, root, cache, index_connections);
  if (!ec && !cache.blobs.held.empty()) cache.blobs.seen = before;
}

BlobCache* blobs_of(FolderCache* cache) { return cache == nullptr ? nullptr : &cache->blobs; }
CardCache* cards_of(FolderCache* cache) { return cache == nullptr ? nullptr : &cache->cards; }

// A recorded state read back: with a cache, only the objects that differ from what it holds of
// the state named last are unpacked, the manifests read are kept, and the cache is left naming
// this state.
HistoryResult<ProjectSnapshot> read_state(const fs::path& root, std::string_view manifest_id, FolderCache* cache) {
  return cache == nullptr ? materialize_snapshot(root, manifest_id)
                          : materialize_snapshot_from(root, manifest_id, cache->cards, cache->blobs);
}

// The side files of the project as they are on disk.
HistoryResult<SideFiles> read_side_files(const fs::path& root) {
  SideFiles files;
  for (const auto& [folder, kind] : kSideFileFolders) {
    if (auto collected = collect_side_files(root, root / fs::path(folder), model::read_budget(kind), files);
        !collected) {
      return collected.error();
    }
  }
  return files;
}

// The side-file keys of a state, from the folded manifests the cache keeps.
HistoryResult<SideFileKeys> side_file_keys_of(const fs::path& root, const std::string& manifest_id,
                                              FolderCache& cache) {
  auto folded = cache.blobs.chains.load(root, manifest_id);
  if (!folded) return folded.error();
  SideFileKeys keys;
  const ObjectMap& objects = (*folded)->objects();
  for (auto it = objects.lower_bound(std::string(kSideFileObjectPrefix));
       it != objects.end() && it->first.starts_with(kSideFileObjectPrefix); ++it) {
    keys.insert(*side_file_key_of_object(it->first));
  }
  return keys;
}

// Puts the side files of `target` back, deleting only those of `left` (the state the project
// leaves) that the target lacks, and answers the target's project with the current settings.
// When the left state cannot be read, nothing is deleted. The files the current settings name
// stay as they are, since those settings stay. The target is read as read_state reads it.
HistoryResult<model::Project> restore_state(const fs::path& root, const model::Project& current,
                                            const std::string& target, const std::string& left,
                                            FolderCache* cache) {
  auto restored = read_state(root, target, cache);
  if (!restored) return restored.error();
  SideFileKeys replaced;
  if (auto left_keys = cache == nullptr ? snapshot_side_file_keys(root, left) : side_file_keys_of(root, left, *cache)) {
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

// When the recorded state differs from the current one in settings alone, the cursor learns the
// current state's blob (nothing else moves) and none is answered; otherwise the recorded state.
HistoryResult<std::optional<ProjectSnapshot>> align_when_settings_only(std::string_view origin_id,
                                                                       const fs::path& root,
                                                                       const HistoryCursor& cursor,
                                                                       const std::string& recorded_blob,
                                                                       const ProjectSnapshot& current,
                                                                       const std::string& current_blob,
                                                                       FolderCache* cache) {
  auto recorded = read_state(root, recorded_blob, cache);
  if (!recorded) return recorded.error();
  if (!history_shell_matches(*recorded, current)) return std::optional(std::move(recorded).value());
  auto moved = write_cursor(origin_id, root, cursor.sequence, cursor.operation_id, cursor.redo_operation_ids,
                            current_blob);
  if (!moved) return moved.error();
  return std::optional<ProjectSnapshot>();
}

// Whether the manifest names exactly these objects; a manifest that cannot be read does not.
bool names_state(const fs::path& root, const std::string& manifest_id, const ObjectMap& objects, BlobCache* cache) {
  if (cache != nullptr) {
    auto folded = cache->chains.load(root, manifest_id);
    return folded && (&(*folded)->objects() == &objects || (*folded)->objects() == objects);
  }
  auto folded = load_manifest_chain(root, manifest_id);
  return folded && *folded == objects;
}

// A cursor that stands on no operation, remembers no undone ones and holds no aligned state:
// what a fresh cursor is, before this installation has written any for the folder.
bool names_no_state(const HistoryCursor& cursor) {
  return !cursor.operation_id && !cursor.aligned_blob && cursor.redo_operation_ids.empty();
}

enum class Step { undo, redo };

// Undo: back across the cursor's operation to its before-state. Redo: forward across the first
// operation of the redo list to its after-state. The side files are restored and the cursor
// moved; none when there is nothing to step across.
HistoryResult<std::optional<model::Project>> step_across(std::string_view origin_id, const fs::path& root,
                                                         const model::Project& current, Step step,
                                                         FolderCache* cache,
                                                         sqlite::ConnectionCache* index_connections) {
  auto cursor = read_current_cursor(origin_id, root);
  if (!cursor) return cursor.error();
  std::vector<std::string>& redo = cursor->redo_operation_ids;
  const std::optional<std::string> operation_id =
      step == Step::undo ? cursor->operation_id : (redo.empty() ? std::nullopt : std::optional(redo.front()));
  if (!operation_id) return std::optional<model::Project>();
  auto operation = read_operation(root, *operation_id, index_connections);
  if (!operation) return operation.error();
  const bool back = step == Step::undo;
  // The state left is the one the cursor names: its aligned blob when a settings-like change
  // moved it on, else the side of the operation the cursor stands at.
  const std::string& left = cursor->aligned_blob ? *cursor->aligned_blob
                                                 : (back ? operation->after_blob : operation->before_blob);
  auto restored = restore_state(root, current, back ? operation->before_blob : operation->after_blob, left, cache);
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

// The "standing" of a project: where its history stands (the current cursor, read after the
// folder was prepared) beside the side files of the project as it is now, the whole state
// stored in full as a blob. The steps that compare the recorded state with the current one
// (checkpoints, alignment, external changes) start from it.
struct ProjectHistoryStore::Standing {
  HistoryCursor cursor;
  SideFiles side_files;
  std::string blob;

  // The current state as a snapshot of its own.
  ProjectSnapshot snapshot(const model::Project& project) const { return ProjectSnapshot{project, side_files}; }
};

ProjectHistoryStore::ProjectHistoryStore(std::string origin_id, HistoryCaching caching,
                                         std::shared_ptr<sqlite::ConnectionCache> index_connections)
    : origin_id_(std::move(origin_id)), caching_(caching), index_connections_(std::move(index_connections)) {}

ProjectHistoryStore::~ProjectHistoryStore() = default;

FolderCache* ProjectHistoryStore::cache_for(const fs::path& root) {
  if (caching_ == HistoryCaching::none) return nullptr;
  // What is kept under a path belongs to the folder that was there: a folder moved away and
  // another (a copy, with the same files and times) put in its place starts afresh.
  const std::optional<platform::FileIdentity> folder = platform::file_identity(root);
  std::unique_ptr<FolderCache> replaced;
  const std::lock_guard lock(caches_mutex_);
  auto& cache = caches_[root];
  if (cache && cache->folder != folder) replaced = std::move(cache);
  if (!cache) {
    cache = std::make_unique<FolderCache>();
    cache->folder = folder;
  }
  // What was read before a loading is for the call that follows it only.
  cache->read_before_loading.reset();
  return cache.get();
}

void ProjectHistoryStore::forget_project(const fs::path& root) {
  std::unique_ptr<FolderCache> forgotten;
  {
    const std::lock_guard lock(caches_mutex_);
    if (auto found = caches_.find(root); found != caches_.end()) {
      forgotten = std::move(found->second);
      caches_.erase(found);
    }
  }
  // A long project's cards and manifests are let go of on the disposing thread: the folder's
  // cache is owned outright once out of the map, and nothing in it is shared but immutable texts.
  if (forgotten) base::dispose_later(std::move(forgotten));
}

bool ProjectHistoryStore::remembers(const fs::path& root) {
  const std::lock_guard lock(caches_mutex_);
  return caches_.count(root) != 0;
}

HistoryStatus ProjectHistoryStore::ensure_history(const fs::path& root, const model::Project& project) {
  if (newer_history_format(root)) return {};
  return ensure_history(root, project, nullptr);
}

HistoryStatus ProjectHistoryStore::ensure_history(const fs::path& root, const model::Project& project,
                                                  const VouchedCardBlobs* vouched) {
  // An existing folder keeps everything: a marker that cannot be read, or names a version this
  // system does not know, stops here rather than have the history replaced.
  if (auto format = check_history_format(root); !format) return format.error();
  auto side_files = read_side_files(root);
  if (!side_files) return side_files.error();
  if (auto prepared = prepare(root, project, *side_files, nullptr, {}, Manifest::full, nullptr, vouched); !prepared) {
    return prepared.error();
  }
  return {};
}

namespace {

// What a card read from its file depends on beside the file: the field catalogue its values are
// read with (a value under a field's label is moved to its key), and the way a card is read and
// written out, named by the number below (raised whenever either changes).
constexpr std::string_view kCardReadingBasis = "card-objects-1";

std::string card_reading_basis(const model::Project& project) {
  return sha256_hex(fmt::format("{}\n{}", kCardReadingBasis, json::to_compact(project.fields)));
}

}  // namespace

namespace {

// Where the record's rows stand among the card entries of the state, for each row that names
// the blob of the state's entry for its card.
std::unordered_map<const RecordedCardObject*, std::size_t> ranks_in_state(const CardObjectRecord& recorded,
                                                                         const ObjectMap& state) {
  std::unordered_map<const RecordedCardObject*, std::size_t> ranks;
  if (recorded.empty()) return ranks;
  ranks.reserve(recorded.size());
  std::size_t rank = 0;
  for (auto entry = state.lower_bound(kCardObjectPrefix);
       entry != state.end() && entry->first.starts_with(kCardObjectPrefix); ++entry, ++rank) {
    const auto found = recorded.find(entry->first.substr(kCardObjectPrefix.size()));
    if (found != recorded.end() && found->second.blob == entry->second) ranks.emplace(&found->second, rank);
  }
  return ranks;
}

}  // namespace

CardObjectsRead ProjectHistoryStore::read_card_objects_and_hold(const fs::path& root, FolderCache& cache) {
  const bool fresh = !cache.blobs.seen && cache.blobs.held.empty();
  CardObjectRecord recorded;
  base::both_at_once(
      [&] {
        if (auto read = read_card_object_record(root, index_connections_.get())) {
          recorded = std::move(read).value();
        } else {
          report_history_notice("reading the card objects' record: " + read.error().message());
        }
      },
      [&] {
        if (fresh) hold_cursor_state_noted(origin_id_, root, cache, index_connections_.get());
      });
  CardObjectsRead read{std::move(recorded), cache.blobs.held_state, {}};
  if (read.state != nullptr) read.ranks = ranks_in_state(read.record, *read.state);
  return read;
}

void ProjectHistoryStore::read_before_loading(const fs::path& root) {
  if (caching_ == HistoryCaching::none) return;
  FolderCache* cache = cache_for(root);
  CardObjectsRead read = read_card_objects_and_hold(root, *cache);
  const std::lock_guard lock(caches_mutex_);
  cache->read_before_loading = std::move(read);
}

std::optional<CardObjectsRead> ProjectHistoryStore::take_read_before_loading(const fs::path& root) {
  const std::optional<platform::FileIdentity> folder = platform::file_identity(root);
  const std::lock_guard lock(caches_mutex_);
  const auto found = caches_.find(root);
  if (found == caches_.end() || !found->second || found->second->folder != folder) return std::nullopt;
  return std::exchange(found->second->read_before_loading, std::nullopt);
}

HistoryStatus ProjectHistoryStore::ensure_loaded_history(const fs::path& root, const model::Project& project,
                                                         const CardFileStamps& stamps) {
  if (newer_history_format(root)) return {};
  if (caching_ == HistoryCaching::none || stamps.size() != project.cards.size()) return ensure_history(root, project);
  // The record is a cache: one that cannot be read vouches for nothing, one that cannot be
  // written is left for the next opening. A cache that has noted nothing yet learns what the
  // state the cursor names records meanwhile, as the preparation would first.
  std::optional<CardObjectsRead> read_before = take_read_before_loading(root);
  FolderCache* cache = cache_for(root);
  CardObjectsRead read = read_before ? std::move(*read_before) : read_card_objects_and_hold(root, *cache);
  HistoryStatus prepared = prepare_loaded(root, project, stamps, read);
  // Tens of thousands of rows are let go of on the disposing thread; the state stays the cache's.
  read.state.reset();
  base::dispose_later(std::move(read));
  return prepared;
}

HistoryStatus ProjectHistoryStore::prepare_loaded(const fs::path& root, const model::Project& project,
                                                  const CardFileStamps& stamps, const CardObjectsRead& read) {
  const CardObjectRecord& recorded = read.record;
  const std::string basis = card_reading_basis(project);
  // Each card looked up on a few threads; where the state the cursor names holds the blob of
  // every card, also the place of its entry there.
  const std::size_t count = project.cards.size();
  constexpr auto unranked = static_cast<std::size_t>(-1);
  VouchedCardBlobs vouched;
  vouched.at.resize(count);
  std::vector<std::size_t> ranks(read.state != nullptr ? count : 0, unranked);
  base::for_each_run_at_once(count, 512, [&](std::size_t begin, std::size_t end) {
    for (std::size_t place = begin; place < end; ++place) {
      if (!stamps[place]) continue;
      const auto found = recorded.find(project.cards[place].id.str());
      if (found == recorded.end() || found->second.basis != basis || !(found->second.stamp == *stamps[place])) {
        continue;
      }
      vouched.at[place] = VouchedBlob{found->second.blob, found->second.size};
      if (ranks.empty()) continue;
      if (const auto rank = read.ranks.find(&found->second); rank != read.ranks.end()) ranks[place] = rank->second;
    }
  });
  if (!ranks.empty() && std::find(ranks.begin(), ranks.end(), unranked) == ranks.end()) {
    vouched.state = read.state;
    vouched.ranks = std::move(ranks);
  }
  if (HistoryStatus ensured = ensure_history(root, project, &vouched); !ensured) return ensured;

  // The cards as the preparation named them, by their places in the list (none when the list
  // holds an id twice: nothing is recorded then).
  FolderCache* cache = cache_for(root);
  const CardCache& named = cache->cards;
  if (named.listed_at.size() != project.cards.size()) return {};
  const auto named_at = [&](std::size_t place) -> const CardCache::Named& {
    return named.cards[named.listed_at[place]];
  };
  // Nothing is written when every card was named as recorded (the opening of an unchanged
  // folder): each stamped card vouched for, as many rows as stamped cards. Named as the state
  // that vouched for every card, each card was named by its vouched blob.
  std::size_t stamped = 0;
  bool as_recorded = true;
  if (vouched.state != nullptr && named.objects == vouched.state) {
    stamped = count;
  } else {
    for (std::size_t place = 0; as_recorded && place < project.cards.size(); ++place) {
      if (!stamps[place]) continue;
      ++stamped;
      as_recorded = vouched.at[place] && vouched.at[place]->blob == named_at(place).blob;
    }
  }
  if (as_recorded && stamped == recorded.size()) return {};
  CardObjectRecord now;
  now.reserve(stamped);
  for (std::size_t place = 0; place < project.cards.size(); ++place) {
    if (!stamps[place]) continue;
    const CardCache::Named& card = named_at(place);
    now.insert_or_assign(card.card.id.str(), RecordedCardObject{*stamps[place], basis, card.blob, card.size});
  }
  if (now == recorded) return {};
  if (auto updated = update_card_object_record(root, recorded, now, index_connections_.get()); !updated) {
    report_history_notice("writing the card objects' record: " + updated.error().message());
  }
  return {};
}

HistoryResult<std::string> ProjectHistoryStore::prepare(const fs::path& root, const model::Project& project,
                                                        const SideFiles& side_files, NamedSnapshot* named,
                                                        const std::function<HistoryStatus()>& first,
                                                        Manifest in_full,
                                                        const model::RecordChanges* cards_since_first,
                                                        const VouchedCardBlobs* vouched) {
  const fs::path dir = history_dir(root);
  auto format = check_history_format(root);
  if (!format) return format.error();

  std::error_code ec;
  for (const fs::path& folder : {dir, history_operations_dir(root), history_cursors_dir(root),
                                 history_checkpoints_dir(root), history_blobs_dir(root)}) {
    if (Status made = platform::create_folders_inside(folder, root); !made) return cannot_write(folder, made.message());
  }
  const fs::path marker = dir / kFormatV3FileName;
  const bool marker_present = fs::exists(fs::symlink_status(marker, ec));
  if (!marker_present || !*format || **format < records::kHistoryFormatVersion) {
    if (auto stored = store_history_format(marker, {records::kHistoryFormatVersion}); !stored) return stored.error();
  }

  FolderCache* cache = cache_for(root);
  // A cache that has noted nothing yet (the folder's first preparation since it was opened)
  // learns what the state the cursor names records, so that an unchanged project is stored
  // without a look at the blobs it already holds: while the cards are written out and digested,
  // unless a state is stored first.
  std::function<void()> learn;
  if (cache != nullptr && !cache->blobs.seen && cache->blobs.held.empty()) {
    learn = [&] { hold_cursor_state(origin_id_, root, *cache, index_connections_.get()); };
  }
  if (first && learn) std::exchange(learn, nullptr)();
  if (first) {
    if (auto done = first(); !done) return done.error();
  } else {
    cards_since_first = nullptr;
  }
  auto checkpointed = dir_holds_json_entry(history_checkpoints_dir(root));
  if (!checkpointed) return checkpointed.error();
  HistoryResult<std::string> stored = std::string();
  if (in_full == Manifest::full || !*checkpointed) {
    stored = store_full_state(root, project, side_files, cards_of(cache), blobs_of(cache), named, cards_since_first,
                              learn, vouched);
  } else {
    // Only the objects: the manifest that names them is the step's own.
    auto objects = store_state_objects(root, project, side_files, cards_of(cache), blobs_of(cache),
                                       cards_since_first, learn, vouched);
    if (!objects) return objects.error();
    if (named != nullptr) *named = std::move(objects).value();
  }
  if (!stored) return stored.error();
  if (!*checkpointed) {
    if (auto written = store_checkpoint(root, origin_id_, std::nullopt, *stored); !written) return written.error();
  }
  if (cache == nullptr) {
    if (auto rebuilt = rebuild_history_index(root, index_connections_.get()); !rebuilt) return rebuilt.error();
    return stored;
  }
  // The index is brought up to the operation files only when they are not the ones it last took
  // in: the folder is listed unless its time shows it unchanged, and the names are compared; the
  // first preparation after an opening compares them with the index's own rows, so that only
  // files added since its last use are read.
  if (cache->indexed && cache->indexed->still_current(root)) return stored;
  auto listing = list_operation_names(root);
  if (!listing) return listing.error();
  if (cache->indexed && cache->indexed->names == listing->names) {
    cache->indexed = std::move(listing).value();
    return stored;
  }
  cache->indexed.reset();
  if (auto refreshed = refresh_history_index(root, listing->names, index_connections_.get()); !refreshed) {
    return refreshed.error();
  }
  cache->indexed = std::move(listing).value();
  return stored;
}

HistoryResult<ProjectSnapshot> ProjectHistoryStore::snapshot_project(const fs::path& root,
                                                                     const model::Project& project) {
  auto side_files = read_side_files(root);
  if (!side_files) return side_files.error();
  return ProjectSnapshot{project, std::move(side_files).value()};
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::record_change(const fs::path& root, std::string_view label,
                                                                      const model::Project& before,
                                                                      const model::Project& after,
                                                                      const model::ProjectChange* change) {
  if (const auto newer = newer_history_format(root)) return HistoryAvailability{false, false, newer};
  // Both states stand on the side files as they are now.
  auto side_files = read_side_files(root);
  if (!side_files) return side_files.error();
  return record_states(root, label, before, *side_files, after, *side_files, change);
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::record_operation(const fs::path& root,
                                                                         std::string_view label,
                                                                         ProjectSnapshot before,
                                                                         ProjectSnapshot after) {
  if (const auto newer = newer_history_format(root)) return HistoryAvailability{false, false, newer};
  return record_states(root, label, before.project, before.side_files, after.project, after.side_files);
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::record_states(const fs::path& root, std::string_view label,
                                                                      const model::Project& before,
                                                                      const SideFiles& before_files,
                                                                      const model::Project& after,
                                                                      const SideFiles& after_files,
                                                                      const model::ProjectChange* change) {
  // The folder is prepared for the state after, whose side files are those on disk now. With a
  // cache, the objects of the state before are stored while the folder is prepared, just before
  // the full snapshot of the state after, whose object names are kept from it: each state's
  // objects are named once, and the cache is left holding the state after, as the next step
  // starts from it. With the change given, the state after is named as the state before with the
  // entries of the cards it names replaced.
  FolderCache* cache = cache_for(root);
  BlobCache* blobs = blobs_of(cache);
  std::optional<HistoryResult<NamedSnapshot>> before_named_early;
  NamedSnapshot prepared_after;
  auto store_before = [&]() -> HistoryStatus {
    before_named_early = store_state_objects(root, before, before_files, cards_of(cache), blobs);
    if (!*before_named_early) return before_named_early->error();
    return {};
  };
  if (auto prepared = cache != nullptr
                          ? prepare(root, after, after_files, &prepared_after, store_before, Manifest::step,
                                    change != nullptr ? &change->cards : nullptr)
                          : prepare(root, after, after_files, nullptr, {}, Manifest::step);
      !prepared) {
    return prepared.error();
  }
  auto cursor = read_current_cursor(origin_id_, root);
  if (!cursor) return cursor.error();

  std::optional<HistoryOperation> previous;
  if (cursor->operation_id) {
    auto read = read_operation(root, *cursor->operation_id, index_connections_.get());
    if (read) {
      previous = std::move(read).value();
    } else {
      report_history_notice("recording a new history step: " + read.error().message());
    }
  }
  const bool time_gap = previous && time_gap_since(*previous);

  auto before_named = cache != nullptr ? std::move(*before_named_early)
                                      : store_state_objects(root, before, before_files, nullptr, nullptr);
  if (!before_named) return before_named.error();
  auto after_named = cache != nullptr ? HistoryResult<NamedSnapshot>(std::move(prepared_after))
                                     : store_state_objects(root, after, after_files, nullptr, nullptr);
  if (!after_named) return after_named.error();
  if (time_gap || size_jump(before_named->size, after_named->size)) {
    // The checkpoint names the state before through the cache; the cards it knew of the state
    // after are put back, so that the next step, which starts from that state, compares its
    // cards with them instead of writing out and hashing every card again. They still name
    // blobs that are there unless the folder changed behind the store's back, when the
    // checkpoint's own check empties the cache and nothing is put back.
    std::optional<CardCache> after_cards;
    if (cache != nullptr && blobs->folder_as_noted(root)) after_cards = cache->cards;
    if (auto written = checkpoint(root, before, after_files); !written) return written.error();
    if (after_cards && blobs->folder_as_noted(root)) cache->cards = std::move(*after_cards);
  }

  HistoryOperation operation;
  std::string after_base;
  if (previous && !time_gap && merges_into(label, previous->label)) {
    operation.parent_id = previous->parent_id;
    operation.before_blob = previous->before_blob;
    after_base = previous->after_blob;
  } else {
    // The state the cursor names, when it is the state before, is named by its blob; any other
    // state before is stored in full.
    std::optional<std::string> head = cursor->aligned_blob;
    if (!head && previous) head = previous->after_blob;
    HistoryResult<std::string> before_blob = std::string();
    if (head && names_state(root, *head, *before_named->objects, blobs)) {
      before_blob = *head;
    } else {
      before_blob = store_snapshot_manifest(root, std::move(before_named->objects), std::nullopt, blobs);
    }
    if (!before_blob) return before_blob.error();
    operation.parent_id = cursor->operation_id;
    operation.before_blob = *before_blob;
    after_base = std::move(before_blob).value();
  }
  auto after_blob = store_snapshot_manifest(root, std::move(after_named->objects), after_base, blobs);
  if (!after_blob) return after_blob.error();

  operation.id = model::new_record_id();
  operation.origin_id = origin_id_;
  operation.label = std::string(label);
  operation.after_blob = std::move(after_blob).value();
  operation.created_at = history_timestamp_now();
  auto path = operation_file_path(root, origin_id_, operation.id);
  if (!path) return path.error();
  OperationsSeen* known = cache != nullptr && cache->indexed ? &*cache->indexed : nullptr;
  const auto folder_time_before = known != nullptr ? operations_folder_time(root) : std::nullopt;
  if (auto stored = store_history_operation(*path, operation); !stored) return stored.error();
  // With a cache that knows the folder, the file just written joins the names it knows (its row
  // is added below): the count and the file's row come from them, as from a listing taken now.
  // A file another process adds at this moment counts as having come just after; a later
  // preparation lists the folder again and finds it (see OperationsSeen::still_current).
  const std::string file_name = path->filename().string();
  if (known != nullptr) known->add_own(root, file_name, folder_time_before);
  if (auto moved = write_cursor(origin_id_, root, cursor->sequence, operation.id, {}, std::nullopt); !moved) {
    return moved.error();
  }

  std::size_t count = 0;
  if (known != nullptr) {
    count = known->names.size();
  } else {
    auto operations = list_dir_entries(history_operations_dir(root));
    if (!operations) return operations.error();
    count = operations->size();
  }
  if (count % kCheckpointInterval == 0) {
    if (auto written = checkpoint(root, after, after_files); !written) return written.error();
  }
  // The row names this file unless another one ends in the same "-<id>.json", when the folder
  // decides as it does without a cache.
  const std::string suffix = "-" + operation.id + ".json";
  known = cache != nullptr && cache->indexed ? &*cache->indexed : nullptr;
  const bool only_file = known != nullptr && std::none_of(known->names.begin(), known->names.end(),
                                                          [&](const std::string& name) {
                                                            return name != file_name && name.ends_with(suffix);
                                                          });
  auto indexed = only_file ? insert_operation_row(root, operation, *path, index_connections_.get())
                           : index_written_operation(root, operation, index_connections_.get());
  if (!indexed) {
    // The next preparation rebuilds the index, which then takes in this step.
    if (cache != nullptr) cache->indexed.reset();
    return indexed.error();
  }
  return HistoryAvailability{true, false};
}

HistoryResult<HistoryAvailability> ProjectHistoryStore::history_status(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(history_dir(root), ec)) return HistoryAvailability{};
  if (const std::optional<std::uint32_t> newer = newer_history_format(root)) return HistoryAvailability{false, false, newer};
  auto cursor = read_current_cursor(origin_id_, root);
  if (!cursor) return cursor.error();
  return HistoryAvailability{cursor->operation_id.has_value(), !cursor->redo_operation_ids.empty()};
}

HistoryResult<ProjectHistoryStore::Standing> ProjectHistoryStore::take_standing(const fs::path& root,
                                                                                const model::Project& project,
                                                                                SideFiles side_files) {
  auto blob = prepare(root, project, side_files);
  if (!blob) return blob.error();
  auto cursor = read_current_cursor(origin_id_, root);
  if (!cursor) return cursor.error();
  return Standing{std::move(cursor).value(), std::move(side_files), std::move(blob).value()};
}

HistoryResult<ProjectHistoryStore::Standing> ProjectHistoryStore::take_standing(const fs::path& root,
                                                                                const model::Project& project) {
  if (auto format = check_history_format(root); !format) return format.error();
  auto side_files = read_side_files(root);
  if (!side_files) return side_files.error();
  return take_standing(root, project, std::move(side_files).value());
}

HistoryStatus ProjectHistoryStore::checkpoint(const fs::path& root, const model::Project& project,
                                              const SideFiles& side_files) {
  auto standing = take_standing(root, project, side_files);
  if (!standing) return standing.error();
  return store_checkpoint(root, origin_id_, standing->cursor.operation_id, standing->blob);
}

HistoryStatus ProjectHistoryStore::write_checkpoint(const fs::path& root, const model::Project& project) {
  if (newer_history_format(root)) return {};
  auto standing = take_standing(root, project);
  if (!standing) return standing.error();
  return store_checkpoint(root, origin_id_, standing->cursor.operation_id, standing->blob);
}

HistoryResult<std::optional<model::Project>> ProjectHistoryStore::undo(const fs::path& root,
                                                                       const model::Project& current) {
  if (newer_history_format(root)) return std::optional<model::Project>();
  return step_across(origin_id_, root, current, Step::undo, cache_for(root), index_connections_.get());
}

HistoryResult<std::optional<model::Project>> ProjectHistoryStore::redo(const fs::path& root,
                                                                       const model::Project& current) {
  if (newer_history_format(root)) return std::optional<model::Project>();
  return step_across(origin_id_, root, current, Step::redo, cache_for(root), index_connections_.get());
}

HistoryStatus ProjectHistoryStore::align_cursor(const fs::path& root, const model::Project& project) {
  if (newer_history_format(root)) return {};
  auto standing = take_standing(root, project);
  if (!standing) return standing.error();
  const HistoryCursor& cursor = standing->cursor;

  // The cursor's head: its aligned blob, else its operation's after blob.
  if (cursor.aligned_blob == standing->blob || !cursor.operation_id) return {};
  auto operation = readable_cursor_operation(root, cursor, index_connections_.get());
  if (!operation) return operation.error();
  if (!*operation) return {};  // the difference is left for the check on opening
  if (!cursor.aligned_blob && (*operation)->after_blob == standing->blob) return {};

  // A difference beyond settings is left for the check on opening.
  auto aligned = align_when_settings_only(origin_id_, root, cursor, (*operation)->after_blob,
                                          standing->snapshot(project), standing->blob, cache_for(root));
  if (!aligned) return aligned.error();
  return {};
}

HistoryStatus ProjectHistoryStore::record_external_changes(const fs::path& root, const model::Project& project) {
  if (newer_history_format(root)) return {};
  auto standing = take_standing(root, project);
  if (!standing) return standing.error();
  const HistoryCursor& cursor = standing->cursor;
  const std::string& current_blob = standing->blob;

  // The cursor's head: its aligned blob, else its operation's after blob.
  if (cursor.aligned_blob == current_blob) return {};
  std::optional<HistoryOperation> operation;
  if (!cursor.aligned_blob && cursor.operation_id) {
    auto readable = readable_cursor_operation(root, cursor, index_connections_.get());
    if (!readable) return readable.error();
    operation = std::move(readable).value();
    if (operation && operation->after_blob == current_blob) return {};
  }

  // A state some operation left, stored exactly so: the cursor moves there (to the newest such
  // step, whatever order the folder lists them in).
  auto operations = list_operations(root);
  if (!operations) return operations.error();
  for (const HistoryOperation& known : *operations) {
    if (known.after_blob != current_blob) continue;
    auto moved = write_cursor(origin_id_, root, cursor.sequence, known.id, {}, std::nullopt);
    if (!moved) return moved.error();
    return {};
  }

  // No cursor of this installation names a state (a new installation, or a folder whose
  // cursors did not come along): the history continues from its newest step.
  if (names_no_state(cursor)) return continue_from_newest_step(root, project, *standing);

  // The state the cursor names; none known (an operation that cannot be read) records nothing.
  std::string base = current_blob;
  if (cursor.aligned_blob) {
    base = *cursor.aligned_blob;
  } else if (operation) {
    base = operation->after_blob;
  } else if (!cursor.operation_id) {
    auto start = state_before_every_step(root, cursor, index_connections_.get());
    if (!start) return start.error();
    if (*start) base = **start;
  }
  if (base == current_blob) return {};

  // A recorded state whose files are damaged is left as it is: the project opens as found, and
  // whatever needs that state later says which file it lacks.
  auto recorded = read_state(root, base, cache_for(root));
  if (!recorded) {
    report_history_notice("left the project's changes unrecorded: " + recorded.error().message());
    return {};
  }
  return record_difference(root, cursor, std::move(recorded).value(), standing->snapshot(project), current_blob);
}

HistoryStatus ProjectHistoryStore::continue_from_newest_step(const fs::path& root, const model::Project& project,
                                                             const Standing& standing) {
  const HistoryCursor& cursor = standing.cursor;
  auto operations = list_operations(root);
  if (!operations) return operations.error();
  // Newest first; of steps recorded in the same millisecond, one that no other step follows.
  std::set<std::string> followed;
  for (const HistoryOperation& operation : *operations) {
    if (operation.parent_id) followed.insert(*operation.parent_id);
  }
  std::stable_partition(operations->begin(), operations->end(),
                        [&](const HistoryOperation& operation) { return !followed.contains(operation.id); });
  std::stable_sort(operations->begin(), operations->end(), [](const HistoryOperation& a, const HistoryOperation& b) {
    return parse_unix_millis(a.created_at).value_or(0) > parse_unix_millis(b.created_at).value_or(0);
  });
  for (const HistoryOperation& newest : *operations) {
    auto recorded = read_state(root, newest.after_blob, cache_for(root));
    if (!recorded) {
      report_history_notice("passed over a history step that cannot be read: " + recorded.error().message());
      continue;
    }
    // The cursor stands on that step first, so that a difference becomes the step after it.
    auto on_step = write_cursor(origin_id_, root, cursor.sequence, newest.id, {}, std::nullopt);
    if (!on_step) return on_step.error();
    return record_difference(root, *on_step, std::move(recorded).value(), standing.snapshot(project), standing.blob);
  }
  // Nothing usable: the folder as found is the history's first state, with nothing to undo.
  auto first = first_checkpoint_blob(root);
  if (!first) return first.error();
  if (*first == standing.blob) return {};
  auto aligned = write_cursor(origin_id_, root, cursor.sequence, std::nullopt, {}, standing.blob);
  if (!aligned) return aligned.error();
  return {};
}

HistoryStatus ProjectHistoryStore::record_difference(const fs::path& root, const HistoryCursor& cursor,
                                                     ProjectSnapshot recorded, ProjectSnapshot current,
                                                     const std::string& current_blob) {
  // The recorded state is another project's (its history copied into this folder, or restored
  // from the backup of another): no step leads from it, as one undo would put that project's
  // files in place of this one's. This project's steps begin from the folder as it is.
  if (!recorded.project.id.empty() && !current.project.id.empty() && recorded.project.id != current.project.id) {
    report_history_notice("the history of " + root.string() + " was recorded for another project (id " +
                          recorded.project.id + "); this project's steps begin from the folder as it is");
    auto aligned = write_cursor(origin_id_, root, cursor.sequence, std::nullopt, {}, current_blob);
    if (!aligned) return aligned.error();
    return {};
  }
  // A difference in settings alone, or in what the files do not keep: the cursor learns the
  // current state's blob.
  if (files_hold_state(recorded, current)) {
    auto moved = write_cursor(origin_id_, root, cursor.sequence, cursor.operation_id, cursor.redo_operation_ids,
                              current_blob);
    if (!moved) return moved.error();
    return {};
  }
  auto recorded_step = record_operation(root, kExternalChangesLabel, std::move(recorded), std::move(current));
  if (!recorded_step) return recorded_step.error();
  return {};
}

HistoryResult<std::vector<HistoryEntry>> ProjectHistoryStore::list_timeline(const fs::path& root) {
  return read_history_timeline(root, index_connections_.get());
}

HistoryResult<ProjectSnapshot> ProjectHistoryStore::project_at_history_point(const fs::path& root,
                                                                             std::string_view entry) {
  return read_history_point(root, entry, index_connections_.get());
}

HistoryResult<HistoryEntry> ProjectHistoryStore::create_snapshot_tag(const fs::path& root, std::string_view name,
                                                                     const model::Project& project) {
  auto tag_name = snapshot_tag_name(name);
  if (!tag_name) return tag_name.error();
  if (auto format = check_history_format(root); !format) return format.error();
  if (auto ensured = ensure_history(root, project); !ensured) return ensured.error();
  return tag_history_state(
      root, origin_id_, *tag_name, [&] { return snapshot_project(root, project); }, index_connections_.get());
}

HistoryResult<std::vector<HistorySearchHit>> ProjectHistoryStore::search_history(const fs::path& root,
                                                                                 std::string_view phrase) {
  return search_history_texts(root, phrase);
}

HistoryStatus ProjectHistoryStore::copy_history_to_project(const fs::path& root, std::string_view entry,
                                                           const fs::path& target, const ProjectSnapshot& written) {
  if (auto copied = copy_history_into(root, origin_id_, entry, target, index_connections_.get()); !copied) {
    return copied;
  }
  // The states copied name the project they were recorded from; the target's files hold it under
  // its own id and name, which the cursor names once stored, as a comparison on opening would.
  auto blob = prepare(target, written.project, written.side_files);
  // The target is a folder being made (set in place by a rename): nothing of it is kept.
  forget_project(target);
  if (!blob) return blob.error();
  auto cursor = read_current_cursor(origin_id_, target);
  if (!cursor) return cursor.error();
  auto aligned = write_cursor(origin_id_, target, cursor->sequence, cursor->operation_id, {}, *blob);
  if (!aligned) return aligned.error();
  return {};
}

}  // namespace norvi::history
