#include "history/files/history_index.hpp"

#include <sqlite3.h>

#include "platform/files.hpp"
#include "store/sqlite/sqlite.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

constexpr const char* kColumns =
    "  id TEXT PRIMARY KEY,\n"
    "  parent_id TEXT,\n"
    "  origin_id TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  path TEXT NOT NULL\n";

const std::string kRebuildTable = std::string("DROP TABLE IF EXISTS operations;\nCREATE TABLE operations (\n") +
                                  kColumns + ");";
const std::string kCreateTable = std::string("CREATE TABLE IF NOT EXISTS operations (\n") + kColumns + ");";
constexpr const char* kInsertOrReplace =
    "INSERT OR REPLACE INTO operations (id, parent_id, origin_id, created_at, path)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kInsertOrIgnore =
    "INSERT OR IGNORE INTO operations (id, parent_id, origin_id, created_at, path)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kLookup = "SELECT path FROM operations WHERE id = ?1";

// A failed statement: SQLite's text, and whether the database file itself is damaged.
struct SqlFailure {
  std::string text;
  bool damaged = false;
};

SqlFailure sql_failure(const sqlite::Database& db) { return {db.last_error(), db.damaged()}; }

std::optional<SqlFailure> exec(sqlite::Database& db, std::string_view sql) {
  if (!sqlite::execute_script(db, sql)) return sql_failure(db);
  return std::nullopt;
}

// Runs one insert statement with the operation's five values.
std::optional<SqlFailure> insert_row(sqlite::Database& db, sqlite::Statement& insert, const HistoryOperation& operation,
                                     const std::string& path) {
  insert.reset();
  if (!insert.bind(1, operation.id)) return sql_failure(db);
  if (operation.parent_id && !insert.bind(2, *operation.parent_id)) return sql_failure(db);
  if (!insert.bind(3, operation.origin_id) || !insert.bind(4, operation.created_at) || !insert.bind(5, path)) {
    return sql_failure(db);
  }
  if (insert.step() != SQLITE_DONE) return sql_failure(db);
  return std::nullopt;
}

// Steps the rows `sql` selects to their end, handing each to `row`; SQLite's failure where the
// statement cannot be made or a step fails.
std::optional<SqlFailure> each_row(sqlite::Database& db, std::string_view sql,
                                   const std::function<void(sqlite3_stmt*)>& row) {
  auto select = sqlite::Statement::prepare(db, sql, 0);
  if (!select) return SqlFailure{select.message(), db.damaged()};
  int rc = SQLITE_ROW;
  while ((rc = select->step()) == SQLITE_ROW) row(select->get());
  if (rc != SQLITE_DONE) return sql_failure(db);
  return std::nullopt;
}

// Runs `use` on the index's connection `connections` kept from its last use (see
// sqlite::ConnectionCache), else on a fresh one; the connection is kept there for the next use
// when `use` answers true. Without `connections` every connection closes after its use.
HistoryStatus on_connection(const fs::path& root, sqlite::ConnectionCache* connections,
                            const std::function<bool(sqlite::Database&)>& use) {
  const fs::path path = history_index_path(root);
  std::optional<sqlite::Database> db;
  if (connections != nullptr) db = connections->take(path);
  if (!db) {
    auto connection = open_history_index(root);
    if (!connection) return connection.error();
    db.emplace(std::move(connection->database()));
  }
  if (use(*db) && connections != nullptr) connections->give_back(path, std::move(*db));
  return {};
}

// Runs `work` on the index's connection, which is kept for the next use when `work` succeeded.
// When the database file turns out to be damaged (not a database, corrupt), the file is
// replaced by an empty one and `work` runs once more: the index is only a cache of the
// operation files.
HistoryStatus with_index(const fs::path& root, sqlite::ConnectionCache* connections,
                         const std::function<std::optional<SqlFailure>(sqlite::Database&)>& work) {
  for (int attempt = 0;; ++attempt) {
    std::optional<SqlFailure> failure;
    if (HistoryStatus used = on_connection(root, connections, [&](sqlite::Database& db) {
          failure = work(db);
          return !failure;
        });
        !used) {
      return used;
    }
    if (!failure) return {};
    if (!failure->damaged || attempt > 0) return HistoryError::Write(failure->text);
    const fs::path path = history_index_path(root);
    // The index lives in the program's cache folder, not in the project.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      (void)platform::remove_file_inside(history_cache_dir(), path.string() + suffix);
    }
    report_history_notice(fmt::format("replaced damaged history index {}: {}", path_text(path), failure->text));
  }
}

