#include "store/search_index.hpp"

#include "platform/files.hpp"
#include "store/store_files.hpp"  // file_identity
#include "core/model/project_layout.hpp"
#include "core/base/kept_per_file.hpp"
#include "store/sqlite/sqlite.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndexFolder = model::layout::kSideFolder;
constexpr std::string_view kIndexFile = model::layout::kSearchIndexFile;
constexpr std::string_view kJournalSuffix = "-journal";
constexpr std::string_view kCorruptSuffix = ".corrupt";
constexpr std::string_view kMetaKey = "mentions_built";

// The schema, run as one batch on every open; every statement leaves an existing file as it is.
constexpr std::string_view kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS cards_fts USING fts5(card UNINDEXED, title, body);\n"
    "             CREATE TABLE IF NOT EXISTS mention_postings (\n"
    "               source_card TEXT NOT NULL,\n"
    "               trackable_card TEXT NOT NULL,\n"
    "               term TEXT NOT NULL,\n"
    "               start INTEGER NOT NULL,\n"
    "               end INTEGER NOT NULL,\n"
    "               excerpt TEXT NOT NULL,\n"
    "               PRIMARY KEY (source_card, trackable_card, term, start, end)\n"
    "             );\n"
    "             CREATE INDEX IF NOT EXISTS mention_postings_trackable\n"
    "               ON mention_postings(trackable_card);\n"
    "             CREATE TABLE IF NOT EXISTS mention_dismissals (\n"
    "               source_card TEXT NOT NULL,\n"
    "               trackable_card TEXT NOT NULL,\n"
    "               term TEXT NOT NULL,\n"
    "               start INTEGER NOT NULL,\n"
    "               end INTEGER NOT NULL,\n"
    "               PRIMARY KEY (source_card, trackable_card, term, start, end)\n"
    "             );\n"
    "             CREATE TABLE IF NOT EXISTS norvi_index_meta (\n"
    "               key TEXT PRIMARY KEY,\n"
    "               value TEXT NOT NULL\n"
    "             );";
static_assert(kSchema.size() == 1087);

constexpr std::string_view kInsertCardRow = "INSERT INTO cards_fts (card, title, body) VALUES (?1, ?2, ?3)";
constexpr std::string_view kDeleteRowById = "DELETE FROM cards_fts WHERE rowid = ?1";
constexpr std::string_view kCardOfRow = "SELECT card FROM cards_fts WHERE rowid = ?1";
constexpr std::string_view kAllCardRows = "SELECT rowid, card FROM cards_fts";
constexpr std::string_view kDeleteSourcePostings = "DELETE FROM mention_postings WHERE source_card = ?1";
constexpr std::string_view kInsertPosting =
    "INSERT OR REPLACE INTO mention_postings\n"
    "             (source_card, trackable_card, term, start, end, excerpt)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr std::string_view kWriteMeta = "INSERT OR REPLACE INTO norvi_index_meta (key, value) VALUES (?1, ?2)";
constexpr std::string_view kReadMeta = "SELECT value FROM norvi_index_meta WHERE key = ?1";
constexpr std::string_view kSearch =
    "SELECT card, title, snippet(cards_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16) FROM cards_fts "
    "WHERE cards_fts MATCH ? ORDER BY rank LIMIT 30";
constexpr std::string_view kDismiss =
    "INSERT OR IGNORE INTO mention_dismissals\n"
    "                 (source_card, trackable_card, term, start, end)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kUndismiss =
    "DELETE FROM mention_dismissals\n"
    "                 WHERE source_card = ?1 AND trackable_card = ?2\n"
    "                   AND term = ?3 AND start = ?4 AND end = ?5";
// After the card's full-text rows.
constexpr std::string_view kPurgeStatements[] = {
    "DELETE FROM mention_postings WHERE source_card = ?1 OR trackable_card = ?1",
    "DELETE FROM mention_dismissals WHERE source_card = ?1 OR trackable_card = ?1",
};

std::string mention_query(std::string_view filter) {
  return fmt::format(
      "SELECT p.source_card, p.trackable_card, p.term, p.start, p.end, p.excerpt\n"
      "         FROM mention_postings p\n"
      "         WHERE {}\n"
      "           AND NOT EXISTS (\n"
      "             SELECT 1 FROM mention_dismissals d\n"
      "             WHERE d.source_card = p.source_card\n"
      "               AND d.trackable_card = p.trackable_card\n"
      "               AND d.term = p.term AND d.start = p.start AND d.end = p.end\n"
      "           )\n"
      "         ORDER BY p.source_card, p.start",
      filter);
}

