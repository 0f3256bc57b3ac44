#pragma once

// The content-addressed blobs of a project's history and the snapshot manifests built on them.
//
// A blob is "blobs"/<sha256 of the content>.zip: a ZIP archive with one Deflate entry "o"
// (level 6, dated 1980-01-01 00:00, Unix mode 0644) holding the content. The id names the
// content, not the archive's bytes: a large full manifest written through the cache is
// compressed in runs (RunBlobEncoder), any other blob by the ZIP writer in one go. A snapshot is a
// manifest blob (compact SnapshotManifest JSON) that maps object names to blob ids, in full or
// as a delta against a base manifest; chains hold at most 32 manifests when written and are
// read up to 33.
//
// Turning a project into snapshot objects and back is the snapshot layer's; here a snapshot is
// its ordered map of object names to bytes.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/records/history_records.hpp"
#include "history/blobs/blob_archive.hpp"
#include "history/files/history_error.hpp"
#include "history/blobs/object_map.hpp"

namespace norvi::sqlite {
class ConnectionCache;
}

namespace norvi::history {

using records::SnapshotManifest;

// Object name -> bytes: the objects of one snapshot, ascending byte order of the names.
using SnapshotObjects = std::map<std::string, std::string>;
// ObjectMap (object name -> blob id): a folded manifest chain, see object_map.hpp.
// A folded map shared by the states and manifests that name the same objects; never changed.
using SharedObjectMap = std::shared_ptr<const ObjectMap>;
// One manifest of a chain as FoldedManifests keeps it: the manifest read and its kept base, so
// that a name is looked up down the chain without folding it; the whole folded map is made the
// first time it is asked for. Used from one thread at a time.
class FoldedManifest {
 public:
  FoldedManifest(SnapshotManifest manifest, std::shared_ptr<const FoldedManifest> base, std::size_t length);
  // A map folded elsewhere, standing for a chain of `length` manifests.
  FoldedManifest(ObjectMap objects, std::size_t length);
  FoldedManifest(SharedObjectMap objects, std::size_t length);
  // The same beside the manifest that made it (a delta, whose base is not kept), so that what
  // changed from the base is known without comparing the maps.
  FoldedManifest(SnapshotManifest manifest, SharedObjectMap objects, std::size_t length);

  std::size_t length() const { return length_; }  // manifests in the chain, this one included
  const SnapshotManifest& manifest() const { return manifest_; }
  // The blob the folded map names for `name`; none when it holds no such object.
  const std::string* find(const std::string& name) const;
  const ObjectMap& objects() const;
  // The same map as shared, folded the first time it is asked for.
  SharedObjectMap shared_objects() const;

 private:
  SnapshotManifest manifest_;
  std::shared_ptr<const FoldedManifest> base_;
  std::size_t length_;
  mutable std::shared_ptr<const ObjectMap> folded_;
};

// Folded manifests, at most `capacity` of them kept (the one kept longest goes first). Loading a
// manifest reads the chain down to a kept base (or to its full manifest) and keeps every
// manifest read, so a run of deltas costs one manifest read each, in either direction; the
// chain's length is counted through the kept base, so the fold limit holds as when the whole
// chain is read. A manifest handed out stays valid after it is let go.
class FoldedManifests {
 public:
  explicit FoldedManifests(std::size_t capacity) : capacity_(capacity) {}

  // The manifest, kept or read and then kept; the errors of load_manifest_chain.
  HistoryResult<std::shared_ptr<const FoldedManifest>> load(const std::filesystem::path& root,
                                                            std::string_view manifest_id);
  void keep(const std::string& manifest_id, std::shared_ptr<const FoldedManifest> folded);
  std::shared_ptr<const FoldedManifest> find(std::string_view manifest_id) const;
  void clear();

 private:
  std::size_t capacity_;
  std::map<std::string, std::shared_ptr<const FoldedManifest>, std::less<>> kept_;
  std::deque<std::string> order_;  // kept ids, oldest first
};

// How one map named by the cache was made from the one named before it: the same names, with
// the blobs of these entries changed (in the order of the names, each beside its place in that
// order), every other entry alike. Both maps are held, so that neither address is taken again.
struct ObjectMapChange {
  SharedObjectMap from;
  SharedObjectMap to;
  std::vector<std::pair<std::size_t, ObjectMap::const_iterator>> changed;

