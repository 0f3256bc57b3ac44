// The reading side of a history folder: timeline, search, points, tags and copying a history
// into another project folder.

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/text.hpp"
#include "core/json/read.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/snapshots/history_compare.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/browse/history_browse.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "platform/files.hpp"

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

using records::HistoryEntryBoard;

// What one operation changed: the changed object names with the content each had after the
// operation (or before it, for an object the operation removed).
struct OperationChange {
  // The prefix filter of read_operation_change has been applied already, so these may be fewer
  // objects than the operation changed.
  std::vector<std::pair<std::string, std::string>> objects;  // name -> content
};

// Folded manifests one browsing call keeps: a whole chain (33 manifests) and a few more. The
// operations are read newest first, so a fold keeps the states below it for the older ones.
constexpr std::size_t kBrowseFoldedManifests = 40;

// The objects an operation changed whose names begin with one of `prefixes`, read in name
// order. An unloadable before state counts as empty. When the after state is a delta on the
// before state, as the recorder writes it, only the names the delta stores or removes can
// differ, and they are looked up down the two chains without folding either.
HistoryResult<OperationChange> read_operation_change(const fs::path& root, const HistoryOperation& operation,
                                                     FoldedManifests& folds,
                                                     std::initializer_list<std::string_view> prefixes) {
  // A before state that cannot be loaded is no error: the second branch below then compares with
  // an empty map. A failing after state ends the call.
  const auto before = folds.load(root, operation.before_blob);
  auto after = folds.load(root, operation.after_blob);
  if (!after) return after.error();
  const FoldedManifest& after_state = **after;

  std::vector<std::string> names;  // changed, in name order
  // These point into the two folded states instead of copying ids, so `before` and `after` have to
  // stay in place until the blobs are read at the end.
  std::vector<const std::string*> blobs;
  auto shown = [&](const std::string& name) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](auto p) { return name.starts_with(p); });
  };
  // Both conditions are needed: without a loaded before state there is nothing to look names up
  // in, and with another base the delta's names would not cover every difference from the before
  // state.
  if (before && after_state.manifest().base == operation.before_blob) {
    const FoldedManifest& before_state = **before;
    // The set merges the removed and the stored names, so a name found in both lists is looked at
    // once, and it gives the name order the callers are promised.
    std::set<std::string> candidates(after_state.manifest().removed.begin(), after_state.manifest().removed.end());
    for (const auto& [name, blob] : after_state.manifest().objects) candidates.insert(name);
    for (const std::string& name : candidates) {
      if (!shown(name)) continue;
      const std::string* now = after_state.find(name);
      const std::string* was = before_state.find(name);
      // Skips names without a real change. With blobs written as was/now: b1/b1 and none/none are
      // skipped, while b1/b2, none/b2 and b1/none are kept.
      if (now != nullptr ? (was != nullptr && *was == *now) : was == nullptr) continue;
      names.push_back(name);
      blobs.push_back(now != nullptr ? now : was);
    }
  } else {
    // Stands in for an unloadable before state, so that the comparison below needs no case of its
    // own. It is static because `before_map` is a reference to it.
    static const ObjectMap kNothing;
    const ObjectMap& after_map = after_state.objects();
    const ObjectMap& before_map = before ? (*before)->objects() : kNothing;
    for (const std::string& name : changed_snapshot_objects(before_map, after_map)) {
      if (!shown(name)) continue;
      auto in_after = after_map.find(name);
      names.push_back(name);
      // A name the after map lacks was removed, so its blob is taken from the before map, where
      // `at` would throw for a name that neither map holds.
      blobs.push_back(in_after != after_map.end() ? &in_after->second : &before_map.at(name));
    }
  }

  OperationChange change;
  // Contents are read last, for the filtered names alone. One unreadable blob fails the whole
  // change, so a caller does not get a partial list that looks complete.
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto content = read_blob(root, *blobs[i]);
    if (!content) return content.error();
    change.objects.emplace_back(std::move(names[i]), std::move(content).value());
  }
  return change;
}