// Runs `work` on the index's connection in one transaction, the tables made first by `create`:
// committed when `work` answers true, rolled back with SQLite's failure otherwise.
HistoryStatus in_index_transaction(const fs::path& root, sqlite::ConnectionCache* connections, std::string_view create,
                                   const std::function<bool(sqlite::Database&)>& work) {
  return with_index(root, connections, [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    if (auto failure = exec(db, create)) return failure;
    if (!sqlite::begin_immediate(db)) return sql_failure(db);
    if (work(db) && sqlite::commit(db)) return std::nullopt;
    SqlFailure failure = sql_failure(db);
    sqlite::rollback(db);
    return failure;
  });
}

// Runs `read` on the index's connection once the tables are made by `create`.
HistoryStatus read_index(const fs::path& root, sqlite::ConnectionCache* connections, std::string_view create,
                         const std::function<std::optional<SqlFailure>(sqlite::Database&)>& read) {
  return with_index(root, connections, [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    if (auto failure = exec(db, create)) return failure;
    return read(db);
  });
}

// The first listed file of "operations" named "...-<id>.json" that holds the operation `id`.
// Ids may contain "-", so a name ending in "-<id>.json" can belong to another operation
// ("ab-x" ends like "x"): the file's own id decides. A file that cannot be read is answered
// with its error when no other file holds the operation.
HistoryResult<std::optional<std::pair<fs::path, HistoryOperation>>> find_operation_file(const fs::path& root,
                                                                                       std::string_view id) {
  using Found = std::optional<std::pair<fs::path, HistoryOperation>>;
  if (!is_valid_history_id(id)) return Found();
  auto paths = list_dir_entries(history_operations_dir(root));
  if (!paths) return paths.error();
  const std::string suffix = fmt::format("-{}.json", id);
  std::optional<HistoryError> unreadable;
  for (auto& path : *paths) {
    const std::string name = path_text(path.filename());
    if (!name.ends_with(suffix)) continue;
    auto operation = load_history_operation(path);
    if (!operation) {
      if (!unreadable) unreadable = operation.error();
      continue;
    }
    if (operation->id == id) return Found(std::pair(std::move(path), std::move(operation).value()));
  }
  if (unreadable) return *unreadable;
  return Found();
}