  bool leads(const ObjectMap& before, const ObjectMap& after) const {
    return from.get() == &before && to.get() == &after;
  }
};

// The text of a full manifest written, and where each of its entries begins, so that the next
// full manifest is written out only where its entries differ.
struct FullManifestText {
  std::shared_ptr<const FoldedManifest> manifest;  // the full manifest whose objects the text holds
  std::string text;
  std::vector<std::size_t> starts;  // one per object, in the order of the names
};

// The compact text of the full manifest (version 3, no base) of `objects`, as
// write_snapshot_manifest_compact gives it; the entries that `last` (when given) holds alike
// are copied from its text. Gives `starts` the offsets of the entries. With `change` made from
// the last text's map to `objects`, only the changed entries are written out.
std::string compose_full_manifest_text(const ObjectMap& objects, const FullManifestText* last,
                                       std::vector<std::size_t>& starts, const ObjectMapChange* change = nullptr);

// What this process last stored and folded in one history's blobs folder, so that a step does
// not hash, look up or fold again what did not change: the bytes and blob id of the last object
// of each name, and the folded map and chain length of the manifests it wrote or read. Only a
// cache: `check` empties it whenever the folder's modification time is not the one `note` saw
// after this process's own writes, that is when blobs were added or removed behind its back.
struct BlobCache {
  struct Object {
    std::string bytes;
    std::string blob;
  };
  std::map<std::string, Object, std::less<>> objects;
  FoldedManifests chains{8};
  // The full manifests written last (the latest first), so that a state stored in
  // full again, such as the state before a step that the step before stored as its state
  // after, is not written out and hashed again.
  static constexpr std::size_t kRecentFullManifests = 2;
  std::deque<std::pair<std::string, std::shared_ptr<const FoldedManifest>>> recent_full;
  std::optional<std::filesystem::file_time_type> seen;
  // Encodes and digests the full manifests, compressing again only the runs of entries that
  // differ from the manifest before and digesting from where it begins to differ.
  std::unique_ptr<RunBlobEncoder> encoder = std::make_unique<RunBlobEncoder>();
  // The text of the full manifest written last (none before the first); it depends on the
  // objects alone, so it stays when the cache is emptied.
  FullManifestText full_text;
  // How the map named last was made from the one named before, when only blobs changed.
  std::optional<ObjectMapChange> last_change;
  // The blobs the folder's own records name: the objects of the manifests a recorder read and
  // checked for the state its cursor stands on (`hold_recorded`). A manifest is written only
  // once every object it names is durable, so an object whose content digests to one of them
  // is there already, and is neither looked up nor written nor flushed again. Kept through the
  // cache's first check, emptied once the folder is seen to change behind the store's back.
  std::unordered_set<std::string> held;
  // The folded map of the manifest `hold_recorded` read last, whose every blob `held` holds;
  // none once `held` is emptied.
  SharedObjectMap held_state;

  // Adds the objects of the manifest's chain, read (and checked) through `chains`, to `held`,
  // and a full manifest of the current version to `recent_full`; a chain that cannot be read
  // adds nothing.
  void hold_recorded(const std::filesystem::path& root, std::string_view manifest_id);