// Unsigned decimal read of a stored time, up to 128 bits; anything else counts as 0.
unsigned __int128 created_at_key(std::string_view text) {
  // One leading plus is dropped, and a lone "+" then counts as 0. Comparing numbers rather than
  // text matters for the sort: as text, "9" would come after "10".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  unsigned __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// How many ancestors each operation has along its parents (a parent that is missing, or a loop
// in malformed records, ends the count).
std::unordered_map<std::string, std::size_t> chain_depths(const std::vector<HistoryOperation>& operations) {
  // With duplicate ids the first operation listed wins, since emplace leaves an existing key
  // alone. The pointers refer into `operations`, which must not change meanwhile.
  std::unordered_map<std::string, const HistoryOperation*> by_id;
  for (const HistoryOperation& operation : operations) by_id.emplace(operation.id, &operation);
  std::unordered_map<std::string, std::size_t> depths;
  for (const HistoryOperation& operation : operations) {
    std::vector<const HistoryOperation*> walk;
    std::size_t depth = 0;
    // Climbs from the operation towards its oldest ancestor, collecting those without a depth yet,
    // and stops at the first one whose depth is known. For c with parents b and a, the walk is c,
    // b, a; a later child d of c then walks one step and gets 2 + 1 = 3.
    for (const HistoryOperation* at = &operation; at != nullptr;) {
      if (const auto known = depths.find(at->id); known != depths.end()) {
        depth = known->second + 1;
        break;
      }
      // A walk longer than the list must have met some operation twice, so this is what ends a
      // loop of parents.
      if (walk.size() > operations.size()) break;
      walk.push_back(at);
      const auto parent = at->parent_id ? by_id.find(*at->parent_id) : by_id.end();
      at = parent == by_id.end() ? nullptr : parent->second;
    }
    // Numbers the walk from its oldest end: c, b, a gives a 0, b 1 and c 2. Where a loop put an
    // operation in the walk twice, emplace keeps the first number given.
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) depths.emplace((*it)->id, depth++);
  }
  return depths;
}

// The `false` marks a step as opposed to a tag. The two empty lists are the cards and boards,
// which read_history_timeline fills in.
HistoryEntry operation_entry(const HistoryOperation& operation) {
  return HistoryEntry{operation.id, operation.label, operation.created_at, false, {}, {}};
}

// The prefix keeps tag ids apart from operation ids in the one list, and copy_history_into tells
// the two kinds of entry by it. Tags carry no cards or boards.
HistoryEntry tag_entry(const HistorySnapshotTag& tag) {
  return HistoryEntry{std::string(records::kSnapshotEntryIdPrefix) + tag.id, tag.name, tag.created_at, true, {}, {}};
}

// A point whose recorded state cannot be read stays in the timeline, saying so.
HistoryEntry unreadable_entry(const HistoryOperation& operation) {
  // Id and time stay those of the operation, so the entry sorts to its usual place; the card and
  // board lists stay empty.
  HistoryEntry entry = operation_entry(operation);
  entry.label += " (this point cannot be read)";
  return entry;
}

// The file name an operation is copied under, rebuilt from its checked fields.
HistoryResult<std::string> copied_operation_name(const HistoryOperation& operation) {
  // The time must be 1 to 20 digits, room enough for any unsigned 64-bit number. This is stricter
  // than created_at_key: a leading plus, accepted for sorting, is refused here because the text
  // becomes part of a file name.
  const bool digits = !operation.created_at.empty() && operation.created_at.size() <= 20 &&
                      std::all_of(operation.created_at.begin(), operation.created_at.end(), base::is_ascii_digit);
  if (!is_valid_history_id(operation.origin_id) || !is_valid_history_id(operation.id) || !digits) {
    return HistoryError::Malformed(fmt::format("operation \"{}\" cannot be copied: invalid record name", operation.id));
  }
  return fmt::format("{}-{}-{}.json", operation.origin_id, operation.created_at, operation.id);
}

// Success is judged by the error code, not by the return value, because create_directories also
// returns false for a folder that exists already.
HistoryStatus create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return HistoryError::Write(ec.message());
  return {};
}

}  // namespace

