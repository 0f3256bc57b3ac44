#pragma once

// The one way the program talks to SQLite (the search index and the history index): opening a
// file with the flags and busy timeout every connection uses, prepared statements with bound
// parameters, steps, write transactions that take the lock first, and closing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "platform/files.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace norvi::sqlite {

// How long a connection waits for another connection's lock before it gives up.
inline constexpr int kBusyTimeoutMs = 5000;

// Whether an engine result code says the file itself is damaged (corrupt, or not a database).
bool is_damage_code(int code);

// One open connection; closes it when destroyed. Move-only; never shared between threads.
class Database {
 public:
  Database() = default;
  explicit Database(sqlite3* db) : db_(db) {}
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  sqlite3* handle() const { return db_; }
  // The engine's text for the last failure ("no database connection" without one).
  std::string last_error() const;
  // Whether the engine's last result code on the connection says the file is damaged.
  bool damaged() const;
  // SQLITE_BUSY (or a code extending it) was the last result.
  bool busy() const;

  // The file the connection opened (its device and inode), when it could be told.
  const std::optional<platform::FileIdentity>& opened_file() const { return opened_file_; }
  void set_opened_file(std::optional<platform::FileIdentity> file) { opened_file_ = file; }

 private:
  sqlite3* db_ = nullptr;
  std::optional<platform::FileIdentity> opened_file_;
};

// Why a file could not be opened: the engine's code and text.
struct OpenFailure {
  int code = 0;
  std::string text;
};
inline const std::string& error_text(const OpenFailure& failure) { return failure.text; }

enum class OpenMode { ReadWrite, ReadWriteCreate };

// Opens the file read-write (creating it with ReadWriteCreate), without the engine's own
// mutexes, and sets the busy timeout.
Result<Database, OpenFailure> open(const std::filesystem::path& path, OpenMode mode);

// In the rollback-journal mode a new connection starts in, keeps the journal file from one
// transaction to the next (its header cleared, so that no later open rolls anything back, and
// cut back to kKeptJournalBytes) instead of creating and removing it each time. A database in
// another mode (write-ahead log, set by any connection) stays in it. Failing changes nothing:
// the connection keeps the default mode, and its next statement tells the failure.
inline constexpr long long kKeptJournalBytes = 1 << 20;
void keep_journal_file(Database& db);

// Runs a script of statements without parameters; false on the first failure (the text and
// code are the connection's).
bool execute_script(Database& db, std::string_view sql);

// "BEGIN IMMEDIATE": the write lock is taken at the start, while the connection holds no other
// lock, so a writer that finds another at work waits for it (up to the busy timeout). A
// deferred transaction would take a read lock first and, when it then wants to write, fail at
// once with "database is locked" instead of waiting.
bool begin_immediate(Database& db);
bool commit(Database& db);
// Rolls back when the connection is inside a transaction; a failing rollback is ignored.
void rollback(Database& db);

// A prepared statement; finalised when destroyed. Move-only.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Prepares `sql`, which must have exactly `parameters` parameters; the failure is the
  // engine's text or "statement expects <n> parameters, not <m>".
  static Result<Statement> prepare(Database& db, std::string_view sql, int parameters);

  // Parameters count from 1. A bound text must outlive the next step. Unbound parameters are
  // NULL.
  bool bind(int at, std::string_view text);
  bool bind(int at, std::uint64_t number);
  bool bind(int at, long long number);  // the engine's own 64-bit integer
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Runs a statement that answers no rows and makes it ready for the next bindings.
  bool execute();
  // Makes the statement ready for new bindings (all parameters NULL again).
  void reset();
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Connections kept open from one use to the next, so that a file used at every change (an
// index) is not opened again each time, its schema read and its journal mode set. A connection
// serves one use at a time: it is taken, used and given back. It is only given out again while
// the file at its path is still the one it opened (a file replaced, set aside or deleted since
// gets a fresh connection), and only given back after a use that succeeded, outside any
// transaction, outside write-ahead-log mode and open for writing (a connection the engine opened
// read-only, on a medium that was read-only then, closes: the next use opens the file again). A
// use that failed (a read-only medium, a file that cannot be opened, an input-output error)
// gives nothing back either, so the next use opens the file anew. The connections used least lately go beyond
// `most`, which bounds each cache on its own (one made for none keeps nothing). The search
// indexes' and the history indexes' belong to the project store's caches
// (store/store_caches.hpp), which hand the history indexes' to the history recorder.
//
//   std::optional<Database> db = kept.take(path);
//   if (!db) db = open(path, ...);          // and whatever a fresh connection needs
//   if (used well) kept.give_back(path, std::move(*db));
class ConnectionCache {
 public:
  explicit ConnectionCache(std::size_t most = 8) : most_(most) {}
  ConnectionCache(const ConnectionCache&) = delete;
  ConnectionCache& operator=(const ConnectionCache&) = delete;

  std::optional<Database> take(const std::filesystem::path& path);
  // `since`, where given, is what `forgets` answered before the connection was taken or opened:
  // a connection in use while its project was forgotten (forget_if) closes instead of staying.
  void give_back(const std::filesystem::path& path, Database db, std::optional<std::uint64_t> since = std::nullopt);
  std::uint64_t forgets() const;
  // Closes the connection kept for the path, if any.
  void forget(const std::filesystem::path& path);
  // Closes every connection kept for a path that `within` holds, now, and every one whose file is
  // no longer at its path (moved with its folder: it would never be given out again).
  void forget_if(const std::function<bool(std::string_view path)>& within);
  std::size_t kept_count() const;

 private:
  struct Kept {
    std::filesystem::path path;
    Database db;
  };
  // Moves the connections kept for the path into `into`; the lock is held.
  void move_out(const std::filesystem::path& path, std::list<Kept>& into);
  std::size_t most_;
  mutable std::mutex mutex_;
  std::list<Kept> kept_;  // the one given back last first
  std::uint64_t forgets_ = 0;  // the calls of forget_if so far
};

// Binds `values` to parameters 1, 2, ... in order.
template <class... Values>
bool bind_all(Statement& statement, const Values&... values) {
  [[maybe_unused]] int at = 0;
  return (statement.bind(++at, values) && ...);
}

// The text of a column of the current row; none when the column holds no text.
std::optional<std::string_view> column_text(sqlite3_stmt* row, int column);
// The integer of a column of the current row; none when the column holds no integer.
std::optional<long long> column_integer(sqlite3_stmt* row, int column);

}  // namespace norvi::sqlite