Error access_error(const fs::path& path, std::string_view message) {
  return make_error(fmt::format("cannot access {}: {}", path.string(), message));
}

// A failure of an index step: the index error, and whether the engine found the file damaged
// (not a database, or corrupt), in which case the file can be set aside and built anew.
struct Failure {
  Error error;
  bool damaged = false;
};
using Outcome = std::optional<Failure>;  // none: success

Failure failure_of(const SearchIndexConnection& index) { return Failure{index.error(), index.database().damaged()}; }

// A failure of a step that produced its own error text (a column of the wrong type, say); it
// counts as damage when the engine's last code on the connection says so.
Failure failure_with(const SearchIndexConnection& index, Error error) {
  return Failure{std::move(error), index.database().damaged()};
}

Failure plain_failure(Error error) { return Failure{std::move(error), false}; }

Status to_status(Outcome outcome) {
  if (outcome) return outcome->error;
  return {};
}

// ---- Paths

fs::path absolute_root(const fs::path& root) {
  std::error_code ec;
  fs::path absolute = fs::absolute(root, ec);
  return ec ? root : absolute;
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// ---- Statements

using sqlite::bind_all;
using sqlite::Statement;

// Prepares `sql`, which must have exactly `parameters` parameters; failures are index errors.
Result<Statement> prepare_statement(SearchIndexConnection& index, std::string_view sql, int parameters) {
  auto statement = Statement::prepare(index.database(), sql, parameters);
  if (!statement) return access_error(index.path(), statement.message());
  return statement;
}

// Prepares, binds and runs one statement without rows.
Outcome execute(SearchIndexConnection& index, std::string_view sql, int parameters, const auto&... values) {
  auto statement = prepare_statement(index, sql, parameters);
  if (!statement) return failure_with(index, statement.error());
  if (!bind_all(*statement, values...) || !statement->execute()) return failure_of(index);
  return std::nullopt;
}

Outcome execute_batch(SearchIndexConnection& index, std::string_view sql) {
  if (!sqlite::execute_script(index.database(), sql)) return failure_of(index);
  return std::nullopt;
}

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

Result<std::string> column_text(SearchIndexConnection& index, sqlite3_stmt* row, int column) {
  const std::optional<std::string_view> text = sqlite::column_text(row, column);
  if (!text) return access_error(index.path(), fmt::format("column {} does not hold text", column));
  return std::string(*text);
}

Result<std::uint64_t> column_offset(SearchIndexConnection& index, sqlite3_stmt* row, int column) {
  const std::optional<long long> value = sqlite::column_integer(row, column);
  if (!value || *value < 0) {
    return access_error(index.path(), fmt::format("column {} does not hold an offset", column));
  }
  return static_cast<std::uint64_t>(*value);
}

// Reads text columns `first`, `first + 1`, ... into `targets`.
Status read_text_columns(SearchIndexConnection& index, sqlite3_stmt* row, int first,
                         std::initializer_list<std::string*> targets) {
  int column = first;
  for (std::string* target : targets) {
    auto text = column_text(index, row, column++);
    if (!text) return text.error();
    *target = std::move(text).value();
  }
  return {};
}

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
                                              bool* damaged) {
  auto db = sqlite::open(open_path, mode == OpenMode::CreateWithSchema ? sqlite::OpenMode::ReadWriteCreate
                                                                        : sqlite::OpenMode::ReadWrite);
  if (!db) {
    if (damaged) *damaged = sqlite::is_damage_code(db.error().code);
    return access_error(path, db.message());
  }
  SearchIndexConnection index(std::move(db).value(), path);
  if (mode == OpenMode::CreateWithSchema) {
    Outcome failed = execute_batch(index, kSchema);
    // Creating the tables in a new file while another connection writes can trip over the same
    // read-then-write lock upgrade; run the script again holding the write lock from the start.
    if (failed && index.database().busy()) {
      failed = in_transaction(index, [&] { return execute_batch(index, kSchema); });
    }
    if (failed) {
      if (damaged) *damaged = failed->damaged;
      return failed->error;
    }
  }
  return index;
}

