/*
 * Keeps one SQLite table per project that maps operation ids to file paths, and treats the files
 * in the operations folder as the truth. Writers go through with_index, which opens a connection,
 * runs the SQL and starts over on an empty database when the file proves damaged. read_operation
 * tries the table first, then searches the folder and writes back the row it found, so a lost or
 * stale index costs time rather than data. rebuild_history_index refills the table from the
 * folder, and cursor_head_blob builds on read_operation. Connections live for one call, so no
 * state is shared between calls.
 */
#include "history/history_index.hpp"

#include <sqlite3.h>

#include <functional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kColumns =
    "  id TEXT PRIMARY KEY,\n"
    "  parent_id TEXT,\n"
    "  origin_id TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  path TEXT NOT NULL\n";

const std::string kRebuildTable = std::string("DROP TABLE IF EXISTS operations;\nCREATE TABLE operations (\n") +
                                  kColumns + ");";
const std::string kCreateTable = std::string("CREATE TABLE IF NOT EXISTS operations (\n") + kColumns + ");";
// For a single operation the newest path wins, which is how a stale row gets repaired.
constexpr const char* kInsertOrReplace =
    "INSERT OR REPLACE INTO operations (id, parent_id, origin_id, created_at, path)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
// For the rebuild: a second file with the same id is skipped without an error, so the row of the
// first listed file stays.
constexpr const char* kInsertOrIgnore =
    "INSERT OR IGNORE INTO operations (id, parent_id, origin_id, created_at, path)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kLookup = "SELECT path FROM operations WHERE id = ?1";

// A failed statement: SQLite's text, and whether the database file itself is damaged.
struct SqlFailure {
  std::string text;
  bool damaged = false;
};

// Call it right after the failing call and while the connection is open: the message belongs to
// the connection and a later call may overwrite it, so it is copied into the result here.
SqlFailure sql_failure(sqlite3* db, int rc) {
  // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xFF
  // gives 11, SQLITE_CORRUPT.
  const int primary = rc & 0xFF;
  return {sqlite3_errmsg(db), primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB};
}

// Owns one prepared statement. It must be destroyed before its connection closes, since
// sqlite3_close refuses while statements are unfinalized. Check prepared() before binding or
// stepping.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepared() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

  void bind_text(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before the
    // step. The length is passed because a string_view need not end in a null.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

std::optional<SqlFailure> exec(sqlite3* db, const std::string& sql) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sql_failure(db, rc);
  return std::nullopt;
}

// Runs one insert statement with the operation's five values.
std::optional<SqlFailure> insert_row(sqlite3* db, Statement& insert, const HistoryOperation& operation,
                                     const std::string& path) {
  if (insert.prepared() != SQLITE_OK) return sql_failure(db, insert.prepared());
  // The rebuild reuses one statement for many rows, so it is reset before new values are bound. A
  // reset keeps the old bindings, hence the separate clearing.
  sqlite3_reset(insert.get());
  sqlite3_clear_bindings(insert.get());
  insert.bind_text(1, operation.id);
  // Without a parent the parameter stays unbound and is stored as NULL. Were the bindings not
  // cleared, an operation without a parent would inherit the parent of the row inserted before it.
  if (operation.parent_id) insert.bind_text(2, *operation.parent_id);
  insert.bind_text(3, operation.origin_id);
  insert.bind_text(4, operation.created_at);
  insert.bind_text(5, path);
  const int rc = sqlite3_step(insert.get());
  if (rc != SQLITE_DONE) return sql_failure(db, rc);
  return std::nullopt;
}

// Runs `work` on a fresh connection. When the database file turns out to be damaged (not a
// database, corrupt), the file is replaced by an empty one and `work` runs once more: the
// index is only a cache of the operation files.
HistoryStatus with_index(const fs::path& root, const std::function<std::optional<SqlFailure>(sqlite3*)>& work) {
  // At most two rounds: damage in round 0 replaces the file, and any failure in round 1 is
  // returned. Since `work` can run twice, it must be repeatable from an empty database.
  for (int attempt = 0;; ++attempt) {
    std::optional<SqlFailure> failure;
    {
      // The inner scope closes the connection before the files are removed below; the failure
      // outlives it because it holds its own copy of the text.
      auto connection = open_history_index(root);
      if (!connection) return connection.error();
      failure = work(connection->handle());
    }
    if (!failure) return {};
    if (!failure->damaged || attempt > 0) return HistoryError::Write(failure->text);
    const fs::path path = history_index_path(root);
    std::error_code ec;
    // The side files go too, because SQLite could otherwise apply a leftover journal or
    // write-ahead log to the new database. Removal errors are ignored; if the damaged file stays,
    // the second round reports it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
    report_history_notice(fmt::format("replaced damaged history index {}: {}", path_text(path), failure->text));
  }
}

// The first listed file of "operations" named "...-<id>.json".
HistoryResult<std::optional<fs::path>> find_operation_file(const fs::path& root, std::string_view id) {
  auto paths = list_dir_entries(history_operations_dir(root));
  if (!paths) return paths.error();
  // The leading hyphen is part of the match: id "12" finds "x-12.json" but not "x-312.json".
  const std::string suffix = fmt::format("-{}.json", id);
  for (auto& path : *paths) {
    const std::string name = path_text(path.filename());
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return std::optional<fs::path>(std::move(path));
    }
  }
  return std::optional<fs::path>();
}