// The path the index holds for the id, when it names a regular file in this project's
// "operations" folder; a row that points anywhere else is not followed.
std::optional<fs::path> indexed_operation_path(const fs::path& root, std::string_view id,
                                              sqlite::ConnectionCache* connections) {
  std::optional<std::string> text;
  const HistoryStatus looked_up = on_connection(root, connections, [&](sqlite::Database& db) {
    auto lookup = sqlite::Statement::prepare(db, kLookup, 1);
    if (!lookup || !lookup->bind(1, id)) return false;
    const int rc = lookup->step();
    if (rc == SQLITE_ROW) {
      if (const std::optional<std::string_view> column = sqlite::column_text(lookup->get(), 0)) text.emplace(*column);
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  });
  if (!looked_up) return std::nullopt;
  if (!text) return std::nullopt;
  fs::path path{std::move(*text)};
  if (path.parent_path() != history_operations_dir(root)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

}  // namespace

std::string history_index_key(const fs::path& root) {
  std::error_code ec;
  fs::path canonical = fs::canonical(root, ec);
  if (ec) canonical = root;
  std::string keyed = path_text(canonical);
  // The folder's identity beside its path: a folder moved elsewhere, or another put where it
  // was (a copy keeps the files, their names and times), finds no index of another folder.
  if (const std::optional<platform::FileIdentity> folder = platform::file_identity(canonical)) {
    keyed += fmt::format("\n{}:{}", folder->device, folder->inode);
  }
  return sha256_hex(keyed).substr(0, 16);
}

fs::path history_index_path(const fs::path& root) {
  return history_cache_dir() / "indexes" / (history_index_key(root) + ".sqlite");
}

HistoryResult<HistoryIndexConnection> open_history_index(const fs::path& root) {
  auto cache = ensure_history_cache_dir();
  if (!cache) return cache.error();
  const fs::path path = history_index_path(root);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return HistoryError::Write(ec.message());
  auto db = sqlite::open(path, sqlite::OpenMode::ReadWriteCreate);
  if (!db) return HistoryError::Write(db.message());
  sqlite::keep_journal_file(*db);
  // The index is a cache of the operation files: a row lost to a crash of the system is found in
  // the folder again (and put back), and a file left damaged is replaced, so its writes are not
  // flushed to the disk.
  (void)sqlite::execute_script(*db, "PRAGMA synchronous = OFF");
  return HistoryIndexConnection(std::move(db).value());
}

HistoryStatus insert_operation_row(const fs::path& root, const HistoryOperation& operation, const fs::path& path,
                                   sqlite::ConnectionCache* connections) {
  const std::string path_string = path_text(path);
  return with_index(root, connections, [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    if (auto failure = exec(db, kCreateTable)) return failure;
    auto insert = sqlite::Statement::prepare(db, kInsertOrReplace, 5);
    if (!insert) return SqlFailure{insert.message(), db.damaged()};
    return insert_row(db, *insert, operation, path_string);
  });
}

HistoryStatus index_written_operation(const fs::path& root, const HistoryOperation& operation,
                                      sqlite::ConnectionCache* connections) {
  auto found = find_operation_file(root, operation.id);
  if (!found) return found.error();
  if (!*found) return HistoryError::Write(fmt::format("operation {} file missing after write", operation.id));
  return insert_operation_row(root, operation, (*found)->first, connections);
}

HistoryResult<HistoryOperation> read_operation(const fs::path& root, std::string_view operation_id,
                                               sqlite::ConnectionCache* connections) {
  if (const auto indexed = indexed_operation_path(root, operation_id, connections)) {
    return load_history_operation(*indexed);
  }
  auto found = find_operation_file(root, operation_id);
  if (!found) return found.error();
  if (!*found) return HistoryError::Malformed(fmt::format("operation {} is missing", operation_id));
  (void)insert_operation_row(root, (*found)->second, (*found)->first, connections);
  return std::move((*found)->second);
}

HistoryStatus rebuild_history_index(const fs::path& root, sqlite::ConnectionCache* connections) {
  std::optional<HistoryError> listing_failure;
  auto status = with_index(root, connections, [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    // One transaction for the whole rebuild; a failing insert still commits the rows before it.
    const auto commit = [&]() -> std::optional<SqlFailure> {
      if (!sqlite::commit(db)) return sql_failure(db);
      return std::nullopt;
    };
    if (!sqlite::begin_immediate(db)) return sql_failure(db);
    if (auto failure = exec(db, kRebuildTable)) {
      sqlite::rollback(db);
      return failure;
    }
    auto paths = list_dir_entries(history_operations_dir(root));
    if (!paths) {
      listing_failure = paths.error();
      return commit();
    }
    auto insert = sqlite::Statement::prepare(db, kInsertOrIgnore, 5);
    if (!insert) {
      SqlFailure failure{insert.message(), db.damaged()};
      (void)commit();
      return failure;
    }
    for (const auto& path : *paths) {
      auto operation = load_history_operation(path);
      if (!operation) {
        report_history_notice("left an unreadable history operation out of the index: " +
                              operation.error().message());
        continue;
      }
      if (auto failure = insert_row(db, *insert, *operation, path_text(path))) {
        (void)commit();
        return failure;
      }
    }
    return commit();
  });
  if (!status) return status;
  if (listing_failure) return *listing_failure;
  return {};
}

HistoryStatus refresh_history_index(const fs::path& root, const std::vector<std::string>& names,
                                    sqlite::ConnectionCache* connections) {
  const fs::path folder = history_operations_dir(root);
  bool rebuild = false;
  auto status = in_index_transaction(root, connections, kCreateTable, [&](sqlite::Database& db) {
    // The rows as the index holds them, found by the name of the file each names in the folder
    // (a row naming anything else is gone); the listed files the index lacks, and the rows of
    // files that are gone, follow.
    std::vector<std::pair<std::string, std::string>> rows;  // path, id
    if (each_row(db, "SELECT path, id FROM operations", [&](sqlite3_stmt* row) {
          const auto path = sqlite::column_text(row, 0);
          const auto id = sqlite::column_text(row, 1);
          if (path && id) rows.emplace_back(std::string(*path), std::string(*id));
        })) {
      return false;
    }
    const std::string prefix = path_text(folder / "");
    std::unordered_map<std::string_view, std::size_t> row_of_name;
    row_of_name.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::string_view path = rows[row].first;
      if (path.starts_with(prefix)) row_of_name.emplace(path.substr(prefix.size()), row);
    }
    std::vector<bool> kept(rows.size(), false);
    std::vector<const std::string*> unindexed;
    for (const std::string& name : names) {
      const std::string text = path_text(fs::path(name));
      const auto found = row_of_name.find(text);
      if (found == row_of_name.end()) {
        unindexed.push_back(&name);
      } else {
        kept[found->second] = true;
      }
    }
    std::vector<const std::string*> gone;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (!kept[row]) gone.push_back(&rows[row].first);
    }
    auto remove = sqlite::Statement::prepare(db, "DELETE FROM operations WHERE path = ?1", 1);
    if (!remove) return false;
    for (const std::string* path : gone) {
      remove->reset();
      if (!remove->bind(1, *path) || !remove->execute()) return false;
    }
    if (unindexed.empty()) return true;
    std::unordered_set<std::string_view> ids;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (kept[row]) ids.insert(rows[row].second);
    }
    auto insert = sqlite::Statement::prepare(db, kInsertOrIgnore, 5);
    if (!insert) return false;
    for (const std::string* name : unindexed) {
      const fs::path path = folder / *name;
      auto operation = load_history_operation(path);
      if (!operation) {
        report_history_notice("left an unreadable history operation out of the index: " +
                              operation.error().message());
        continue;
      }
      // A second file of an id the index already names: which one keeps the row is the
      // listing's order to tell, as the rebuild that follows tells it.
      if (ids.contains(operation->id)) {
        rebuild = true;
        return true;
      }
      if (insert_row(db, *insert, *operation, path_text(path))) return false;
    }
    return true;
  });
  if (!status) return status;
  if (rebuild) return rebuild_history_index(root, connections);
  return {};
}