Result<SearchIndexConnection> open_index(const fs::path& root, bool* damaged) {
  const fs::path absolute = absolute_root(root);
  const fs::path folder = root / kIndexFolder;
  const fs::path path = search_index_path(root);
  std::error_code ec;
  fs::create_directories(absolute / kIndexFolder, ec);
  if (ec) return access_error(folder, ec.message());
  const fs::path open_path = search_index_path(absolute);
  if (!platform::resolves_inside(open_path, absolute)) return access_error(path, "the index lies outside the project folder");
  return open_connection(path, open_path, OpenMode::CreateWithSchema, damaged);
}

// Moves a damaged index file (and its journal) aside as "<name>.corrupt", so the next open
// starts a new file.
Outcome set_aside_damaged_index(const fs::path& root) {
  const fs::path path = search_index_path(absolute_root(root));
  for (const fs::path& file : {path, with_suffix(path, kJournalSuffix)}) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) continue;
    fs::rename(file, with_suffix(file, kCorruptSuffix), ec);
    if (ec) return plain_failure(access_error(file, ec.message()));
  }
  return std::nullopt;
}

// Opens the index and runs `work` on it; the connection closes when it ends.
template <class Work>
Outcome with_index(const fs::path& root, Work&& work) {
  bool damaged = false;
  auto index = open_index(root, &damaged);
  if (!index) return Failure{index.error(), damaged};
  return work(*index);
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
// A kept map is taken up again only when the file is still the same file (device and inode)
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

// The map of an index file as a write transaction left it.
struct KeptRows {
  IndexFileState state;
  RowIds rows;
};

base::KeptPerFile<KeptRows>& kept_rows() {
  static base::KeptPerFile<KeptRows> kept(8);
  return kept;
}

// The state of the connection's database file, read through the connection's own file handle
// (opening and closing another descriptor of the file would drop the connection's locks). None
// when it cannot be read or the file is in write-ahead-log mode, where the counter is not kept.
std::optional<IndexFileState> read_file_state(SearchIndexConnection& index) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(index.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  unsigned char header[100] = {};
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
  static constexpr char kMagic[] = "SQLite format 3";  // with its final NUL, 16 bytes
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (header[18] != 1 || header[19] != 1) return std::nullopt;
  const char* name = sqlite3_db_filename(index.handle(), "main");
  if (name == nullptr || *name == '\0') return std::nullopt;
  std::optional<FileIdentity> identity = file_identity(name);
  if (!identity) return std::nullopt;
  const std::uint32_t counter = (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) |
                                (std::uint32_t{header[26]} << 8) | std::uint32_t{header[27]};
  return IndexFileState{*identity, counter};
}

// The full-text rows of one write transaction: made first thing inside it, kept after it
// committed.
class CardRows {
 public:
  static Result<CardRows> prepare(SearchIndexConnection& index) {
    auto insert = prepare_statement(index, kInsertCardRow, 3);
    if (!insert) return insert.error();
    auto remove = prepare_statement(index, kDeleteRowById, 1);
    if (!remove) return remove.error();
    auto card_of = prepare_statement(index, kCardOfRow, 1);
    if (!card_of) return card_of.error();
    CardRows rows(index, std::move(insert).value(), std::move(remove).value(), std::move(card_of).value());
    rows.state_ = read_file_state(index);
    if (rows.state_) {
      std::optional<KeptRows> kept = kept_rows().take(rows.file_);
      if (kept && kept->state == *rows.state_) {
        rows.rows_ = std::move(kept->rows);
        rows.unchecked_ = true;
      }
    }
    return rows;
  }

  // Deletes every full-text row of the card.
  Outcome remove(const std::string& card_id) {
    if (Outcome failed = know_rows()) return failed;
    auto found = rows_->find(card_id);
    if (found == rows_->end()) return std::nullopt;
    if (unchecked_) {
      for (const sqlite3_int64 row : found->second) {
        Result<bool> belongs = row_belongs_to(row, card_id);
        if (!belongs) return failure_with(*index_, belongs.error());
        if (*belongs) continue;
        // The kept map does not describe this file after all.
        rows_.reset();
        if (Outcome failed = know_rows()) return failed;
        found = rows_->find(card_id);
        if (found == rows_->end()) return std::nullopt;
        break;
      }
    }
    for (const sqlite3_int64 row : found->second) {
      if (!remove_.bind(1, row) || !remove_.execute()) return failure_of(*index_);
    }
    rows_->erase(found);
    return std::nullopt;
  }

  Outcome insert(const model::Card& card) {
    if (!bind_all(insert_, card.id, card.title, card.body) || !insert_.execute()) return failure_of(*index_);
    if (rows_) (*rows_)[card.id].push_back(sqlite3_last_insert_rowid(index_->handle()));
    return std::nullopt;
  }

  // The table was emptied.
  void cleared() {
    rows_.emplace();
    unchecked_ = false;
  }

  // After the transaction committed: keeps the map for the file as the transaction left it. A
  // transaction that changed no row may or may not have raised the counter; the map is kept
  // for the unraised one, which a later write by anyone can only move away from.
  void keep() {
    if (!state_ || !rows_) return;
    IndexFileState after = *state_;
    if (sqlite3_total_changes64(index_->handle()) != changes_at_start_) ++after.change_counter;
    kept_rows().keep(file_, KeptRows{after, std::move(*rows_)});
  }

 private:
  CardRows(SearchIndexConnection& index, Statement insert, Statement remove, Statement card_of)
      : index_(&index),
        insert_(std::move(insert)),
        remove_(std::move(remove)),
        card_of_(std::move(card_of)),
        file_(file_name(index)),
        changes_at_start_(sqlite3_total_changes64(index.handle())) {}

  static std::string file_name(SearchIndexConnection& index) {
    const char* name = sqlite3_db_filename(index.handle(), "main");
    return name == nullptr ? std::string() : std::string(name);
  }

  // Reads every row's card when the map is not known yet. A card that is not text is left out:
  // no text id selects its row.
  Outcome know_rows() {
    if (rows_) return std::nullopt;
    auto all = prepare_statement(*index_, kAllCardRows, 0);
    if (!all) return failure_with(*index_, all.error());
    RowIds rows;
    for (;;) {
      const int rc = all->step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return failure_of(*index_);
      const std::optional<std::string_view> card = sqlite::column_text(all->get(), 1);
      if (!card) continue;
      rows[std::string(*card)].push_back(sqlite3_column_int64(all->get(), 0));
    }
    rows_ = std::move(rows);
    unchecked_ = false;
    return std::nullopt;
  }

  Result<bool> row_belongs_to(sqlite3_int64 row, std::string_view card_id) {
    if (!card_of_.bind(1, row)) return index_->error();
    const int rc = card_of_.step();
    bool belongs = false;
    if (rc == SQLITE_ROW) belongs = sqlite::column_text(card_of_.get(), 0) == card_id;
    card_of_.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return index_->error();
    return belongs;
  }

  SearchIndexConnection* index_;
  Statement insert_;
  Statement remove_;
  Statement card_of_;
  std::string file_;
  sqlite3_int64 changes_at_start_;
  std::optional<IndexFileState> state_;
  std::optional<RowIds> rows_;  // none: not known yet in this transaction
  bool unchecked_ = false;      // the map was kept from an earlier transaction
};

// Runs `body` with the full-text rows inside a write transaction (`in_transaction`).
template <class Body>
Outcome in_rows_transaction(SearchIndexConnection& index, Body&& body) {
  std::optional<CardRows> rows;
  Outcome outcome = in_transaction(index, [&]() -> Outcome {
    auto prepared = CardRows::prepare(index);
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
  static Result<PostingWriter> prepare(SearchIndexConnection& index, std::vector<aids::TrackableTerm> terms) {
    auto insert = prepare_statement(index, kInsertPosting, 6);
    if (!insert) return insert.error();
    return PostingWriter(index, std::move(insert).value(), std::move(terms));
  }

  Outcome insert(const model::Card& card) {
    for (const MentionPosting& posting : aids::scan_mentions(card, card.body, terms_)) {
      if (!bind_all(insert_, posting.source_card, posting.trackable_card, posting.term, posting.start, posting.end,
                    posting.excerpt) ||
          !insert_.execute()) {
        return failure_of(*index_);
      }
    }
    return std::nullopt;
  }

 private:
  PostingWriter(SearchIndexConnection& index, Statement insert, std::vector<aids::TrackableTerm> terms)
      : index_(&index), insert_(std::move(insert)), terms_(std::move(terms)) {}

  SearchIndexConnection* index_;
  Statement insert_;
  std::vector<aids::TrackableTerm> terms_;
};

Outcome insert_postings(SearchIndexConnection& index, const model::Project& project,
                        const std::vector<const model::Card*>& cards) {
  auto writer = PostingWriter::prepare(index, aids::collect_trackable_terms(project));
  if (!writer) return failure_with(index, writer.error());
  for (const model::Card* card : cards) {
    if (Outcome failed = writer->insert(*card)) return failed;
  }
  return std::nullopt;
}

std::vector<const model::Card*> all_cards(const model::Project& project) {
  std::vector<const model::Card*> cards;
  cards.reserve(project.cards.size());
  for (const model::Card& card : project.cards) cards.push_back(&card);
  return cards;
}

Outcome write_meta(SearchIndexConnection& index) {
  return execute(index, kWriteMeta, 2, kMetaKey, std::string_view("1"));
}

Outcome rebuild_tables_once(const fs::path& root, const model::Project& project) {
  return with_index(root, [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, [&](CardRows& rows) -> Outcome {
      if (Outcome failed = execute_batch(index, "DELETE FROM cards_fts")) return failed;
      rows.cleared();
      if (Outcome failed = execute_batch(index, "DELETE FROM mention_postings")) return failed;
      for (const model::Card& card : project.cards) {
        if (Outcome failed = rows.insert(card)) return failed;
      }
      if (Outcome failed = insert_postings(index, project, all_cards(project))) return failed;
      return write_meta(index);
    });
  });
}

Outcome rebuild_postings_once(const fs::path& root, const model::Project& project) {
  return with_index(root, [&](SearchIndexConnection& index) {
    return in_transaction(index, [&]() -> Outcome {
      if (Outcome failed = execute_batch(index, "DELETE FROM mention_postings")) return failed;
      if (Outcome failed = insert_postings(index, project, all_cards(project))) return failed;
      return write_meta(index);
    });
  });
}

Result<bool> read_meta(SearchIndexConnection& index) {
  auto query = prepare_statement(index, kReadMeta, 1);
  if (!query) return query.error();
  if (!query->bind(1, kMetaKey)) return index.error();
  const int rc = query->step();
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) return index.error();
  auto value = column_text(index, query->get(), 0);
  if (!value) return value.error();
  return true;
}

// What the check on load has to do, decided on its first connection.
enum class LoadCheck { Done, RebuildPostings };

Outcome check_once(const fs::path& root, LoadCheck& next) {
  next = LoadCheck::Done;
  return with_index(root, [&](SearchIndexConnection& index) -> Outcome {
    auto built = read_meta(index);
    if (!built) return failure_with(index, built.error());
    if (*built) return std::nullopt;
    auto count = prepare_statement(index, "SELECT COUNT(*) FROM mention_postings", 0);
    if (!count) return failure_with(index, count.error());
    if (count->step() != SQLITE_ROW) return failure_of(index);
    if (sqlite3_column_int64(count->get(), 0) < 1) {
      next = LoadCheck::RebuildPostings;
      return std::nullopt;
    }
    return in_transaction(index, [&] { return write_meta(index); });
  });
}

// Whether the two projects have the same trackable terms. When the cards pair up in order and
// no trackable board and no title or "aliases" of a changed card changed, the terms are made
// of the same data and are equal without being collected; otherwise both lists are collected
// and compared.
bool same_terms(const model::Project& before, const model::Project& after, const EntityChanges<model::Card>& changes) {
  if (changes.aligned && aids::same_trackable_boards(before, after)) {
    bool same_sources = true;
    for (std::size_t i = 0; i < after.cards.size() && same_sources; ++i) {
      if (changes.changed[i]) same_sources = aids::same_term_sources(*changes.earlier[i], after.cards[i]);
    }
    if (same_sources) return true;
  }
  return aids::collect_trackable_terms(before) == aids::collect_trackable_terms(after);
}

Outcome update_once(const fs::path& root, const model::Project& after, const model::Project& before,
                    const EntityChanges<model::Card>& changes) {
  return with_index(root, [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, [&](CardRows& rows) -> Outcome {
      std::vector<const model::Card*> new_bodies;  // new cards and cards whose body changed
      for (std::size_t i = 0; i < after.cards.size(); ++i) {
        if (!changes.changed[i]) continue;
        const model::Card& card = after.cards[i];
        const model::Card* earlier = changes.earlier[i];
        if (!earlier || earlier->body != card.body) new_bodies.push_back(&card);
        if (Outcome failed = rows.remove(card.id)) return failed;
        if (Outcome failed = rows.insert(card)) return failed;
      }
      for (const model::Card* card : changes.gone) {
        if (Outcome failed = rows.remove(card->id)) return failed;
      }

      if (!same_terms(before, after, changes)) {
        if (Outcome failed = execute_batch(index, "DELETE FROM mention_postings")) return failed;
        return insert_postings(index, after, all_cards(after));
      }
      auto remove_postings = prepare_statement(index, kDeleteSourcePostings, 1);
      if (!remove_postings) return failure_with(index, remove_postings.error());
      if (!new_bodies.empty()) {
        auto writer = PostingWriter::prepare(index, aids::collect_trackable_terms(after));
        if (!writer) return failure_with(index, writer.error());
        for (const model::Card* card : new_bodies) {
          if (!bind_all(*remove_postings, card->id) || !remove_postings->execute()) return failure_of(index);
          if (Outcome failed = writer->insert(*card)) return failed;
        }
      }
      for (const model::Card* card : changes.gone) {
        if (!bind_all(*remove_postings, card->id) || !remove_postings->execute()) return failure_of(index);
      }
      return std::nullopt;
    });
  });
}