// The path the index holds for the id, when it names a regular file in this project's
// "operations" folder; a row that points anywhere else is not followed.
std::optional<fs::path> indexed_operation_path(const fs::path& root, std::string_view id) {
  auto connection = open_history_index(root);
  if (!connection) return std::nullopt;
  // Declared after the connection, so it is finalized before the connection closes.
  Statement lookup(connection->handle(), kLookup);
  if (lookup.prepared() != SQLITE_OK) return std::nullopt;
  lookup.bind_text(1, id);
  if (sqlite3_step(lookup.get()) != SQLITE_ROW) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 0));
  if (text == nullptr) return std::nullopt;
  // Copies the text, which SQLite owns only until the statement is stepped, reset or finalized.
  fs::path path(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(lookup.get(), 0))));
  // Compares the paths as written, without resolving links.
  if (path.parent_path() != history_operations_dir(root)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

}  // namespace

std::string history_index_key(const fs::path& root) {
  std::error_code ec;
  // Different spellings of one existing folder, such as through a symbolic link, resolve to the
  // same path and so share an index.
  fs::path canonical = fs::canonical(root, ec);
  if (ec) canonical = root;
  return sha256_hex(path_text(canonical)).substr(0, 16);
}

fs::path history_index_path(const fs::path& root) {
  return history_cache_dir() / "indexes" / (history_index_key(root) + ".sqlite");
}

HistoryIndexConnection::HistoryIndexConnection(sqlite3* db) : db_(db) {}
HistoryIndexConnection::~HistoryIndexConnection() {
  if (db_ != nullptr) sqlite3_close(db_);
}
// The source is left with a null handle, so that only one object closes the connection.
HistoryIndexConnection::HistoryIndexConnection(HistoryIndexConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}
HistoryIndexConnection& HistoryIndexConnection::operator=(HistoryIndexConnection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

HistoryResult<HistoryIndexConnection> open_history_index(const fs::path& root) {
  auto cache = ensure_history_cache_dir();
  if (!cache) return cache.error();
  const fs::path path = history_index_path(root);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return HistoryError::Write(ec.message());
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  // Takes ownership before the result is checked: SQLite usually hands out a handle even when
  // opening fails, and that handle must be closed as well. It is null only when memory ran out,
  // hence the sqlite3_errstr fallback.
  HistoryIndexConnection connection(db);
  if (rc != SQLITE_OK) return HistoryError::Write(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return connection;
}

HistoryStatus insert_operation_row(const fs::path& root, const HistoryOperation& operation, const fs::path& path) {
  const std::string path_string = path_text(path);
  return with_index(root, [&](sqlite3* db) -> std::optional<SqlFailure> {
    // A new or just replaced database has no table yet, so it is created before the insert is
    // prepared; preparing against a missing table fails.
    if (auto failure = exec(db, kCreateTable)) return failure;
    Statement insert(db, kInsertOrReplace);
    return insert_row(db, insert, operation, path_string);
  });
}

HistoryStatus index_written_operation(const fs::path& root, const HistoryOperation& operation) {
  auto path = find_operation_file(root, operation.id);
  if (!path) return path.error();
  if (!*path) return HistoryError::Write(fmt::format("operation {} file missing after write", operation.id));
  return insert_operation_row(root, operation, **path);
}

HistoryResult<HistoryOperation> read_operation(const fs::path& root, std::string_view operation_id) {
  // A row that passes the checks settles the matter: if its file cannot be loaded, that error is
  // returned and the folder is not searched.
  if (const auto indexed = indexed_operation_path(root, operation_id)) return load_history_operation(*indexed);
  auto path = find_operation_file(root, operation_id);
  if (!path) return path.error();
  if (!*path) return HistoryError::Malformed(fmt::format("operation {} is missing", operation_id));
  auto operation = load_history_operation(**path);
  if (!operation) return operation.error();
  (void)insert_operation_row(root, *operation, **path);
  // The result of writing the row is dropped on purpose: the operation has been read, and without
  // a row the next lookup just searches again.
  return operation;
}

HistoryStatus rebuild_history_index(const fs::path& root) {
  // A listing error is not an SQL failure, so it leaves the callback through this variable and is
  // returned once the transaction has ended.
  std::optional<HistoryError> listing_failure;
  auto status = with_index(root, [&](sqlite3* db) -> std::optional<SqlFailure> {
    // One transaction for the whole rebuild; a failing insert still commits the rows before it.
    if (auto failure = exec(db, "BEGIN")) return failure;
    if (auto failure = exec(db, kRebuildTable)) {
      (void)exec(db, "ROLLBACK");
      return failure;
    }
    auto paths = list_dir_entries(history_operations_dir(root));
    if (!paths) {
      listing_failure = paths.error();
      return exec(db, "COMMIT");
    }
    // Prepared only after the table was recreated, since it compiles against that table.
    Statement insert(db, kInsertOrIgnore);
    for (const auto& path : *paths) {
      auto operation = load_history_operation(path);
      if (!operation) {
        report_history_notice("left an unreadable history operation out of the index: " +
                              operation.error().message());
        continue;
      }
      if (auto failure = insert_row(db, insert, *operation, path_text(path))) {
        (void)exec(db, "COMMIT");
        // The failure already holds its text, so the COMMIT before this cannot change what is
        // reported.
        return failure;
      }
    }
    return exec(db, "COMMIT");
  });
  if (!status) return status;
  if (listing_failure) return *listing_failure;
  return {};
}

HistoryResult<std::optional<std::string>> cursor_head_blob(const fs::path& root, const HistoryCursor& cursor) {
  // An aligned blob wins without the operation being read: with aligned "b2" and an operation
  // ending in "b1", the answer is "b2". A cursor with neither gives an empty optional, not an
  // error.
  if (cursor.aligned_blob) return cursor.aligned_blob;
  if (!cursor.operation_id) return std::optional<std::string>();
  auto operation = read_operation(root, *cursor.operation_id);
  if (!operation) return operation.error();
  return std::optional<std::string>(std::move(operation->after_blob));
}

}  // namespace norvi::history