// Takes the changes of each step from the record or else from its states, appends the tags, then
// sorts the whole. An unreadable step costs one entry its details, whereas a failure to list
// operations or tags fails the call.
HistoryResult<std::vector<HistoryEntry>> read_history_timeline(const fs::path& root,
                                                               sqlite::ConnectionCache* index_connections) {
  auto operations = list_operations(root);
  if (!operations) return operations.error();
  std::vector<HistoryEntry> entries;
  entries.reserve(operations->size());
  // The record is a cache: one that cannot be read is neither used nor added to.
  const HistoryResult<EntryChangeRecord> recorded = read_entry_change_record(root, index_connections);
  EntryChangeRecord added;
  // One cache serves the whole loop, so neighbouring operations can reuse each other's folded
  // states.
  FoldedManifests folds(kBrowseFoldedManifests);
  for (const HistoryOperation& operation : *operations) {
    HistoryEntry entry = operation_entry(operation);
    if (recorded) {
      const auto found = recorded->find(operation.id);
      // The record counts only if it names the same two states as the operation. Otherwise the
      // change is worked out again below and put into `added` under the same id.
      if (found != recorded->end() && found->second.before_blob == operation.before_blob &&
          found->second.after_blob == operation.after_blob) {
        entry.cards = found->second.cards;
        entry.boards = found->second.boards;
        entries.push_back(std::move(entry));
        continue;
      }
    }
    // A step that fails here is not put into `added`, so the next call tries to read it again.
    auto change = read_operation_change(root, operation, folds, {kCardObjectPrefix, kBoardObjectPrefix});
    if (!change) {
      report_history_notice(fmt::format("history point {} cannot be read: {}", operation.id,
                                        change.error().display_text()));
      entries.push_back(unreadable_entry(operation));
      continue;
    }
    for (const auto& [name, content] : change->objects) {
      if (name.starts_with(kCardObjectPrefix)) {
        // An object whose text does not parse as a card or board is left out of the entry without
        // failing the step.
        if (auto card = json::from_text<model::Card>(content)) {
          entry.cards.push_back({card->id, card->title, history_excerpt(card->body)});
        }
      } else if (auto board = json::from_text<model::Board>(content)) {
        entry.boards.push_back(HistoryEntryBoard{board->id, board->name});
      }
    }
    // With an unreadable record `added` stays empty, so the call after the loop has nothing to
    // add.
    if (recorded) added[operation.id] = {operation.before_blob, operation.after_blob, entry.cards, entry.boards};
    entries.push_back(std::move(entry));
  }
  if (HistoryStatus kept = add_to_entry_change_record(root, added, index_connections); !kept) {
    report_history_notice("the history timeline's record of each step's changes was not kept: " +
                          kept.error().message());
  }
  auto tags = list_snapshot_tags(root);
  if (!tags) return tags.error();
  for (const HistorySnapshotTag& tag : *tags) entries.push_back(tag_entry(tag));
  // Steps recorded within one millisecond share their time; the later of two such steps is the
  // one further down the chain of parents. A tag of the same time lists after the steps.
  const std::unordered_map<std::string, std::size_t> depths = chain_depths(*operations);
  // A tag gets depth 0, the same as an operation without ancestors. The order between those two
  // then rests on the tags having been appended last and on the sort being stable.
  const auto depth_of = [&](const HistoryEntry& entry) {
    if (entry.snapshot) return std::size_t{0};
    const auto found = depths.find(entry.id);
    return found == depths.end() ? 0 : found->second;
  };
  // Newest first, and at equal times the deeper step first: of two steps at time 1000 with depths
  // 4 and 5, the one with 5 is listed first. A sort that is not stable could put tags before steps
  // they tie with.
  std::stable_sort(entries.begin(), entries.end(), [&](const HistoryEntry& a, const HistoryEntry& b) {
    const auto a_time = created_at_key(a.created_at);
    const auto b_time = created_at_key(b.created_at);
    if (a_time != b_time) return a_time > b_time;
    return depth_of(a) > depth_of(b);
  });
  return entries;
}

HistoryResult<ProjectSnapshot> read_history_point(const fs::path& root, std::string_view entry,
                                                  sqlite::ConnectionCache* index_connections) {
  // An entry of either kind is first turned into the id of a manifest, so the rebuilding of the
  // project needs no knowledge of tags or operations.
  auto manifest = resolve_history_point(root, entry, index_connections);
  if (!manifest) return manifest.error();
  return materialize_snapshot(root, *manifest);
}