// Opens the index and runs a query of one text parameter, reading every row with `read_row`.
template <class T, class ReadRow>
Result<std::vector<T>> run_query(const fs::path& root, std::string_view sql, std::string_view parameter,
                                 ReadRow&& read_row) {
  auto index = open_index(root, nullptr);
  if (!index) return index.error();
  auto query = prepare_statement(*index, sql, 1);
  if (!query) return query.error();
  if (!query->bind(1, parameter)) return index->error();
  return collect_rows<T>(*index, *query, read_row);
}

Result<MentionPosting> read_mention_posting_row(SearchIndexConnection& index, sqlite3_stmt* row) {
  MentionPosting posting;
  if (Status read = read_text_columns(index, row, 0, {&posting.source_card, &posting.trackable_card, &posting.term});
      !read) {
    return read.error();
  }
  auto start = column_offset(index, row, 3);
  if (!start) return start.error();
  auto end = column_offset(index, row, 4);
  if (!end) return end.error();
  posting.start = *start;
  posting.end = *end;
  if (Status read = read_text_columns(index, row, 5, {&posting.excerpt}); !read) return read.error();
  return posting;
}

Result<CardSearchHit> read_search_hit_row(SearchIndexConnection& index, sqlite3_stmt* row) {
  CardSearchHit hit;
  if (Status read = read_text_columns(index, row, 0, {&hit.card, &hit.title, &hit.preview}); !read) {
    return read.error();
  }
  return hit;
}