std::optional<fs::file_time_type> operations_folder_time(const fs::path& root) {
  std::error_code ec;
  const auto time = fs::last_write_time(history_operations_dir(root), ec);
  if (ec) return std::nullopt;
  return time;
}

bool OperationsSeen::current_at(std::optional<fs::file_time_type> time) const {
  if (time != folder_time) return false;
  return settled || (own_write_at && std::chrono::steady_clock::now() - *own_write_at <= kSettledAfter);
}

bool OperationsSeen::still_current(const fs::path& root) const { return current_at(operations_folder_time(root)); }

void OperationsSeen::add_own(const fs::path& root, std::string name, std::optional<fs::file_time_type> time_before) {
  // The names stay trusted when the folder stood as they knew it just before the write, as far
  // as its time shows: a file another process wrote unseen in the same tick of the clock is the
  // same doubt as one written just after this one, and is cleared by the same listing.
  const bool trusted = time_before == folder_time;
  names.insert(std::upper_bound(names.begin(), names.end(), name), std::move(name));
  folder_time = operations_folder_time(root).value_or(fs::file_time_type::min());
  settled = false;
  own_write_at = trusted ? std::optional(std::chrono::steady_clock::now()) : std::nullopt;
}

HistoryResult<OperationsSeen> list_operation_names(const fs::path& root) {
  OperationsSeen seen;
  seen.folder_time = operations_folder_time(root).value_or(fs::file_time_type::min());
  auto names = list_dir_json_names(history_operations_dir(root));
  if (!names) return names.error();
  seen.names = std::move(names).value();
  seen.settled = fs::file_time_type::clock::now() - seen.folder_time > OperationsSeen::kSettledAfter;
  return seen;
}

