#include "history/blobs/blob_store.hpp"

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/at_once.hpp"
#include "core/records/history_views.hpp"
#include "history/blobs/blob_archive.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "platform/files.hpp"
#include "platform/file_sync.hpp"

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

// Whether the file at `path` opens as a ZIP archive with at least one entry. Reads only the
// archive's directory, not its data.
bool blob_file_usable(const fs::path& path) {
  int error_code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error_code);
  if (archive == nullptr) return false;
  const bool usable = zip_get_num_entries(archive, 0) > 0;
  zip_discard(archive);
  return usable;
}

HistoryError manifest_error(std::string_view id, const std::string& text) {
  return HistoryError::Malformed(fmt::format("snapshot manifest {}: {}", id, text));
}

// Manifest blob ids become paths: the base and every object must name a blob.
std::optional<std::string> invalid_manifest_blob(const SnapshotManifest& manifest) {
  if (manifest.base && !is_valid_blob_id(*manifest.base)) return *manifest.base;
  for (const auto& [name, blob] : manifest.objects) {
    if (!is_valid_blob_id(blob)) return blob;
  }
  return std::nullopt;
}

// Whether a new delta against a base whose chain holds `base_length` manifests stays within
// the longest chain written.
bool delta_fits(std::optional<std::size_t> base_length) {
  return base_length && *base_length < kMaxManifestChainLength;
}

// The manifests in the chain of `id` (this one included), counted up to the longest chain
// written; none when one of them does not read or the chain is longer.
std::optional<std::size_t> chain_length(const fs::path& root, const std::string& id) {
  std::string link = id;
  for (std::size_t count = 1; count <= kMaxManifestChainLength; ++count) {
    auto manifest = read_snapshot_manifest(root, link);
    if (!manifest) return std::nullopt;
    if (!manifest->base) return count;
    link = *manifest->base;
  }
  return std::nullopt;
}

// The manifests of a chain, top first, read down to one without a base or, when `kept` holds
// one of the bases, down to that base; past 32 base links in all, the chain is malformed.
struct ReadChain {
  std::vector<std::pair<std::string, SnapshotManifest>> manifests;
  std::shared_ptr<const FoldedManifest> base;
  std::size_t length = 0;  // the manifests read and those of the base's chain
};

HistoryResult<ReadChain> read_chain(const fs::path& root, std::string_view manifest_id, const FoldedManifests* kept) {
  ReadChain chain;
  std::string id(manifest_id);
  for (;;) {
    if (chain.manifests.size() > kMaxManifestBaseLinks) {
      return HistoryError::Malformed("history manifest chain exceeds limit");
    }
    auto manifest = read_snapshot_manifest(root, id);
    if (!manifest) return manifest.error();
    chain.manifests.emplace_back(id, std::move(manifest).value());
    if (!chain.manifests.back().second.base) break;
    id = *chain.manifests.back().second.base;
    if (kept != nullptr && (chain.base = kept->find(id)) != nullptr) break;
  }
  chain.length = chain.manifests.size() + (chain.base != nullptr ? chain.base->length() : 0);
  if (chain.length > kMaxManifestBaseLinks + 1) return HistoryError::Malformed("history manifest chain exceeds limit");
  return chain;
}

// A full manifest's text is the text of one without objects with the entries, joined by ",",
// put between its braces: the part up to them and the part after.
struct FullManifestFrame {
  std::string before;
  std::string after;
};

const FullManifestFrame& full_manifest_frame() {
  static const FullManifestFrame frame = [] {
    const std::string empty = records::write_snapshot_manifest_compact(SnapshotManifest{});
    const std::size_t braces = empty.rfind("{}");
    return FullManifestFrame{empty.substr(0, braces + 1), empty.substr(braces + 1)};
  }();
  return frame;
}

// One entry of a full manifest's objects, as the manifest writer writes it.
std::string full_manifest_entry(const std::string& name, const std::string& blob) {
  SnapshotManifest one;
  one.objects.emplace(name, blob);
  const std::string text = records::write_snapshot_manifest_compact(one);
  const FullManifestFrame& frame = full_manifest_frame();
  return text.substr(frame.before.size(), text.size() - frame.before.size() - frame.after.size());
}