HistoryResult<std::string> snapshot_tag_name(std::string_view name) {
  // Trimming comes first, so that blanks around a name neither make an empty name pass nor count
  // towards its length.
  std::string trimmed(model::trim_white_space(name));
  if (trimmed.empty()) return HistoryError::Write("a snapshot needs a name");
  if (Status bounded = model::check_typed_name_length(trimmed, "a snapshot name"); !bounded) {
    return HistoryError::Write(bounded.message());
  }
  return trimmed;
}

// The name is stored as given: trimming and the length rule are the work of snapshot_tag_name,
// which a caller has to run before this.
HistoryResult<HistoryEntry> tag_history_state(const fs::path& root, std::string_view origin_id,
                                              const std::string& name,
                                              const std::function<HistoryResult<ProjectSnapshot>()>& current,
                                              sqlite::ConnectionCache* index_connections) {
  auto cursor = read_current_cursor(origin_id, root);
  if (!cursor) return cursor.error();
  auto head = cursor_head_blob(root, *cursor, index_connections);
  if (!head) return head.error();
  std::string target;
  // With a state under the cursor the tag just names that blob, and `current` is not called, which
  // spares building a snapshot.
  if (*head) {
    target = **head;
  } else {
    auto snapshot = current();
    if (!snapshot) return snapshot.error();
    auto written = write_snapshot(root, std::move(snapshot).value(), std::nullopt);
    if (!written) return written.error();
    target = std::move(written).value();
  }

  // The tag is stored after its target is known and written, so a failure on the way leaves no tag
  // that points to a state not yet stored.
  HistorySnapshotTag tag{model::new_record_id(), name, history_timestamp_now(), std::string(origin_id), target,
                         std::nullopt};
  auto path = snapshot_tag_file_path(root, tag.id);
  if (!path) return path.error();
  if (auto stored = store_snapshot_tag(*path, tag); !stored) return stored.error();
  return tag_entry(tag);
}

HistoryResult<std::vector<HistorySearchHit>> search_history_texts(const fs::path& root, std::string_view phrase) {
  std::vector<HistorySearchHit> hits;
  // A blank phrase is answered with an empty list rather than an error, before the folder is
  // touched.
  if (model::trim_white_space(phrase).empty()) return hits;
  auto operations = list_operations(root);
  if (!operations) return operations.error();
  // Kept across all operations. As they come newest first, the first report of a pair is its
  // newest, and older changes with the same text around the phrase are dropped.
  std::set<std::pair<std::string, std::string>> reported;  // (card id, excerpt)
  FoldedManifests folds(kBrowseFoldedManifests);
  for (const HistoryOperation& operation : *operations) {
    auto change = read_operation_change(root, operation, folds, {kCardObjectPrefix});
    if (!change) {
      report_history_notice(fmt::format("history point {} left out of a search: {}", operation.id,
                                        change.error().display_text()));
      continue;
    }
    // Titles as they stood after this operation (or before it, for a removed card), so a hit shows
    // the title of its own time.
    std::map<std::string, std::string> titles;
    std::vector<std::pair<std::string, std::string>> bodies;
    for (auto& [name, content] : change->objects) {
      auto card = json::from_text<model::Card>(content);
      if (!card) continue;
      titles[card->id] = card->title;
      bodies.emplace_back(card->id, std::move(card->body));
    }
    for (auto& hit : history_text_hits(operation.id, bodies, phrase)) {
      // The pair takes copies of both strings, which is why the excerpt can still be moved into
      // the hit on the next line.
      if (!reported.emplace(hit.card_id, hit.excerpt).second) continue;
      hits.push_back(HistorySearchHit{operation.id, {hit.card_id, titles[hit.card_id], std::move(hit.excerpt)}});
    }
  }
  return hits;
}