namespace {

constexpr const char* kCreateCardObjects =
    "CREATE TABLE IF NOT EXISTS card_objects (\n"
    "  card_id TEXT PRIMARY KEY,\n"
    "  file TEXT NOT NULL,\n"
    "  device INTEGER NOT NULL,\n"
    "  inode INTEGER NOT NULL,\n"
    "  size INTEGER NOT NULL,\n"
    "  modified_ns INTEGER NOT NULL,\n"
    "  changed_ns INTEGER NOT NULL,\n"
    "  basis TEXT NOT NULL,\n"
    "  blob TEXT NOT NULL,\n"
    "  object_size INTEGER NOT NULL\n"
    ");";
constexpr const char* kSelectCardObjects =
    "SELECT card_id, file, device, inode, size, modified_ns, changed_ns, basis, blob, object_size FROM card_objects";
constexpr const char* kReplaceCardObject =
    "INSERT OR REPLACE INTO card_objects\n"
    "  (card_id, file, device, inode, size, modified_ns, changed_ns, basis, blob, object_size)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* kDeleteCardObject = "DELETE FROM card_objects WHERE card_id = ?1";

// The engine's integers are signed: unsigned numbers are kept by their bits.
long long as_column(std::uint64_t number) { return static_cast<long long>(number); }
long long as_column(std::int64_t number) { return static_cast<long long>(number); }

}  // namespace

HistoryResult<CardObjectRecord> read_card_object_record(const fs::path& root, sqlite::ConnectionCache* connections) {
  CardObjectRecord record;
  HistoryStatus read = read_index(root, connections, kCreateCardObjects,
                                  [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    record.clear();
    return each_row(db, kSelectCardObjects, [&](sqlite3_stmt* row) {
      const auto text = [&](int column) { return sqlite::column_text(row, column); };
      const auto number = [&](int column) { return sqlite::column_integer(row, column); };
      const auto id = text(0), file = text(1), basis = text(7), blob = text(8);
      const auto device = number(2), inode = number(3), size = number(4), modified = number(5),
                 changed = number(6), object_size = number(9);
      // A row that does not read as written vouches for nothing.
      if (!id || !file || !basis || !blob || !device || !inode || !size || !modified || !changed || !object_size) {
        return;
      }
      record.insert_or_assign(
          std::string(*id),
          RecordedCardObject{CardFileStamp{std::string(*file), static_cast<std::uint64_t>(*device),
                                           static_cast<std::uint64_t>(*inode), static_cast<std::uint64_t>(*size),
                                           static_cast<std::int64_t>(*modified), static_cast<std::int64_t>(*changed)},
                             std::string(*basis), std::string(*blob), static_cast<std::uint64_t>(*object_size)});
    });
  });
  if (!read) return read.error();
  return record;
}

HistoryStatus update_card_object_record(const fs::path& root, const CardObjectRecord& before,
                                        const CardObjectRecord& now, sqlite::ConnectionCache* connections) {
  return in_index_transaction(root, connections, kCreateCardObjects, [&](sqlite::Database& db) {
    auto remove = sqlite::Statement::prepare(db, kDeleteCardObject, 1);
    auto replace = sqlite::Statement::prepare(db, kReplaceCardObject, 10);
    if (!remove || !replace) return false;
    for (const auto& [id, recorded] : before) {
      if (now.contains(id)) continue;
      remove->reset();
      if (!remove->bind(1, id) || !remove->execute()) return false;
    }
    for (const auto& [id, recorded] : now) {
      const auto was = before.find(id);
      if (was != before.end() && was->second == recorded) continue;
      const CardFileStamp& stamp = recorded.stamp;
      replace->reset();
      if (!sqlite::bind_all(*replace, std::string_view(id), std::string_view(stamp.file), as_column(stamp.device),
                            as_column(stamp.inode), as_column(stamp.size), as_column(stamp.modified_ns),
                            as_column(stamp.changed_ns), std::string_view(recorded.basis),
                            std::string_view(recorded.blob), as_column(recorded.size)) ||
          !replace->execute()) {
        return false;
      }
    }
    return true;
  });
}

namespace {

constexpr const char* kCreateEntryChanges =
    "CREATE TABLE IF NOT EXISTS entry_changes (\n"
    "  operation_id TEXT PRIMARY KEY,\n"
    "  before_blob TEXT NOT NULL,\n"
    "  after_blob TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS entry_change_items (\n"
    "  operation_id TEXT NOT NULL,\n"
    "  position INTEGER NOT NULL,\n"
    "  board INTEGER NOT NULL,\n"
    "  id TEXT NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  excerpt TEXT NOT NULL,\n"
    "  PRIMARY KEY (operation_id, position)\n"
    ");";
constexpr const char* kSelectEntryChanges = "SELECT operation_id, before_blob, after_blob FROM entry_changes";
constexpr const char* kSelectEntryChangeItems =
    "SELECT operation_id, board, id, name, excerpt FROM entry_change_items ORDER BY operation_id, position";
constexpr const char* kReplaceEntryChange =
    "INSERT OR REPLACE INTO entry_changes (operation_id, before_blob, after_blob) VALUES (?1, ?2, ?3)";
constexpr const char* kDeleteEntryChangeItems = "DELETE FROM entry_change_items WHERE operation_id = ?1";
constexpr const char* kInsertEntryChangeItem =
    "INSERT INTO entry_change_items (operation_id, position, board, id, name, excerpt) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

}  // namespace

