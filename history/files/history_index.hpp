#pragma once

// The operations index: a small SQLite database per project folder in the per-user cache
// folder ("norvi-history/indexes/<key>.sqlite") that maps operation ids to the paths of their
// files. It is a cache of the "operations" folder: rebuilt from the files, repaired by lookups
// that had to search the folder, and replaced when the database itself is damaged.
//
// The operations that use the index work on a connection kept from their last use in
// `connections`, the owner's (sqlite::ConnectionCache: the project store's caches hand theirs
// to the history recorder); without one, each connection closes after its use.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/records/history_views.hpp"
#include "history/files/history_error.hpp"
#include "history/files/history_files.hpp"
#include "store/sqlite/sqlite.hpp"

namespace norvi::history {

// The first 16 hexadecimal digits of the SHA-256 of the canonical path of the project folder
// (the path as given when it cannot be made canonical) and, when the folder is there, its
// device and inode: the index of one folder is never another's, neither at another path (a
// copy, a moved folder) nor at the same path (a folder put where another was).
std::string history_index_key(const std::filesystem::path& root);
// The index database file of a project. Only computes the path.
std::filesystem::path history_index_path(const std::filesystem::path& root);

// One open connection; closed when destroyed. Never shared between threads.
class HistoryIndexConnection {
 public:
  explicit HistoryIndexConnection(sqlite::Database db) : db_(std::move(db)) {}

  sqlite3* handle() const { return db_.handle(); }
  sqlite::Database& database() { return db_; }

 private:
  sqlite::Database db_;
};

// Opens (creating it and its folders when missing) the project's index; HistoryError::Write
// with the system's or SQLite's text. A connection waits up to 5 s for another's lock.
HistoryResult<HistoryIndexConnection> open_history_index(const std::filesystem::path& root);

// Adds or replaces the operation's row, pointing at `path`.
HistoryStatus insert_operation_row(const std::filesystem::path& root, const HistoryOperation& operation,
                                   const std::filesystem::path& path, sqlite::ConnectionCache* connections = nullptr);

// Finds the file of an operation just stored ("...-<id>.json" in "operations") and adds its
// row; HistoryError::Write "operation <id> file missing after write" when there is none.
HistoryStatus index_written_operation(const std::filesystem::path& root, const HistoryOperation& operation,
                                      sqlite::ConnectionCache* connections = nullptr);

// The operation with that id: through the index when its row names a file in this project's
// "operations" folder, else found in the folder (and the row repaired). HistoryError::Malformed
// "operation <id> is missing" when neither knows it; the file's own read or malformed error
// otherwise.
HistoryResult<HistoryOperation> read_operation(const std::filesystem::path& root, std::string_view operation_id,
                                               sqlite::ConnectionCache* connections = nullptr);

// Empties the index and fills it from the operation files (unreadable files left out; of two
// files with one id the first listed keeps the row).
HistoryStatus rebuild_history_index(const std::filesystem::path& root, sqlite::ConnectionCache* connections = nullptr);
// Makes the index hold the operation files `names` lists (the names in "operations", as
// list_operation_names gives them): the rows of files no longer listed are deleted and the
// files the index lacks are read and added, the rest is not read again. An added file holding
// an id the index already names rebuilds it, so that of two files with one id the first listed
// keeps the row.
HistoryStatus refresh_history_index(const std::filesystem::path& root, const std::vector<std::string>& names,
                                    sqlite::ConnectionCache* connections = nullptr);

// The operation files of "operations" as one listing saw them: their names, ascending, and the
// folder's modification time read before the listing. `settled` tells that the listing was
// made once that time lay far enough in the past (kSettledAfter) that a later change of the
// folder shows as a later time; until then an unchanged time proves nothing, since file systems
// stamp changes with a coarse clock.
struct OperationsSeen {
  std::vector<std::string> names;
  std::filesystem::file_time_type folder_time;
  bool settled = false;
  // Set once this process has written its own files there, each while the folder's time stood
  // as the names knew it: the moment (this process's clock) of the last of them.
  std::optional<std::chrono::steady_clock::time_point> own_write_at;