void forget(BlobCache& cache) {
  cache.objects.clear();
  cache.chains.clear();
  cache.recent_full.clear();
  cache.last_change.reset();
  cache.seen.reset();
}

}  // namespace

bool BlobCache::check(const fs::path& root) {
  std::error_code ec;
  const auto now = fs::last_write_time(history_blobs_dir(root), ec);
  if (!ec && seen == now) return true;
  // Before anything was noted the records were read just now; after, the folder changed.
  if (seen || ec) {
    held.clear();
    held_state.reset();
  }
  forget(*this);
  return false;
}

void BlobCache::hold_recorded(const fs::path& root, std::string_view manifest_id) {
  auto folded = chains.load(root, manifest_id);
  if (!folded) return;
  const ObjectMap& objects = (*folded)->objects();
  held.reserve(held.size() + objects.size());
  for (const auto& [name, blob] : objects) held.insert(blob);
  held_state = (*folded)->shared_objects();
  // A full manifest of the current version is what storing its objects in full writes (its text
  // is made of the objects alone): it counts as one stored lately, so that the same state stored
  // in full again is named by it without being written out and hashed.
  const SnapshotManifest& manifest = (*folded)->manifest();
  if (!manifest.base && manifest.version == records::kSnapshotManifestVersion && (*folded)->length() == 1) {
    recent_full.emplace_front(std::string(manifest_id), *folded);
    if (recent_full.size() > kRecentFullManifests) recent_full.pop_back();
  }
}

void BlobCache::note(const fs::path& root) {
  std::error_code ec;
  const auto now = fs::last_write_time(history_blobs_dir(root), ec);
  if (ec) {
    held.clear();
    held_state.reset();
    forget(*this);
  } else {
    seen = now;
  }
}

HistoryResult<std::string> store_object(const fs::path& root, const std::string& name, std::string bytes,
                                        BlobCache* cache) {
  if (cache == nullptr) return write_object_blob(root, bytes);
  const auto known = cache->objects.find(name);
  if (known != cache->objects.end() && known->second.bytes == bytes) return known->second.blob;
  auto blob = write_object_blob(root, bytes, *cache);
  if (!blob) return blob;
  cache->objects.insert_or_assign(name, BlobCache::Object{std::move(bytes), *blob});
  return blob;
}

bool BlobCache::folder_as_noted(const fs::path& root) const {
  std::error_code ec;
  const auto now = fs::last_write_time(history_blobs_dir(root), ec);
  return !ec && seen == now;
}

fs::path blob_file_path(const fs::path& root, std::string_view blob_id) {
  return history_blobs_dir(root) / (std::string(blob_id) + ".zip");
}