Result<std::vector<MentionPosting>> query_mentions(const fs::path& root, std::string_view filter,
                                                   std::string_view card_id) {
  return run_query<MentionPosting>(root, mention_query(filter), card_id, read_mention_posting_row);
}

Status write_dismissal(const fs::path& root, std::string_view sql, const MentionDismissal& dismissal) {
  return to_status(with_index(root, [&](SearchIndexConnection& index) {
    return execute(index, sql, 5, dismissal.source_card, dismissal.trackable_card, dismissal.term, dismissal.start,
                   dismissal.end);
  }));
}

}  // namespace

// ---- Connection

SearchIndexConnection::SearchIndexConnection(sqlite::Database db, fs::path path)
    : db_(std::move(db)), path_(std::move(path)) {}

Error SearchIndexConnection::error() const {
  return access_error(path_, db_.last_error());
}

fs::path search_index_path(const fs::path& root) { return root / kIndexFolder / kIndexFile; }

Result<SearchIndexConnection> open_search_index(const fs::path& root) { return open_index(root, nullptr); }

// ---- Maintenance

Status rebuild_search_index_tables(const fs::path& root, const model::Project& project, const StoreLog& log) {
  const auto attempt = [&] { return rebuild_tables_once(root, project); };
  return recovering(root, log, attempt, attempt);
}

