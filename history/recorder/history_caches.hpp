#pragma once

// What ProjectHistoryStore keeps of one project folder between calls; the recorder's own, not
// part of its interface.

#include <optional>

#include "history/blobs/blob_store.hpp"
#include "history/files/history_index.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "platform/files.hpp"

namespace norvi::history {

// What the store knows of one project folder between calls: the blobs it stored, the cards it
// named and the operation files the index holds rows for, as last listed (none when unknown).
// Without caching there is none, and every call writes out and reads everything. Kept by the
// folder's path, it holds for the folder of `folder`'s identity only (none: not found when made).
struct FolderCache {
  std::optional<platform::FileIdentity> folder;
  BlobCache blobs;
  CardCache cards;
  std::optional<OperationsSeen> indexed;
  // The card objects' record as read while the project loaded (ProjectHistoryStore::
  // read_before_loading), for the preparation right after; any call between that keeps or
  // writes anything for the folder drops it.
  std::optional<CardObjectRecord> read_before_loading;
};

}  // namespace norvi::history