HistoryResult<EntryChangeRecord> read_entry_change_record(const fs::path& root, sqlite::ConnectionCache* connections) {
  EntryChangeRecord record;
  HistoryStatus read = read_index(root, connections, kCreateEntryChanges,
                                  [&](sqlite::Database& db) -> std::optional<SqlFailure> {
    record.clear();
    if (auto failure = each_row(db, kSelectEntryChanges, [&](sqlite3_stmt* row) {
          const auto id = sqlite::column_text(row, 0);
          const auto before = sqlite::column_text(row, 1);
          const auto after = sqlite::column_text(row, 2);
          if (id && before && after) record[std::string(*id)] = {std::string(*before), std::string(*after), {}, {}};
        })) {
      return failure;
    }
    return each_row(db, kSelectEntryChangeItems, [&](sqlite3_stmt* row) {
      const auto operation = sqlite::column_text(row, 0);
      const auto board = sqlite::column_integer(row, 1);
      const auto id = sqlite::column_text(row, 2), name = sqlite::column_text(row, 3),
                 excerpt = sqlite::column_text(row, 4);
      if (!operation || !board || !id || !name || !excerpt) return;
      const auto found = record.find(std::string(*operation));
      if (found == record.end()) return;
      if (*board != 0) {
        found->second.boards.push_back({std::string(*id), std::string(*name)});
      } else {
        found->second.cards.push_back({std::string(*id), std::string(*name), std::string(*excerpt)});
      }
    });
  });
  if (!read) return read.error();
  return record;
}

HistoryStatus add_to_entry_change_record(const fs::path& root, const EntryChangeRecord& added,
                                         sqlite::ConnectionCache* connections) {
  if (added.empty()) return {};
  return in_index_transaction(root, connections, kCreateEntryChanges, [&](sqlite::Database& db) {
    auto replace = sqlite::Statement::prepare(db, kReplaceEntryChange, 3);
    auto remove = sqlite::Statement::prepare(db, kDeleteEntryChangeItems, 1);
    auto insert = sqlite::Statement::prepare(db, kInsertEntryChangeItem, 6);
    if (!replace || !remove || !insert) return false;
    for (const auto& entry : added) {
      // Named, not bound: the older compiler lets no lambda capture a structured binding.
      const std::string& id = entry.first;
      const RecordedEntryChange& change = entry.second;
      replace->reset();
      remove->reset();
      if (!sqlite::bind_all(*replace, std::string_view(id), std::string_view(change.before_blob),
                            std::string_view(change.after_blob)) ||
          !replace->execute() || !remove->bind(1, id) || !remove->execute()) {
        return false;
      }
      long long position = 0;
      const auto add_item = [&](bool board, std::string_view item, std::string_view name, std::string_view excerpt) {
        insert->reset();
        return sqlite::bind_all(*insert, std::string_view(id), position++, board ? 1LL : 0LL, item, name, excerpt) &&
               insert->execute();
      };
      for (const auto& card : change.cards) {
        if (!add_item(false, card.id, card.title, card.excerpt)) return false;
      }
      for (const auto& board : change.boards) {
        if (!add_item(true, board.id, board.name, "")) return false;
      }
    }
    return true;
  });
}

HistoryResult<std::optional<std::string>> cursor_head_blob(const fs::path& root, const HistoryCursor& cursor,
                                                           sqlite::ConnectionCache* connections) {
  if (cursor.aligned_blob) return cursor.aligned_blob;
  if (!cursor.operation_id) return std::optional<std::string>();
  auto operation = read_operation(root, *cursor.operation_id, connections);
  if (!operation) return operation.error();
  return std::optional<std::string>(std::move(operation->after_blob));
}

}  // namespace norvi::history