Status rebuild_index(const fs::path& root, const model::Project& project, const StoreLog& log) {
  return rebuild_search_index_tables(root, project, log);
}

Status rebuild_mention_postings(const fs::path& root, const model::Project& project, const StoreLog& log) {
  // A new file has no full-text rows either, so recovery rebuilds everything.
  return recovering(
      root, log, [&] { return rebuild_postings_once(root, project); },
      [&] { return rebuild_tables_once(root, project); });
}

Status check_mentions_built(const fs::path& root, const model::Project& project, const StoreLog& log) {
  LoadCheck next = LoadCheck::Done;
  Status checked = recovering(
      root, log, [&] { return check_once(root, next); }, [&] { return rebuild_tables_once(root, project); });
  if (!checked || next == LoadCheck::Done) return checked;
  return rebuild_mention_postings(root, project, log);
}

Status update_index_for_changes(const fs::path& root, const model::Project& after, const model::Project& before,
                                const StoreLog& log) {
  return update_index_for_changes(root, after, before, entity_changes(before.cards, after.cards), log);
}

Status update_index_for_changes(const fs::path& root, const model::Project& after, const model::Project& before,
                                const EntityChanges<model::Card>& changes, const StoreLog& log) {
  return recovering(
      root, log, [&] { return update_once(root, after, before, changes); },
      [&] { return rebuild_tables_once(root, after); });
}

