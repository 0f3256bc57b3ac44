#pragma once

// What the files of the search index share (search_index_*.cpp): the failures of index steps,
// the statement helpers, opening and the recovery of a damaged file, the full-text rows of a
// write transaction and the posting writer. The other files of the store and the other folders
// use store/search_index.hpp.

#include "store/search_index.hpp"

#include "core/base/result.hpp"
#include "core/model/project_layout.hpp"
#include "platform/kept_folders.hpp"
#include "store/sqlite/sqlite.hpp"
#include "store/store_files.hpp"  // FileIdentity

#include <sqlite3.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvi::store::search_index_db {

namespace fs = std::filesystem;

constexpr std::string_view kIndexFolder = model::layout::kSideFolder;
constexpr std::string_view kIndexFile = model::layout::kSearchIndexFile;
constexpr std::string_view kJournalSuffix = "-journal";
constexpr std::string_view kCorruptSuffix = ".corrupt";

Error access_error(const fs::path& path, std::string_view message);

// A failure of an index step: the index error, and whether the engine found the file damaged
// (not a database, or corrupt), in which case the file can be set aside and built anew.
struct Failure {
  Error error;
  bool damaged = false;
};
using Outcome = std::optional<Failure>;  // none: success

Failure failure_of(const SearchIndexConnection& index);

// A failure of a step that produced its own error text (a column of the wrong type, say); it
// counts as damage when the engine's last code on the connection says so.
Failure failure_with(const SearchIndexConnection& index, Error error);

Failure plain_failure(Error error);

Status to_status(Outcome outcome);

// ---- Paths

fs::path absolute_root(const fs::path& root);

fs::path with_suffix(const fs::path& path, std::string_view suffix);

// ---- Statements

using sqlite::bind_all;
using sqlite::Statement;

// Prepares `sql`, which must have exactly `parameters` parameters; failures are index errors.
Result<Statement> prepare_statement(SearchIndexConnection& index, std::string_view sql, int parameters);

// Prepares, binds and runs one statement without rows.
Outcome execute(SearchIndexConnection& index, std::string_view sql, int parameters, const auto&... values) {
  auto statement = prepare_statement(index, sql, parameters);
  if (!statement) return failure_with(index, statement.error());
  if (!bind_all(*statement, values...) || !statement->execute()) return failure_of(index);
  return std::nullopt;
}

Outcome execute_batch(SearchIndexConnection& index, std::string_view sql);

// Runs `body` inside "BEGIN IMMEDIATE" ... "COMMIT" (see sqlite::begin_immediate: the full-text
// table reads its own tables before it writes, so a deferred transaction would fail at once
// beside another writer); a failure rolls back while the connection is still inside the
// transaction and answers the first failure.
template <class Body>
Outcome in_transaction(SearchIndexConnection& index, Body&& body) {
  if (!sqlite::begin_immediate(index.database())) return failure_of(index);
  Outcome outcome = body();
  if (!outcome && !sqlite::commit(index.database())) outcome = failure_of(index);
  if (outcome) sqlite::rollback(index.database());
  return outcome;
}

Result<std::string> column_text(SearchIndexConnection& index, sqlite3_stmt* row, int column);

Result<std::uint64_t> column_offset(SearchIndexConnection& index, sqlite3_stmt* row, int column);

// Reads text columns `first`, `first + 1`, ... into `targets`.
Status read_text_columns(SearchIndexConnection& index, sqlite3_stmt* row, int first,
                         std::initializer_list<std::string*> targets);

// Steps through every row of a prepared query, reading each with `read_row`; all rows or the
// first failure.
template <class T, class ReadRow>
Result<std::vector<T>> collect_rows(SearchIndexConnection& index, Statement& query, ReadRow&& read_row) {
  std::vector<T> rows;
  for (;;) {
    const int rc = query.step();
    if (rc == SQLITE_DONE) return rows;
    if (rc != SQLITE_ROW) return index.error();
    Result<T> row = read_row(index, query.get());
    if (!row) return row.error();
    rows.push_back(std::move(row).value());
  }
}

// ---- Opening

enum class OpenMode { CreateWithSchema, ExistingOnly };