  // Empties the cache unless the folder is as `note` last saw it; answers whether it kept it, so
  // that what is kept beside it goes too when it did not.
  bool check(const std::filesystem::path& root);
  void note(const std::filesystem::path& root);
  // Whether the folder is as `note` last saw it, so that every blob the cache names is there.
  bool folder_as_noted(const std::filesystem::path& root) const;
};

// The largest content a blob holds, written or read (decompressed). Larger content is refused
// when written, so that every stored blob can be read back; a larger entry is refused when read.
inline constexpr std::uint64_t kMaxBlobContentBytes = std::uint64_t{1} << 30;
// A blob's file: the content limit plus room for the archive around it.
inline constexpr std::uint64_t kMaxBlobFileBytes = kMaxBlobContentBytes + (std::uint64_t{1} << 20);
// Links followed when folding a manifest chain (33 manifests), and the longest chain written.
inline constexpr std::size_t kMaxManifestBaseLinks = 32;
inline constexpr std::size_t kMaxManifestChainLength = 32;

// The path of a blob's file (the id is not checked).
std::filesystem::path blob_file_path(const std::filesystem::path& root, std::string_view blob_id);

// Stores the content unless a readable blob of that id exists; answers the blob id. A blob file
// that does not open as a ZIP archive with an entry (torn by a crash) is written anew.
HistoryResult<std::string> write_blob(const std::filesystem::path& root, std::string_view content);
// The same, the content digested and encoded by `encoder`, its runs cut at `boundaries` (the
// same id and content; the archive's bytes are the encoder's).
HistoryResult<std::string> write_blob(const std::filesystem::path& root, std::string_view content,
                                      RunBlobEncoder& encoder, std::span<const std::size_t> boundaries = {});
// The same for one object of a state, whose file is not flushed on its own: the next write_blob
// into the same history (the manifest that names the object) first makes every object blob
// written so far durable together. A blob found already there is flushed with them.
HistoryResult<std::string> write_object_blob(const std::filesystem::path& root, std::string_view content);
// The same, except that a blob `cache` holds as recorded (BlobCache::held) is answered without a
// look at the folder.
HistoryResult<std::string> write_object_blob(const std::filesystem::path& root, std::string_view content,
                                             const BlobCache& cache);
// The same for content already digested: `blob_id` is `sha256_hex(content)`.
HistoryResult<std::string> write_digested_object_blob(const std::filesystem::path& root, std::string_view content,
                                                      std::string blob_id, const BlobCache& cache);

// The content of the blob: the first entry of its archive, whatever its name. Read errors for a
// missing or unreadable file, a damaged archive, a bad CRC or content over the size limit;
// HistoryError::Malformed "invalid blob id \"<id>\"" for an id that is not 64 hex digits.
HistoryResult<std::string> read_blob(const std::filesystem::path& root, std::string_view blob_id);

// The manifest stored in the blob (versions 2 and 3): HistoryError::Malformed
// "snapshot manifest <id>: <reader's text>" or "unsupported history snapshot version <n>".
HistoryResult<SnapshotManifest> read_snapshot_manifest(const std::filesystem::path& root,
                                                       std::string_view manifest_id);

// The folded object map of the manifest and its bases; HistoryError::Malformed
// "history manifest chain exceeds limit" past 32 base links.
HistoryResult<ObjectMap> load_manifest_chain(const std::filesystem::path& root, std::string_view manifest_id);

// Applies a manifest to a map: its "removed" names go, then its "objects" are set.
void merge_manifest_objects(ObjectMap& objects, const SnapshotManifest& manifest);

// The delta manifest (version 3) that turns the base's folded map into `objects`.
SnapshotManifest snapshot_manifest_delta(std::string_view base_id, const ObjectMap& base_objects,
                                         const ObjectMap& objects);

// The blob id of one object, stored unless the cache holds these bytes under the name (then
// neither hashed nor looked up); the bytes stored are kept.
HistoryResult<std::string> store_object(const std::filesystem::path& root, const std::string& name,
                                        std::string bytes, BlobCache* cache);

// Stores every object and a manifest, as a delta against `base` when the base's chain can be
// read and holds fewer than 32 manifests, else in full; answers the manifest's blob id. With a
// cache, objects whose bytes it holds under their name are named from it without being hashed
// again, and a kept base is not read; the files written are the same.
HistoryResult<std::string> write_snapshot_objects(const std::filesystem::path& root, SnapshotObjects objects,
                                                  const std::optional<std::string>& base,
                                                  BlobCache* cache = nullptr);

// The manifest half of write_snapshot_objects, for objects already stored (name -> blob id):
// the same manifest, written the same way. The caller has checked the cache against the folder
// (BlobCache::check) before storing the objects; a full manifest equal to the cache's last one
// is not written out again.
HistoryResult<std::string> store_snapshot_manifest(const std::filesystem::path& root, ObjectMap stored,
                                                   const std::optional<std::string>& base, BlobCache* cache);
// The same for a map that may be shared with other states: the folded manifest kept for the
// manifest shares it instead of copying it.
HistoryResult<std::string> store_snapshot_manifest(const std::filesystem::path& root, SharedObjectMap stored,
                                                   const std::optional<std::string>& base, BlobCache* cache);

// The objects a manifest records: the folded map with every blob read. With a cache, an object
// whose blob it holds the bytes of (under the object's name) is taken from it instead of being
// unpacked, as long as the blob's file is there.
HistoryResult<SnapshotObjects> materialize_snapshot_objects(const std::filesystem::path& root,
                                                            std::string_view manifest_id,
                                                            const BlobCache* cache = nullptr);

// Adds every blob the manifest's chain needs (manifests and objects) to `blobs`. A manifest
// already in the set ends the walk.
HistoryStatus collect_manifest_blobs(const std::filesystem::path& root, std::string_view manifest_id,
                                     std::set<std::string>& blobs);

// The manifest blob of a history entry: "tag:<id>" names a snapshot tag (its target blob;
// HistoryError::Malformed "snapshot <id> is missing" when no tag has the id), anything else an
// operation (its after blob, looked up on the operations index's connections, history_index.hpp).
HistoryResult<std::string> resolve_history_point(const std::filesystem::path& root, std::string_view entry_id,
                                                 sqlite::ConnectionCache* index_connections = nullptr);

}  // namespace norvi::history
