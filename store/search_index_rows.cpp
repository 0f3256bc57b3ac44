// The full-text rows of a write transaction and the map of them a store keeps per index file
// (see `CardRows` in store/search_index_db.hpp and the index rows cache of store_caches.hpp).

#include "store/search_index_db.hpp"

#include "store/search_index_sql.hpp"
#include "store/store_caches.hpp"
#include "store/store_files.hpp"  // file_identity

#include <cstring>

namespace norvi::store::search_index_db {

// The map of an index file as a write transaction left it.
struct CachedRows {
  // Which file, and at which change counter, the map describes; `prepare` takes the map up only
  // when both equal what it reads from the file now.
  IndexFileState state;
  RowIds rows;
};

namespace {

// The state of the connection's database file, read through the connection's own file handle
// (opening and closing another descriptor of the file would drop the connection's locks). None
// when it cannot be read or the file is in write-ahead-log mode, where the counter is not kept.
std::optional<IndexFileState> read_file_state(SearchIndexConnection& index) {
  sqlite3_file* file = nullptr;
  // A handle with null `pMethods` has no open file behind it, so there is nothing to call `xRead`
  // on.
  if (sqlite3_file_control(index.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  unsigned char header[100] = {};
  // A file shorter than the 100-byte header, such as a new empty one, fails here as a short read
  // and so has no state.
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
  static constexpr char kMagic[] = "SQLite format 3";  // with its final NUL, 16 bytes
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
  // Bytes 18 and 19 are the format's write and read versions: 1 is rollback journal, 2 is
  // write-ahead log.
  if (header[18] != 1 || header[19] != 1) return std::nullopt;
  const char* name = sqlite3_db_filename(index.handle(), "main");
  if (name == nullptr || *name == '\0') return std::nullopt;
  std::optional<FileIdentity> identity = file_identity(name);
  if (!identity) return std::nullopt;
  // The counter is stored big-endian: bytes 0, 0, 1, 2 give 258.
  const std::uint32_t counter = (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) |
                                (std::uint32_t{header[26]} << 8) | std::uint32_t{header[27]};
  return IndexFileState{*identity, counter};
}

}  // namespace

// Without usable caches `caches_` stays null: the map is then read from the table when first
// needed, and `keep` does nothing.
Result<CardRows> CardRows::prepare(SearchIndexConnection& index, StoreCaches* caches) {
  auto insert = prepare_statement(index, kInsertCardRow, 3);
  if (!insert) return insert.error();
  auto remove = prepare_statement(index, kDeleteRowById, 1);
  if (!remove) return remove.error();
  auto card_of = prepare_statement(index, kCardOfRow, 1);
  if (!card_of) return card_of.error();
  CardRows rows(index, std::move(insert).value(), std::move(remove).value(), std::move(card_of).value());
  if (caches == nullptr || !caches->on()) return rows;
  rows.caches_ = caches;
  rows.state_ = read_file_state(index);
  if (rows.state_) {
    std::shared_ptr<CachedRows> cached = caches->index_rows().take(rows.file_).value_or(nullptr);
    if (cached && cached->state == *rows.state_) {
      rows.rows_ = std::move(cached->rows);
      // An equal state is strong evidence but not proof, so `remove` and `hold` compare the rows
      // they find with the table while this is set.
      rows.unchecked_ = true;
    }
  }
  return rows;
}

Outcome CardRows::remove(const std::string& card_id) {
  if (Outcome failed = know_rows()) return failed;
  auto found = rows_->find(card_id);
  if (found == rows_->end()) return std::nullopt;
  if (unchecked_) {
    for (const sqlite3_int64 row : found->second) {
      Result<bool> belongs = row_belongs_to(row, card_id);
      if (!belongs) return failure_with(*index_, belongs.error());
      if (*belongs) continue;
      // The cached map does not describe this file after all.
      rows_.reset();
      // The fresh read replaces the map and clears `unchecked_`, so `found` has to be looked up
      // again.
      if (Outcome failed = know_rows()) return failed;
      found = rows_->find(card_id);
      if (found == rows_->end()) return std::nullopt;
      // The loop was walking a vector that went with the old map; going on would read freed
      // memory.
      break;
    }
  }
  for (const sqlite3_int64 row : found->second) {
    if (!remove_.bind(1, row) || !remove_.execute()) return failure_of(*index_);
  }
  rows_->erase(found);
  return std::nullopt;
}

// Adds a row without removing earlier ones, so replacing a card takes `remove` first; with two
// rows `hold` answers false. While the map is not loaded nothing is noted, since a later
// `know_rows` reads this row from the table.
Outcome CardRows::insert(const model::Card& card) {
  if (!bind_all(insert_, card.id, card.title, card.body) || !insert_.execute()) return failure_of(*index_);
  if (rows_) (*rows_)[card.id].push_back(sqlite3_last_insert_rowid(index_->handle()));
  return std::nullopt;
}

// Deletes nothing itself: it records that the table is now empty. An empty map means no rows,
// whereas an unset one means not yet read.
void CardRows::cleared() {
  rows_.emplace();
  unchecked_ = false;
}

// Hands the map on for the next transaction. The rows are moved out, so this object must not be
// used for further row work afterwards.
void CardRows::keep() {
  if (caches_ == nullptr || !state_ || !rows_) return;
  IndexFileState after = *state_;
  // SQLite raises the counter once for a committed transaction that changed the file, so the state
  // is predicted, not read again: 41 becomes 42 after one insert or after a thousand, and stays 41
  // when nothing changed. This fits a transaction that commits, not one rolled back.
  if (sqlite3_total_changes64(index_->handle()) != changes_at_start_) ++after.change_counter;
  caches_->index_rows().keep(file_, std::make_shared<CachedRows>(CachedRows{after, std::move(*rows_)}));
}

CardRows::CardRows(SearchIndexConnection& index, Statement insert, Statement remove, Statement card_of)
    : index_(&index),
      insert_(std::move(insert)),
      remove_(std::move(remove)),
      card_of_(std::move(card_of)),
      file_(file_name(index)),
      changes_at_start_(sqlite3_total_changes64(index.handle())) {}

std::string CardRows::file_name(SearchIndexConnection& index) {
  const char* name = sqlite3_db_filename(index.handle(), "main");
  return name == nullptr ? std::string() : std::string(name);
}

// Builds the map in a local, so a failure midway leaves `rows_` unset and not half filled.
Outcome CardRows::know_rows() {
  if (rows_) return std::nullopt;
  auto all = prepare_statement(*index_, kAllCardRowsStored, 0);
  if (!all) all = prepare_statement(*index_, kAllCardRows, 0);
  if (!all) return failure_with(*index_, all.error());
  RowIds rows;
  for (;;) {
    const int rc = all->step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return failure_of(*index_);
    const std::optional<std::string_view> card = sqlite::column_text(all->get(), 1);
    if (!card) continue;
    // A card can have several rows: rows 4 and 9 of one card are listed together, and `remove`
    // deletes both.
    rows[std::string(*card)].push_back(sqlite3_column_int64(all->get(), 0));
  }
  rows_ = std::move(rows);
  unchecked_ = false;
  return std::nullopt;
}

Result<bool> CardRows::hold(const model::Card& card) {
  if (Outcome failed = know_rows()) return failed->error;
  auto found = rows_->find(card.id);
  if (found == rows_->end() || found->second.size() != 1) {
    if (!unchecked_) return false;
    // A map kept from an earlier transaction is read afresh before it is believed.
    rows_.reset();
    // This recurses at most once, because the fresh read clears `unchecked_`.
    return hold(card);
  }
  Result<bool> holds = row_holds(found->second.front(), card);
  // An error, a match or a mismatch under a checked map is final; a mismatch under an unchecked
  // one may just mean a stale row id.
  if (!holds || *holds || !unchecked_) return holds;
  rows_.reset();
  return hold(card);
}

Result<bool> CardRows::row_holds(sqlite3_int64 row, const model::Card& card) {
  if (!row_text_) {
    auto prepared = prepare_statement(*index_, kRowText, 1);
    if (!prepared) return prepared.error();
    row_text_.emplace(std::move(prepared).value());
  }
  Statement& query = *row_text_;
  if (!query.bind(1, row)) return index_->error();
  const int rc = query.step();
  bool holds = false;
  if (rc == SQLITE_ROW) {
    // A column that is not text compares unequal, even to an empty string. The views point into
    // the current row, so they are compared before the reset.
    holds = sqlite::column_text(query.get(), 0) == std::string_view(card.id) &&
            sqlite::column_text(query.get(), 1) == std::string_view(card.title) &&
            sqlite::column_text(query.get(), 2) == std::string_view(card.body);
  }
  query.reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return index_->error();
  return holds;
}

// A row id that no longer exists answers false, not an error.
Result<bool> CardRows::row_belongs_to(sqlite3_int64 row, std::string_view card_id) {
  if (!card_of_.bind(1, row)) return index_->error();
  const int rc = card_of_.step();
  bool belongs = false;
  if (rc == SQLITE_ROW) belongs = sqlite::column_text(card_of_.get(), 0) == card_id;
  card_of_.reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return index_->error();
  return belongs;
}

}  // namespace norvi::store::search_index_db
