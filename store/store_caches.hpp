#pragma once

// The caches of one project store: everything it keeps between calls, owned by the store and
// keyed by the folders it was used on (each key begins with the project root). One rule holds
// for every cache here: a kept value is only derived data, taken up again only after checking
// that it still describes the files it was made from; one that no longer does is dropped and
// made anew. A cache never changes an answer, it only saves work, so a store made with
// `StoreCaching::off`, which keeps nothing and reads and builds everything on every call,
// answers and writes exactly as one with them. What each cache holds and how it is checked:
//
// - files: the entity files of each folder as last read (store/folder_files_cache.hpp): a file is
//   taken from it while the folder's watch names no change of it, or, without a watch, while
//   its stamp is the one it had when it was read whole and settled. The filter files are kept by
//   name and stamp alone, for the marks of the record files (store/record_marks.hpp).
// - stems: the file stems last assigned in each entity folder and the ids and titles (or names)
//   they were assigned for: taken for the same ids and titles in the same order, and, where
//   each stem was its title as sanitised, for the same ids with a few titles changed to ones
//   whose keys no other stem has (the changed ones then take their titles as stems).
// - index rows: where each card's full-text row is in each search index file, as the write
//   transaction that kept it left the file (or as a load read it): taken while the file's
//   identity and change counter are the ones it left.
// - unique ids: per project root and kind, the ids of the list last found to hold each id once:
//   taken for a list of the same ids in the same places.
// - index connections: the open connections of the search indexes (sqlite::ConnectionCache): a
//   connection is given out again only while the file at its path is the one it opened (same
//   device and inode), and kept only after a use that succeeded, outside any transaction and
//   outside write-ahead-log mode. At most eight are kept by each store (the bound is per owner;
//   the app makes one store).
// - history index connections: the open connections of the history's operations indexes, by the
//   same rule and bound, which the store hands to the history recorder
//   (store::history_index_connections) so that the history layer keeps none of its own.
//
// Beside the caches, one mark that is not derived data: the project roots whose search index
// missed a save's rows (its file could not be written then), which the next save brings up to
// date. It is kept whatever the caching, and forgotten with the project: the next opening
// follows the card files anyway.
//
// Forgetting a project goes through every member (`members`, where each is named once): the
// memory kept goes on the disposing thread, the open connections close at once, so that no file
// of a closed project stays open (its medium can be unmounted).
//
// Safe to use from several threads: a value in use by one call is taken out, and a call made
// meanwhile starts anew.
//
// A value in use while its project is forgotten is kept again when its call ends; it stays only
// derived data, checked as above.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "core/base/per_file_cache.hpp"
#include "platform/folder_watch.hpp"
#include "store/folder_files_cache.hpp"
#include "store/sqlite/sqlite.hpp"

namespace norvi::store {

struct AssignedStems;  // store_writes.cpp
namespace search_index_db {
struct CachedRows;  // search_index_rows.cpp
}

class StoreCaches {
 public:
  explicit StoreCaches(StoreCaching caching = StoreCaching::on,
                       std::shared_ptr<const platform::FolderWatcher> watcher = nullptr)
      : on_(caching == StoreCaching::on),
        files_(std::move(watcher), on_ ? 2 * kFolders : 0),
        stems_(on_ ? kFolders : 0),
        index_rows_(on_ ? kFolders : 0),
        unique_ids_(on_ ? kFolders : 0),
        connections_(on_ ? kConnections : 0),
        history_index_connections_(on_ ? kConnections : 0) {}

  bool on() const { return on_; }

  // The index of the project at `root` missed a save's rows / was brought up to date again.
  void note_index_behind(const std::filesystem::path& root);
  void note_index_caught_up(const std::filesystem::path& root);
  bool index_behind(const std::filesystem::path& root) const;

  // Gives up everything kept for the project at `root` (every key within it, however the root
  // was spelled: as given, absolute or with its links resolved), so that a project no longer
  // open holds no memory here; the next call on it reads and builds anew. The folders' watches
  // close at once; the memory goes soon after, on the disposing thread (base::dispose_later).
  void forget_project(const std::filesystem::path& root);

  FolderFilesCaches& files() { return files_; }
  base::PerFileCache<std::shared_ptr<const AssignedStems>>& stems() { return stems_; }
  base::PerFileCache<std::shared_ptr<search_index_db::CachedRows>>& index_rows() { return index_rows_; }
  sqlite::ConnectionCache& connections() { return connections_; }
  sqlite::ConnectionCache& history_index_connections() { return history_index_connections_; }

  // The ids kept for the list of `Entity`s of the project at `root`, taken out; none when
  // there are none.
  template <class Id, class Entity>
  std::shared_ptr<const std::vector<Id>> take_unique_ids(const std::filesystem::path& root) {
    return std::static_pointer_cast<const std::vector<Id>>(
        unique_ids_.take(unique_ids_key<Entity>(root)).value_or(nullptr));
  }
  template <class Id, class Entity>
  void keep_unique_ids(const std::filesystem::path& root, std::shared_ptr<const std::vector<Id>> ids) {
    unique_ids_.keep(unique_ids_key<Entity>(root), std::move(ids));
  }

 private:
  static constexpr std::size_t kFolders = 8;
  static constexpr std::size_t kConnections = 8;

  template <class Entity>
  static std::string unique_ids_key(const std::filesystem::path& root) {
    return root.string() + '\n' + typeid(Entity).name();
  }

  // The roots marked by note_index_behind.
  class BehindIndexes {
   public:
    void mark(std::string root, bool behind);
    bool marked(const std::string& root) const;
    void forget_if(const std::function<bool(std::string_view)>& within);

   private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> roots_;
  };

  // Every member that holds something of a project, each once.
  auto members() {
    return std::tie(files_, stems_, index_rows_, unique_ids_, connections_, history_index_connections_,
                    behind_indexes_);
  }

  bool on_;
  FolderFilesCaches files_;
  base::PerFileCache<std::shared_ptr<const AssignedStems>> stems_;
  base::PerFileCache<std::shared_ptr<search_index_db::CachedRows>> index_rows_;
  base::PerFileCache<std::shared_ptr<const void>> unique_ids_;
  sqlite::ConnectionCache connections_;
  sqlite::ConnectionCache history_index_connections_;
  BehindIndexes behind_indexes_;
};

}  // namespace norvi::store
