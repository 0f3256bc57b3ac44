#pragma once

// What ProjectHistoryStore keeps of one project folder between calls; the recorder's own, not
// part of its interface.

#include <cstddef>
#include <optional>
#include <unordered_map>

#include "history/blobs/blob_store.hpp"
#include "history/files/history_index.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "platform/files.hpp"

namespace norvi::history {

// What the store knows of one project folder between calls: the blobs it stored, the cards it
// named and the operation files the index holds rows for, as last listed (none when unknown).
// Without caching there is none, and every call writes out and reads everything. Kept by the
// folder's path, it holds for the folder of `folder`'s identity only (none: not found when made).
// The card objects' record as read, beside the state the cursor names as the blobs cache holds
// it (BlobCache::held_state) and, for each row naming the blob of that state's entry for its
// card, the place of that entry among the state's card entries.
struct CardObjectsRead {
  CardObjectRecord record;
  SharedObjectMap state;
  std::unordered_map<const RecordedCardObject*, std::size_t> ranks;
};

struct FolderCache {
  std::optional<platform::FileIdentity> folder;
  BlobCache blobs;
  CardCache cards;
  std::optional<OperationsSeen> indexed;
  // The card objects' record as read while the project loaded (ProjectHistoryStore::
  // read_before_loading), for the preparation right after; any call between that keeps or
  // writes anything for the folder drops it.
  std::optional<CardObjectsRead> read_before_loading;
};

}  // namespace norvi::history
