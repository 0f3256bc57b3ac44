#include "store/sqlite/sqlite.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include <utility>

namespace norvi::sqlite {

bool is_damage_code(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), opened_file_(std::exchange(other.opened_file_, std::nullopt)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    opened_file_ = std::exchange(other.opened_file_, std::nullopt);
  }
  return *this;
}

Database::~Database() { sqlite3_close_v2(db_); }

std::string Database::last_error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no database connection"; }

bool Database::damaged() const { return db_ != nullptr && is_damage_code(sqlite3_extended_errcode(db_)); }

bool Database::busy() const { return db_ != nullptr && (sqlite3_errcode(db_) & 0xFF) == SQLITE_BUSY; }

Result<Database, OpenFailure> open(const std::filesystem::path& path, OpenMode mode) {
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.string().c_str(), &handle, flags, nullptr);
  Database db(handle);
  if (rc != SQLITE_OK) return OpenFailure{rc, handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)};
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  // The engine has the file open by now (a new one is created empty).
  db.set_opened_file(platform::file_identity(path));
  return db;
}

std::optional<Database> ConnectionCache::take(const std::filesystem::path& path) {
  std::optional<Database> taken;
  {
    std::lock_guard lock(mutex_);
    for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
      if (kept->path != path) continue;
      taken = std::move(kept->db);
      kept_.erase(kept);
      break;
    }
  }
  // A file replaced or gone since is not the one the connection reads and writes.
  if (taken && (!taken->opened_file() || platform::file_identity(path) != taken->opened_file())) taken.reset();
  return taken;
}

namespace {

// A connection in write-ahead-log mode (set by some other program) holds the log open even
// while idle, so that no one could switch the file back; such a connection closes after use.
bool in_write_ahead_log_mode(Database& db) {
  Result<Statement> mode = Statement::prepare(db, "PRAGMA journal_mode", 0);
  return !mode || mode->step() != SQLITE_ROW || column_text(mode->get(), 0) == std::string_view("wal");
}

}  // namespace

std::uint64_t ConnectionCache::forgets() const {
  std::lock_guard lock(mutex_);
  return forgets_;
}

void ConnectionCache::give_back(const std::filesystem::path& path, Database db, std::optional<std::uint64_t> since) {
  if (db.handle() == nullptr || !db.opened_file() || sqlite3_get_autocommit(db.handle()) == 0) return;
  // A file that could not be opened for writing (its medium read-only for a while) is opened
  // read-only by the engine, and the connection stays so after the medium is writable again:
  // it closes after use, so that the next use opens the file for writing again.
  if (sqlite3_db_readonly(db.handle(), "main") != 0) return;
  if (in_write_ahead_log_mode(db)) return;
  std::list<Kept> closing;  // closed outside the lock
  std::lock_guard lock(mutex_);
  if (since && *since != forgets_) return;  // `db` closes once the lock is let go of
  move_out(path, closing);
  kept_.push_front(Kept{path, std::move(db)});
  while (kept_.size() > most_) closing.splice(closing.end(), kept_, std::prev(kept_.end()));
}

void ConnectionCache::forget(const std::filesystem::path& path) {
  std::list<Kept> closing;
  std::lock_guard lock(mutex_);
  move_out(path, closing);
}

void ConnectionCache::forget_if(const std::function<bool(std::string_view path)>& within) {
  std::list<Kept> closing;  // closed outside the lock, before this returns
  std::lock_guard lock(mutex_);
  ++forgets_;
  for (auto kept = kept_.begin(); kept != kept_.end();) {
    auto next = std::next(kept);
    // A connection whose file has left its path (a folder renamed: a new project moved from
    // where it was made into place) is never given out again, but would hold the file open
    // where it went: it closes too.
    if (within(kept->path.native()) || platform::file_identity(kept->path) != kept->db.opened_file()) {
      closing.splice(closing.end(), kept_, kept);
    }
    kept = next;
  }
}

void ConnectionCache::move_out(const std::filesystem::path& path, std::list<Kept>& into) {
  for (auto kept = kept_.begin(); kept != kept_.end();) {
    auto next = std::next(kept);
    if (kept->path == path) into.splice(into.end(), kept_, kept);
    kept = next;
  }
}

std::size_t ConnectionCache::kept_count() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

bool execute_script(Database& db, std::string_view sql) {
  return sqlite3_exec(db.handle(), std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void keep_journal_file(Database& db) {
  {
    Result<Statement> mode = Statement::prepare(db, "PRAGMA journal_mode", 0);
    if (!mode || mode->step() != SQLITE_ROW) return;
    if (column_text(mode->get(), 0) != std::string_view("delete")) return;
  }
  execute_script(db, fmt::format("PRAGMA journal_size_limit = {}; PRAGMA journal_mode = PERSIST", kKeptJournalBytes));
}

bool begin_immediate(Database& db) { return execute_script(db, "BEGIN IMMEDIATE"); }

bool commit(Database& db) { return execute_script(db, "COMMIT"); }

void rollback(Database& db) {
  if (sqlite3_get_autocommit(db.handle()) == 0) sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<Statement> Statement::prepare(Database& db, std::string_view sql, int parameters) {
  Statement statement;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &statement.stmt_, nullptr) !=
      SQLITE_OK) {
    return make_error(db.last_error());
  }
  if (sqlite3_bind_parameter_count(statement.stmt_) != parameters) {
    return make_error(fmt::format("statement expects {} parameters, not {}", parameters,
                                  sqlite3_bind_parameter_count(statement.stmt_)));
  }
  return statement;
}

bool Statement::bind(int at, std::string_view text) {
  return sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bind(int at, std::uint64_t number) {
  return sqlite3_bind_int64(stmt_, at, static_cast<sqlite3_int64>(number)) == SQLITE_OK;
}

bool Statement::bind(int at, long long number) { return sqlite3_bind_int64(stmt_, at, number) == SQLITE_OK; }

int Statement::step() { return sqlite3_step(stmt_); }

bool Statement::execute() {
  const int rc = step();
  reset();
  return rc == SQLITE_DONE;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::optional<std::string_view> column_text(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
}

std::optional<long long> column_integer(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(row, column);
}

}  // namespace norvi::sqlite