Status purge_card_from_index(const fs::path& root, std::string_view card_id) {
  return to_status(with_index(root, [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, [&](CardRows& rows) -> Outcome {
      if (Outcome failed = rows.remove(std::string(card_id))) return failed;
      for (const std::string_view sql : kPurgeStatements) {
        if (Outcome failed = execute(index, sql, 1, card_id)) return failed;
      }
      return std::nullopt;
    });
  }));
}

Status insert_mention_postings(SearchIndexConnection& index, const model::Project& project,
                               const std::vector<const model::Card*>& cards) {
  return to_status(insert_postings(index, project, cards));
}

Status write_index_meta(SearchIndexConnection& index) { return to_status(write_meta(index)); }

Result<bool> read_index_meta(SearchIndexConnection& index) { return read_meta(index); }

// ---- Queries

bool index_ready(const fs::path& root) {
  const fs::path absolute = absolute_root(root);
  const fs::path path = search_index_path(absolute);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || !platform::resolves_inside(path, absolute)) return false;
  auto index = open_connection(path, path, OpenMode::ExistingOnly, nullptr);
  if (!index) return false;
  auto built = read_meta(*index);
  return built.ok() && *built;
}

std::vector<std::string> collect_search_terms(std::string_view query) {
  std::vector<std::string> terms;
  for (const std::string_view word : aids::split_at_white_space(query)) {
    std::string term = "\"";
    for (const char c : word) {
      if (c == '"') term.push_back('"');
      term.push_back(c);
    }
    term += "\"*";
    terms.push_back(std::move(term));
  }
  return terms;
}

std::string search_match_expression(std::string_view query) {
  return fmt::format("{}", fmt::join(collect_search_terms(query), " AND "));
}

Result<std::vector<CardSearchHit>> search_cards(const fs::path& root, std::string_view query) {
  const std::string match = search_match_expression(query);
  if (match.empty()) return std::vector<CardSearchHit>{};
  return run_query<CardSearchHit>(root, kSearch, match, read_search_hit_row);
}

Result<std::vector<MentionPosting>> mentions_for_source(const fs::path& root, std::string_view card_id) {
  return query_mentions(root, "p.source_card = ?1", card_id);
}

Result<std::vector<MentionPosting>> appears_in(const fs::path& root, std::string_view card_id) {
  return query_mentions(root, "p.trackable_card = ?1 AND p.source_card <> p.trackable_card", card_id);
}

Status dismiss_mention(const fs::path& root, const MentionDismissal& dismissal) {
  return write_dismissal(root, kDismiss, dismissal);
}

Status undismiss_mention(const fs::path& root, const MentionDismissal& dismissal) {
  return write_dismissal(root, kUndismiss, dismissal);
}

}  // namespace norvi::store