// Everything is read from `root` and written under `target`, with the cursor last. The first error
// ends the copy, and what was written up to then stays in the target.
HistoryStatus copy_history_into(const fs::path& root, std::string_view origin_id, std::string_view entry,
                                const fs::path& target, sqlite::ConnectionCache* index_connections) {
  // A history of a format this version does not know is not copied into one of its own.
  if (auto format = check_history_format(root); !format) return format.error();
  auto point = resolve_history_point(root, entry, index_connections);
  if (!point) return point.error();
  auto operations = list_operations(root);
  if (!operations) return operations.error();

  // The chain from the starting operation back to the oldest ancestor listed.
  std::optional<std::string> start;
  // A tag names a state, not a step, so the chain starts at the first listed operation that ended
  // in that state. If none did, `start` stays empty: no operation is copied, but the tagged state
  // still is.
  if (entry.starts_with(records::kSnapshotEntryIdPrefix)) {
    for (const auto& operation : *operations) {
      if (operation.after_blob == *point) {
        start = operation.id;
        break;
      }
    }
  } else {
    auto operation = read_operation(root, entry, index_connections);
    if (!operation) return operation.error();
    start = operation->id;
  }
  // The keys are views of the ids inside `operations`, which therefore must stay unchanged while
  // the maps are used.
  std::map<std::string_view, const HistoryOperation*> by_id;
  for (const auto& operation : *operations) by_id.emplace(operation.id, &operation);
  std::vector<const HistoryOperation*> chain;
  std::set<std::string_view> visited;
  // The walk ends at a step without a parent, at a parent that is not listed, or at one visited
  // before, so that a loop in the records cannot hold it.
  for (std::optional<std::string> next = start; next;) {
    auto found = by_id.find(*next);
    if (found == by_id.end() || !visited.insert(found->first).second) break;
    chain.push_back(found->second);
    next = found->second->parent_id;
  }

  for (const fs::path& folder :
       {history_operations_dir(target), history_cursors_dir(target), history_blobs_dir(target), history_tags_dir(target)}) {
    if (auto made = create_folder(folder); !made) return made.error();
  }
  if (auto format = store_history_format(history_dir(target) / kFormatV3FileName,
                                         records::HistoryFormat{records::kHistoryFormatVersion});
      !format) {
    return format.error();
  }

  // A set, because neighbouring steps share states (one's after is commonly the next one's before)
  // and manifests share objects; each blob is then copied once.
  std::set<std::string> blobs;
  // The point is collected on its own since a tagged state need not belong to any operation of the
  // chain.
  if (auto collected = collect_manifest_blobs(root, *point, blobs); !collected) return collected.error();
  for (const HistoryOperation* operation : chain) {
    for (const std::string& manifest : {operation->before_blob, operation->after_blob}) {
      if (auto collected = collect_manifest_blobs(root, manifest, blobs); !collected) return collected.error();
    }
    auto name = copied_operation_name(*operation);
    if (!name) return name.error();
    if (auto stored = store_history_operation(history_operations_dir(target) / *name, *operation); !stored) {
      return stored.error();
    }
  }
  for (const std::string& blob : blobs) {
    // The ids come out of stored manifests, so each is checked before a path is made from it. An
    // id that fails, or whose file is absent, is passed over and the copy goes on.
    if (!is_valid_blob_id(blob)) continue;
    const fs::path source = blob_file_path(root, blob);
    if (!fs::is_regular_file(source)) continue;
    auto bytes = platform::read_regular_file(source, kMaxBlobFileBytes);
    if (!bytes) return read_failure(source, bytes.error().message);
    if (auto written = write_atomic(blob_file_path(target, blob), *bytes); !written) return written.error();
  }

  auto tags = list_snapshot_tags(root);
  if (!tags) return tags.error();
  for (const HistorySnapshotTag& tag : *tags) {
    // A tag on a state that was not collected would point to nothing in the target, so it stays
    // behind.
    if (!blobs.contains(tag.target_blob)) continue;
    auto path = snapshot_tag_file_path(target, tag.id);
    if (!path) return path.error();
    if (auto stored = store_snapshot_tag(*path, tag); !stored) return stored.error();
  }

  // The front of the chain is the step the walk started from. With an empty chain the new cursor
  // stands on no step.
  std::optional<std::string> head;
  if (!chain.empty()) head = chain.front()->id;
  auto cursor = write_cursor(origin_id, target, 0, head, {}, std::nullopt);
  if (!cursor) return cursor.error();
  return {};
}

}  // namespace norvi::history