// Opens `open_path` (absolute, so it never reads as a "file:" URI); errors name `path`, the
// index path as the caller spelled the root.
Result<SearchIndexConnection> open_connection(const fs::path& path, const fs::path& open_path, OpenMode mode,
                                              bool* damaged);

Result<SearchIndexConnection> open_index(const fs::path& root, bool* damaged);

// Moves a damaged index file (and its journal) aside as "<name>.corrupt", so the next open
// starts a new file.
Outcome set_aside_damaged_index(const fs::path& root);

// The store's kept index connections (StoreCaches::connections); none without caches.
sqlite::ConnectionCache* kept_connections(StoreCaches* caches);

// Runs `work` on the index: on the connection `connections` kept from its last use while the
// file is still the one it opened (sqlite::ConnectionCache), else on one opened now. A
// connection whose work succeeded is kept there for the next use; any other closes, as does
// every connection without `connections`. A project folder kept (platform/kept_folders.hpp)
// that is gone or holds another project now is refused in its check's words before either: a
// kept connection would otherwise write on, into the file and the journal beside it.
template <class Work>
Outcome with_index(const fs::path& root, sqlite::ConnectionCache* connections, Work&& work) {
  const fs::path absolute = absolute_root(root);
  const fs::path open_path = search_index_path(absolute);
  if (std::optional<std::string> refused = platform::kept_folder_refusal(absolute)) {
    if (connections != nullptr) connections->forget(open_path);
    return plain_failure(access_error(search_index_path(root), *refused));
  }
  std::optional<SearchIndexConnection> index;
  std::optional<sqlite::Database> kept;
  // Read first: a project forgotten while the connection is in use does not get it kept again.
  const std::uint64_t since = connections != nullptr ? connections->forgets() : 0;
  if (connections != nullptr) kept = connections->take(open_path);
  if (kept) {
    index.emplace(std::move(*kept), search_index_path(root));
  } else {
    bool damaged = false;
    auto opened = open_index(root, &damaged);
    if (!opened) return Failure{opened.error(), damaged};
    index.emplace(std::move(opened).value());
  }
  Outcome outcome = work(*index);
  if (!outcome && connections != nullptr) connections->give_back(open_path, std::move(index->database()), since);
  return outcome;
}

// Runs `attempt`; when it failed on a damaged file, sets the file aside, runs `recover` and
// tells the log in one line.
template <class Attempt, class Recover>
Status recovering(const fs::path& root, const StoreLog& log, Attempt&& attempt, Recover&& recover) {
  Outcome outcome = attempt();
  if (!outcome || !outcome->damaged) return to_status(std::move(outcome));
  const fs::path path = search_index_path(root);
  const std::string damage = outcome->error.message;
  const auto note = [&](const std::string& line) {
    if (log) log(line);
  };
  if (Outcome aside = set_aside_damaged_index(root)) {
    note(fmt::format("project store: the search index could not be used ({}); setting it aside failed: {}", damage,
                     aside->error.message));
    return aside->error;
  }
  const fs::path kept = with_suffix(path, kCorruptSuffix);
  Outcome rebuilt = recover();
  if (rebuilt) {
    note(fmt::format("project store: the search index could not be used ({}); kept it as {}; building a new one "
                     "failed: {}",
                     damage, kept.string(), rebuilt->error.message));
  } else {
    note(fmt::format("project store: the search index could not be used ({}); kept it as {} and built a new one",
                     damage, kept.string()));
  }
  return to_status(std::move(rebuilt));
}

// ---- Where the cards' full-text rows are

// The card column of the full-text table is not indexed, so finding a card's rows by its id
// ("WHERE card = ?1") reads every row of the table. Write transactions instead find them in a
// map from card id to row ids, which this process keeps per index file between operations, for
// the state of the file that its last write transaction left.
//
// A cached map is taken up again only when the file is still the same file (device and inode)
// and its change counter (bytes 24 to 27 of the header, which in rollback-journal mode every
// transaction that changes the file raises by one, whatever connection or process runs it)
// is the one the map was kept for; before a row it names is deleted, the row is checked to
// belong to the card. In every other case (another connection wrote the file, it was replaced
// or is in write-ahead-log mode, this process never wrote it) the transaction reads the rows
// afresh, once, when it first needs them.

using RowIds = std::unordered_map<std::string, std::vector<sqlite3_int64>>;  // card id -> rows