  static constexpr std::chrono::seconds kSettledAfter{3};
  // Whether the folder, as it is now, is the one this listing saw: the same modification time,
  // and a settled listing or own files written one after another less than kSettledAfter apart.
  // So steady work does not list the whole folder at every step; a file another process adds
  // unseen in the same tick of the file system's clock as the listing or one of the own files
  // shows at the first look once the own writes pause.
  bool still_current(const std::filesystem::path& root) const;
  // Takes in a file this process has just written there; `time_before` is the folder's time read
  // just before the write.
  void add_own(const std::filesystem::path& root, std::string name,
               std::optional<std::filesystem::file_time_type> time_before);

 private:
  bool current_at(std::optional<std::filesystem::file_time_type> time) const;
};
// The modification time of the "operations" folder; none when it cannot be read.
std::optional<std::filesystem::file_time_type> operations_folder_time(const std::filesystem::path& root);
HistoryResult<OperationsSeen> list_operation_names(const std::filesystem::path& root);

// The file a card of a loaded project was read from, as the store found it: its name in the
// cards folder and the stamp taken before it was read. The store gives one only where the
// file's times lay more than its settle window before that moment (the rule git applies to
// its index), so that any later change of the file shows in a new stamp.
struct CardFileStamp {
  std::string file;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const CardFileStamp&) const = default;
};
// Per card of a project's list, in its order, the stamp of its file; none where the store
// vouches for none.
using CardFileStamps = std::vector<std::optional<CardFileStamp>>;

// What a preparation named a card's object as, beside the stamp of the file the card was read
// from and the `basis` it was read on (what else a card read from its file depends on, see
// ProjectHistoryStore), kept in the index database: a later opening that finds the file with
// that stamp, on the same basis, takes the blob and byte count without writing the card out.
struct RecordedCardObject {
  CardFileStamp stamp;
  std::string basis;
  std::string blob;
  std::uint64_t size = 0;
  bool operator==(const RecordedCardObject&) const = default;
};
// By card id.
using CardObjectRecord = std::unordered_map<std::string, RecordedCardObject>;

// The record as the index holds it; empty without one.
HistoryResult<CardObjectRecord> read_card_object_record(const std::filesystem::path& root,
                                                        sqlite::ConnectionCache* connections = nullptr);
// Makes the record `now`, the index holding `before` (as read): the rows of the ids `now`
// lacks are deleted, those that differ written, in one transaction.
HistoryStatus update_card_object_record(const std::filesystem::path& root, const CardObjectRecord& before,
                                        const CardObjectRecord& now, sqlite::ConnectionCache* connections = nullptr);

// What the timeline lists for an operation, found from its states before and after: the cards
// and boards it changed. It depends on those states' blobs only, which never change, and is kept
// in the index database beside them, so that a long timeline is read again without comparing
// every step's states.
struct RecordedEntryChange {
  std::string before_blob;
  std::string after_blob;
  std::vector<records::HistoryEntryCard> cards;
  std::vector<records::HistoryEntryBoard> boards;
  bool operator==(const RecordedEntryChange&) const = default;
};
// By operation id.
using EntryChangeRecord = std::unordered_map<std::string, RecordedEntryChange>;

// The record as the index holds it; empty without one.
HistoryResult<EntryChangeRecord> read_entry_change_record(const std::filesystem::path& root,
                                                          sqlite::ConnectionCache* connections = nullptr);
// Adds (or replaces) the operations' rows, in one transaction.
HistoryStatus add_to_entry_change_record(const std::filesystem::path& root, const EntryChangeRecord& added,
                                         sqlite::ConnectionCache* connections = nullptr);

// The blob of the state a cursor stands on: its aligned blob, else its operation's after
// blob, else none.
HistoryResult<std::optional<std::string>> cursor_head_blob(const std::filesystem::path& root,
                                                           const HistoryCursor& cursor,
                                                           sqlite::ConnectionCache* connections = nullptr);

}  // namespace norvi::history