namespace {

// The object blobs written without a flush of their own, by blobs folder, until a manifest is
// stored there: a manifest reaches the disk only after every object it may name.
class UnflushedBlobs {
 public:
  // Whether the folder was made and checked by an earlier object written into it.
  bool folder_ready(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    return folders_.count(folder) != 0;
  }
  // How many of the folder's blobs wait for a flush.
  std::size_t waiting(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    const auto found = folders_.find(folder);
    return found == folders_.end() ? 0 : found->second.size();
  }
  void add(const fs::path& folder, fs::path file) {
    std::lock_guard lock(mutex_);
    folders_[folder].push_back(std::move(file));
  }
  // Makes the folder's unflushed blobs durable; on failure they stay listed for the next try.
  HistoryStatus flush(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    auto found = folders_.find(folder);
    if (found == folders_.end()) return {};
    if (Status synced = platform::sync_written_files(folder, found->second); !synced) {
      return cannot_write(folder, synced.message());
    }
    folders_.erase(found);
    return {};
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, std::vector<fs::path>> folders_;
};

UnflushedBlobs& unflushed_blobs() {
  static UnflushedBlobs blobs;
  return blobs;
}

enum class BlobFlush { now, with_manifest };

// From this many blobs waiting for the flush before a blob, that blob is made ready beside it.
constexpr std::size_t kBlobsFlushedAside = 64;

HistoryResult<std::string> write_blob_with(const fs::path& root, std::string_view content,
                                           RunBlobEncoder* encoder, std::span<const std::size_t> boundaries,
                                           BlobFlush flush, const BlobCache* recorded = nullptr,
                                           std::string digested = {}) {
  const fs::path folder = history_blobs_dir(root);
  const auto digest = [&] { return encoder != nullptr ? encoder->sha256_hex(content) : sha256_hex(content); };
  const auto pack = [&] {
    return encoder != nullptr ? encoder->archive(content, boundaries) : encode_blob_archive(content);
  };
  std::string id = std::move(digested);
  std::optional<Result<std::string>> packed;
  if (flush == BlobFlush::now) {
    HistoryStatus flushed;
    if (unflushed_blobs().waiting(folder) >= kBlobsFlushedAside) {
      // Many blobs take a while to reach the disk: this one is hashed and packed meanwhile, and
      // written only once they are there.
      base::both_at_once(
          [&] {
            if (id.empty()) id = digest();
            if (content.size() <= kMaxBlobContentBytes) packed = pack();
          },
          [&] { flushed = unflushed_blobs().flush(folder); });
    } else {
      flushed = unflushed_blobs().flush(folder);
    }
    if (!flushed) return flushed.error();
  }
  if (id.empty()) id = digest();
  // Named by a durable manifest of the folder: there, and on the disk.
  if (recorded != nullptr && recorded->held.contains(id)) return id;
  const fs::path path = blob_file_path(root, id);
  std::error_code ec;
  const bool there = fs::exists(fs::status(path, ec));
  if (there) {
    if (blob_file_usable(path)) {
      // Another writer may have left it unflushed.
      if (flush == BlobFlush::with_manifest) unflushed_blobs().add(folder, path);
      return id;
    }
    report_history_notice("rewrote damaged history blob " + path_text(path));
  }
  if (content.size() > kMaxBlobContentBytes) {
    return HistoryError::Write(
        fmt::format("content of {} bytes exceeds the limit of {} bytes", content.size(), kMaxBlobContentBytes));
  }
  Result<std::string> archive = packed ? std::move(*packed) : pack();
  if (!archive) return HistoryError::Write(archive.message());
  if (flush == BlobFlush::now) {
    if (auto written = write_atomic(path, *archive); !written) return written.error();
    return id;
  }
  const bool folder_ready = unflushed_blobs().folder_ready(folder);
  // A new blob is named only once it is whole; one found damaged is replaced.
  bool written_new = false;
  if (!there) {
    auto made = write_new_unsynced(path, *archive, folder_ready);
    if (!made) return made.error();
    // Another writer may have stored the same content meanwhile.
    written_new = *made || blob_file_usable(path);
  }
  if (!written_new) {
    if (auto written = write_atomic_unsynced(path, *archive, folder_ready); !written) return written.error();
  }
  unflushed_blobs().add(folder, path);
  return id;
}

}  // namespace

HistoryResult<std::string> write_blob(const fs::path& root, std::string_view content) {
  return write_blob_with(root, content, nullptr, {}, BlobFlush::now);
}

HistoryResult<std::string> write_blob(const fs::path& root, std::string_view content,
                                      RunBlobEncoder& encoder, std::span<const std::size_t> boundaries) {
  return write_blob_with(root, content, &encoder, boundaries, BlobFlush::now);
}

HistoryResult<std::string> write_object_blob(const fs::path& root, std::string_view content) {
  return write_blob_with(root, content, nullptr, {}, BlobFlush::with_manifest);
}

HistoryResult<std::string> write_object_blob(const fs::path& root, std::string_view content, const BlobCache& cache) {
  return write_blob_with(root, content, nullptr, {}, BlobFlush::with_manifest, &cache);
}

HistoryResult<std::string> write_digested_object_blob(const fs::path& root, std::string_view content,
                                                      std::string blob_id, const BlobCache& cache) {
  return write_blob_with(root, content, nullptr, {}, BlobFlush::with_manifest, &cache, std::move(blob_id));
}

HistoryResult<std::string> read_blob(const fs::path& root, std::string_view blob_id) {
  if (!is_valid_blob_id(blob_id)) return HistoryError::Malformed(fmt::format("invalid blob id \"{}\"", blob_id));
  const fs::path path = blob_file_path(root, blob_id);
  // Only a regular file within the bound: a FIFO or a device at a blob's place never holds an undo.
  auto bytes = platform::read_regular_file(path, kMaxBlobFileBytes);
  if (!bytes) return read_failure(path, bytes.message());
  bool misdeclared = false;
  auto content = decode_blob_archive(*bytes, kMaxBlobContentBytes, &misdeclared);
  if (!content) {
    // An archive whose entry holds more than it declares was not written by this store.
    if (misdeclared) return HistoryError::Malformed(fmt::format("blob {}: {}", blob_id, content.message()));
    return read_failure(path, content.message());
  }
  // A blob's name is the digest of its content: bytes that do not match it are not that blob
  // (a damaged or replaced file), however well they unpack.
  if (sha256_hex(*content) != blob_id) return read_failure(path, "content does not match the blob's name");
  return std::move(content).value();
}

HistoryResult<SnapshotManifest> read_snapshot_manifest(const fs::path& root, std::string_view manifest_id) {
  auto bytes = read_blob(root, manifest_id);
  if (!bytes) return bytes.error();
  auto manifest = records::snapshot_manifest_from_json(*bytes);
  if (!manifest) return manifest_error(manifest_id, manifest.message());
  if (auto version = records::check_snapshot_manifest_version(*manifest); !version) {
    return HistoryError::Malformed(version.message());
  }
  if (const auto invalid = invalid_manifest_blob(*manifest)) {
    return manifest_error(manifest_id, fmt::format("invalid blob id \"{}\"", *invalid));
  }
  return std::move(manifest).value();
}

HistoryResult<ObjectMap> load_manifest_chain(const fs::path& root, std::string_view manifest_id) {
  auto chain = read_chain(root, manifest_id, nullptr);
  if (!chain) return chain.error();
  auto& manifests = chain->manifests;
  ObjectMap objects(std::move(manifests.back().second.objects));
  for (auto it = manifests.rbegin() + 1; it != manifests.rend(); ++it) merge_manifest_objects(objects, it->second);
  return objects;
}

FoldedManifest::FoldedManifest(SnapshotManifest manifest, std::shared_ptr<const FoldedManifest> base,
                               std::size_t length)
    : manifest_(std::move(manifest)), base_(std::move(base)), length_(length) {}

FoldedManifest::FoldedManifest(ObjectMap objects, std::size_t length)
    : length_(length), folded_(std::make_shared<const ObjectMap>(std::move(objects))) {}

FoldedManifest::FoldedManifest(SharedObjectMap objects, std::size_t length)
    : length_(length), folded_(std::move(objects)) {}

FoldedManifest::FoldedManifest(SnapshotManifest manifest, SharedObjectMap objects, std::size_t length)
    : manifest_(std::move(manifest)), length_(length), folded_(std::move(objects)) {}

const std::string* FoldedManifest::find(const std::string& name) const {
  for (const FoldedManifest* level = this; level != nullptr; level = level->base_.get()) {
    if (level->folded_) {
      const auto found = level->folded_->find(name);
      return found == level->folded_->end() ? nullptr : &found->second;
    }
    if (const auto found = level->manifest_.objects.find(name); found != level->manifest_.objects.end()) {
      return &found->second;
    }
    // A chain's first manifest is complete: what it lacks, the folded map lacks.
    if (!level->base_) return nullptr;
    const auto& removed = level->manifest_.removed;
    if (std::find(removed.begin(), removed.end(), name) != removed.end()) return nullptr;
  }
  return nullptr;
}

const ObjectMap& FoldedManifest::objects() const {
  if (folded_) return *folded_;
  if (!base_) {
    // A whole manifest of its own: its map as read, kept from then on.
    folded_ = std::make_shared<const ObjectMap>(manifest_.objects);
    return *folded_;
  }
  {
    // Down to the nearest manifest whose map is whole, then its map with the deltas above it.
    std::vector<const FoldedManifest*> above;
    const FoldedManifest* whole = this;
    while (whole->base_ && !whole->folded_) {
      above.push_back(whole);
      whole = whole->base_.get();
    }
    ObjectMap objects = whole->objects();
    for (auto it = above.rbegin(); it != above.rend(); ++it) merge_manifest_objects(objects, (*it)->manifest_);
    folded_ = std::make_shared<const ObjectMap>(std::move(objects));
  }
  return *folded_;
}

SharedObjectMap FoldedManifest::shared_objects() const {
  if (!folded_) objects();
  return folded_;
}

HistoryResult<std::shared_ptr<const FoldedManifest>> FoldedManifests::load(const fs::path& root,
                                                                           std::string_view manifest_id) {
  if (auto found = find(manifest_id)) return found;
  auto chain = read_chain(root, manifest_id, this);
  if (!chain) return chain.error();
  std::shared_ptr<const FoldedManifest> folded = std::move(chain->base);
  std::size_t length = chain->length - chain->manifests.size();
  for (auto it = chain->manifests.rbegin(); it != chain->manifests.rend(); ++it) {
    folded = std::make_shared<const FoldedManifest>(std::move(it->second), std::move(folded), ++length);
    keep(it->first, folded);
  }
  return folded;
}

void FoldedManifests::keep(const std::string& manifest_id, std::shared_ptr<const FoldedManifest> folded) {
  if (capacity_ == 0) return;
  if (auto found = kept_.find(manifest_id); found != kept_.end()) {
    found->second = std::move(folded);
    return;
  }
  while (kept_.size() >= capacity_) {
    kept_.erase(order_.front());
    order_.pop_front();
  }
  kept_.emplace(manifest_id, std::move(folded));
  order_.push_back(manifest_id);
}

std::shared_ptr<const FoldedManifest> FoldedManifests::find(std::string_view manifest_id) const {
  const auto found = kept_.find(manifest_id);
  return found == kept_.end() ? nullptr : found->second;
}

void FoldedManifests::clear() {
  kept_.clear();
  order_.clear();
}

void merge_manifest_objects(ObjectMap& objects, const SnapshotManifest& manifest) {
  for (const auto& name : manifest.removed) objects.erase(name);
  for (const auto& [name, blob] : manifest.objects) objects.insert_or_assign(name, blob);
}

SnapshotManifest snapshot_manifest_delta(std::string_view base_id, const ObjectMap& base_objects,
                                         const ObjectMap& objects) {
  SnapshotManifest delta;
  delta.version = records::kSnapshotManifestVersion;
  delta.base = std::string(base_id);
  // Both maps ascend by name: one walk through the two finds what is new, changed and gone.
  auto in_base = base_objects.begin();
  for (const auto& [name, blob] : objects) {
    while (in_base != base_objects.end() && in_base->first < name) delta.removed.push_back((in_base++)->first);
    if (in_base != base_objects.end() && in_base->first == name) {
      if (in_base->second != blob) delta.objects.emplace_hint(delta.objects.end(), name, blob);
      ++in_base;
    } else {
      delta.objects.emplace_hint(delta.objects.end(), name, blob);
    }
  }
  for (; in_base != base_objects.end(); ++in_base) delta.removed.push_back(in_base->first);
  return delta;
}

namespace {

// The last text with the changed entries written anew, when `change` leads from its map to
// `objects` and each entry written keeps its length (a blob id always has 64 digits); none
// otherwise.
std::optional<std::string> patched_full_manifest_text(const ObjectMap& objects, const FullManifestText& last,
                                                      std::vector<std::size_t>& starts, const ObjectMapChange& change) {
  if (last.manifest == nullptr || !change.leads(last.manifest->objects(), objects) ||
      last.starts.size() != objects.size()) {
    return std::nullopt;
  }
  const FullManifestFrame& frame = full_manifest_frame();
  std::string text = last.text;
  for (const auto& [index, entry] : change.changed) {
    if (index >= last.starts.size()) return std::nullopt;
    const std::size_t begin = last.starts[index];
    const std::size_t end = index + 1 < last.starts.size() ? last.starts[index + 1] - 1 : text.size() - frame.after.size();
    const std::string fresh = full_manifest_entry(entry->first, entry->second);
    if (fresh.size() != end - begin) return std::nullopt;
    text.replace(begin, fresh.size(), fresh);
  }
  starts = last.starts;
  return text;
}

}  // namespace

std::string compose_full_manifest_text(const ObjectMap& objects, const FullManifestText* last,
                                       std::vector<std::size_t>& starts, const ObjectMapChange* change) {
  if (last != nullptr && change != nullptr) {
    if (auto patched = patched_full_manifest_text(objects, *last, starts, *change)) return std::move(*patched);
  }
  const FullManifestFrame& frame = full_manifest_frame();
  starts.clear();
  starts.reserve(objects.size());
  std::string text = frame.before;
  if (last != nullptr && last->manifest != nullptr) text.reserve(last->text.size() + 256);
  // Both maps ascend by name: one walk finds the entries the last text holds alike.
  const ObjectMap* known = last != nullptr && last->manifest != nullptr ? &last->manifest->objects() : nullptr;
  ObjectMap::const_iterator old;
  std::size_t old_index = 0;
  if (known != nullptr) old = known->begin();
  for (const auto& [name, blob] : objects) {
    if (!starts.empty()) text.push_back(',');
    starts.push_back(text.size());
    if (known != nullptr) {
      while (old != known->end() && old->first < name) {
        ++old;
        ++old_index;
      }
      if (old != known->end() && old->first == name && old->second == blob) {
        const std::size_t begin = last->starts[old_index];
        const std::size_t end = old_index + 1 < last->starts.size() ? last->starts[old_index + 1] - 1
                                                                      : last->text.size() - frame.after.size();
        text.append(last->text, begin, end - begin);
        continue;
      }
    }
    text.append(full_manifest_entry(name, blob));
  }
  text.append(frame.after);
  return text;
}

HistoryResult<std::string> write_snapshot_objects(const fs::path& root, SnapshotObjects objects,
                                                  const std::optional<std::string>& base, BlobCache* cache) {
  if (cache != nullptr) cache->check(root);
  ObjectMap stored;
  for (auto& [name, bytes] : objects) {
    auto blob = store_object(root, name, std::move(bytes), cache);
    if (!blob) return blob.error();
    stored.emplace(name, std::move(blob).value());
  }
  objects.clear();
  return store_snapshot_manifest(root, std::move(stored), base, cache);
}

HistoryResult<std::string> store_snapshot_manifest(const fs::path& root, ObjectMap stored,
                                                   const std::optional<std::string>& base, BlobCache* cache) {
  return store_snapshot_manifest(root, std::make_shared<const ObjectMap>(std::move(stored)), base, cache);
}

HistoryResult<std::string> store_snapshot_manifest(const fs::path& root, SharedObjectMap stored,
                                                   const std::optional<std::string>& base, BlobCache* cache) {
  // The base's folded map and chain length, from the cache when it has them.
  std::shared_ptr<const FoldedManifest> base_objects;
  std::optional<std::size_t> base_length;
  if (base) {
    if (auto known = cache != nullptr ? cache->chains.find(*base) : nullptr) {
      base_length = known->length();
      base_objects = std::move(known);
    } else if (base_length = chain_length(root, *base); delta_fits(base_length)) {
      auto loaded = load_manifest_chain(root, *base);
      if (!loaded) return loaded.error();
      base_objects = std::make_shared<const FoldedManifest>(std::move(loaded).value(), *base_length);
    }
  }
  const bool delta = base && delta_fits(base_length);
  if (!delta && cache != nullptr) {
    // The very map of a full manifest kept is found without comparing its entries.
    auto known = std::find_if(cache->recent_full.begin(), cache->recent_full.end(), [&](const auto& full) {
      return &full.second->objects() == stored.get();
    });
    // A map made from the one named before with some blobs changed is new, unless it went back
    // to an older state: that rare case costs only a manifest written out and hashed again.
    const bool changed_lately = cache->last_change && cache->last_change->to == stored;
    if (known == cache->recent_full.end() && !changed_lately) {
      known = std::find_if(cache->recent_full.begin(), cache->recent_full.end(),
                           [&](const auto& full) { return full.second->objects() == *stored; });
    }
    if (known != cache->recent_full.end()) {
      // A full manifest stored lately: its blob is there, unless the folder changed, which the
      // check before the objects were stored would have seen. The order stays that of storing:
      // a step stores the state after in full and then finds the state before, and the next
      // step finds this step's state after.
      cache->chains.keep(known->first, known->second);
      cache->note(root);
      return known->first;
    }
  }
  SnapshotManifest manifest;
  std::size_t length = 1;
  if (delta) {
    if (cache != nullptr && cache->last_change && cache->last_change->leads(base_objects->objects(), *stored)) {
      // The entries changed are the delta.
      manifest.version = records::kSnapshotManifestVersion;
      manifest.base = *base;
      for (const auto& [index, entry] : cache->last_change->changed) {
        manifest.objects.emplace_hint(manifest.objects.end(), entry->first, entry->second);
      }
    } else {
      manifest = snapshot_manifest_delta(*base, base_objects->objects(), *stored);
    }
    length = *base_length + 1;
  }
  // A full manifest is written out only where it differs from the one written last.
  std::vector<std::size_t> starts;
  std::string text;
  if (delta) {
    text = records::write_snapshot_manifest_compact(manifest);
  } else if (cache != nullptr) {
    text = compose_full_manifest_text(*stored, &cache->full_text, starts,
                                      cache->last_change ? &*cache->last_change : nullptr);
  } else {
    manifest.objects = stored->to_std_map();
    text = records::write_snapshot_manifest_compact(manifest);
  }
  auto written = cache != nullptr ? write_blob(root, text, *cache->encoder, starts) : write_blob(root, text);
  if (!written || cache == nullptr) return written;
  auto folded = delta ? std::make_shared<const FoldedManifest>(std::move(manifest), std::move(stored), length)
                      : std::make_shared<const FoldedManifest>(std::move(stored), length);
  if (!delta) {
    cache->recent_full.emplace_front(*written, folded);
    if (cache->recent_full.size() > BlobCache::kRecentFullManifests) cache->recent_full.pop_back();
    cache->full_text = FullManifestText{folded, std::move(text), std::move(starts)};
  }
  cache->chains.keep(*written, std::move(folded));
  cache->note(root);
  return written;
}

HistoryResult<SnapshotObjects> materialize_snapshot_objects(const fs::path& root, std::string_view manifest_id,
                                                            const BlobCache* cache) {
  auto map = load_manifest_chain(root, manifest_id);
  if (!map) return map.error();
  SnapshotObjects objects;
  for (const auto& [name, blob] : *map) {
    if (cache != nullptr) {
      const auto known = cache->objects.find(name);
      std::error_code ec;
      if (known != cache->objects.end() && known->second.blob == blob &&
          fs::is_regular_file(blob_file_path(root, blob), ec)) {
        objects.emplace(name, known->second.bytes);
        continue;
      }
    }
    auto bytes = read_blob(root, blob);
    if (!bytes) return bytes.error();
    objects.emplace(name, std::move(bytes).value());
  }
  return objects;
}

HistoryStatus collect_manifest_blobs(const fs::path& root, std::string_view manifest_id, std::set<std::string>& blobs) {
  std::string id(manifest_id);
  while (blobs.insert(id).second) {
    auto manifest = read_snapshot_manifest(root, id);
    if (!manifest) return manifest.error();
    for (const auto& [name, blob] : manifest->objects) blobs.insert(blob);
    if (!manifest->base) break;
    id = *manifest->base;
  }
  return {};
}

HistoryResult<std::string> resolve_history_point(const fs::path& root, std::string_view entry_id,
                                                 sqlite::ConnectionCache* index_connections) {
  constexpr std::string_view kTagPrefix = records::kSnapshotEntryIdPrefix;
  if (entry_id.starts_with(kTagPrefix)) {
    const std::string_view tag_id = entry_id.substr(kTagPrefix.size());
    auto tags = list_snapshot_tags(root);
    if (!tags) return tags.error();
    for (auto& tag : *tags) {
      if (tag.id == tag_id) return std::move(tag.target_blob);
    }
    return HistoryError::Malformed(fmt::format("snapshot {} is missing", tag_id));
  }
  auto operation = read_operation(root, entry_id, index_connections);
  if (!operation) return operation.error();
  return std::move(operation->after_blob);
}

}  // namespace norvi::history