struct IndexFileState {
  FileIdentity file;
  std::uint32_t change_counter = 0;
  bool operator==(const IndexFileState&) const = default;
};

// The full-text rows of one write transaction: made first thing inside it, kept after it
// committed.
class CardRows {
 public:
  // With `caches` switched on, the map kept for the file is taken up when the file is as the
  // transaction that kept it left it.
  static Result<CardRows> prepare(SearchIndexConnection& index, StoreCaches* caches);

  // Deletes every full-text row of the card.
  Outcome remove(const std::string& card_id);

  Outcome insert(const model::Card& card);

  // The table was emptied.
  void cleared();

  // Reads the map now when it is not known yet.
  Outcome know() { return know_rows(); }

  // The cards that have rows, after `know`.
  const RowIds& known() const { return *rows_; }

  // Whether the card's rows are one row holding its id, title and body.
  Result<bool> hold(const model::Card& card);

  // After the transaction committed: keeps the map for the file as the transaction left it. A
  // transaction that changed no row may or may not have raised the counter; the map is kept
  // for the unraised one, which a later write by anyone can only move away from.
  void keep();

 private:
  CardRows(SearchIndexConnection& index, Statement insert, Statement remove, Statement card_of);

  // Whether the row holds the card's id, title and body.
  Result<bool> row_holds(sqlite3_int64 row, const model::Card& card);

  static std::string file_name(SearchIndexConnection& index);

  // Reads every row's card when the map is not known yet. A card that is not text is left out:
  // no text id selects its row.
  Outcome know_rows();

  Result<bool> row_belongs_to(sqlite3_int64 row, std::string_view card_id);

  SearchIndexConnection* index_;
  Statement insert_;
  Statement remove_;
  Statement card_of_;
  std::optional<Statement> row_text_;  // prepared when first needed
  std::string file_;
  sqlite3_int64 changes_at_start_;
  std::optional<IndexFileState> state_;
  std::optional<RowIds> rows_;  // none: not known yet in this transaction
  bool unchecked_ = false;      // the map was kept from an earlier transaction
  StoreCaches* caches_ = nullptr;  // where the map is kept after the transaction; none: not kept
};

// Runs `body` with the full-text rows inside a write transaction (`in_transaction`).
template <class Body>
Outcome in_rows_transaction(SearchIndexConnection& index, StoreCaches* caches, Body&& body) {
  std::optional<CardRows> rows;
  Outcome outcome = in_transaction(index, [&]() -> Outcome {
    auto prepared = CardRows::prepare(index, caches);
    if (!prepared) return failure_with(index, prepared.error());
    rows.emplace(std::move(prepared).value());
    return body(*rows);
  });
  if (!outcome && rows) rows->keep();
  return outcome;
}

// ---- Writing rows

// Inserts the postings of cards, with the statement prepared and the terms built once.
class PostingWriter {
 public:
  static Result<PostingWriter> prepare(SearchIndexConnection& index, std::vector<aids::TrackableTerm> terms);

  Outcome insert(const model::Card& card);

 private:
  PostingWriter(SearchIndexConnection& index, Statement insert, std::vector<aids::TrackableTerm> terms);

  SearchIndexConnection* index_;
  Statement insert_;
  std::vector<aids::TrackableTerm> terms_;
};

Outcome insert_postings(SearchIndexConnection& index, const model::Project& project,
                        const std::vector<const model::Card*>& cards);

std::vector<const model::Card*> all_cards(const model::Project& project);

// The postings are found with the project's trackable terms, which are kept beside them (the
// meta key "mention_terms", in the form `terms_text` writes), so that a later load tells
// whether they were found with the terms its project has.
std::string terms_text(const std::vector<aids::TrackableTerm>& terms);
// Every posting replaced by those of every card of the project, and its terms kept.
Outcome replace_all_postings(SearchIndexConnection& index, const model::Project& project);
// The terms kept beside the postings; none when none are kept.
Result<std::optional<std::string>> read_terms_text(SearchIndexConnection& index);

// ---- The meta key

Outcome write_meta(SearchIndexConnection& index);

Result<bool> read_meta(SearchIndexConnection& index);

}  // namespace norvi::store::search_index_db
