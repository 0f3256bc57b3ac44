// The failures of index steps, the statement helpers and the connection.

#include "store/search_index_db.hpp"

#include "store/store_caches.hpp"

#include <system_error>

namespace norvi::store::search_index_db {

Error access_error(const fs::path& path, std::string_view message) {
  return make_error(fmt::format("cannot access {}: {}", path.string(), message));
}

// Message and damage flag both come from the connection's latest error, so take this before
// another call on that connection replaces it; `in_transaction` does so ahead of its rollback.
Failure failure_of(const SearchIndexConnection& index) { return Failure{index.error(), index.database().damaged()}; }

Failure failure_with(const SearchIndexConnection& index, Error error) {
  return Failure{std::move(error), index.database().damaged()};
}

// Never counts as damage, so `recovering` passes the error on and leaves the index file where it
// is.
Failure plain_failure(Error error) { return Failure{std::move(error), false}; }

sqlite::ConnectionCache* kept_connections(StoreCaches* caches) {
  return caches != nullptr ? &caches->connections() : nullptr;
}

// An outcome that holds a value is the failure. The damage flag is dropped here, so `recovering`
// tests it before converting.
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
  // Appends without a separator, where `/=` would name a child: "search.sqlite" and ".corrupt"
  // give "search.sqlite.corrupt".
  out += std::string(suffix);
  return out;
}

// ---- Statements

Result<Statement> prepare_statement(SearchIndexConnection& index, std::string_view sql, int parameters) {
  auto statement = Statement::prepare(index.database(), sql, parameters);
  // The result carries text alone; `execute` gets the damage flag back from the connection through
  // `failure_with`.
  if (!statement) return access_error(index.path(), statement.message());
  return statement;
}

Outcome execute_batch(SearchIndexConnection& index, std::string_view sql) {
  if (!sqlite::execute_script(index.database(), sql)) return failure_of(index);
  return std::nullopt;
}

Result<std::string> column_text(SearchIndexConnection& index, sqlite3_stmt* row, int column) {
  const std::optional<std::string_view> text = sqlite::column_text(row, column);
  if (!text) return access_error(index.path(), fmt::format("column {} does not hold text", column));
  // Copied because SQLite's text buffer lasts only until the statement steps on, resets or is
  // finalized.
  return std::string(*text);
}

Result<std::uint64_t> column_offset(SearchIndexConnection& index, sqlite3_stmt* row, int column) {
  const std::optional<long long> value = sqlite::column_integer(row, column);
  // Negatives are refused before the cast, which would turn -1 into 18446744073709551615.
  if (!value || *value < 0) {
    return access_error(index.path(), fmt::format("column {} does not hold an offset", column));
  }
  return static_cast<std::uint64_t>(*value);
}

// With `first` 2 and three targets, columns 2, 3 and 4 are read. A failure at column 3 leaves the
// first target already overwritten and the last untouched.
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

}  // namespace norvi::store::search_index_db

namespace norvi::store {

namespace fs = std::filesystem;
using search_index_db::access_error;

// ---- Connection

SearchIndexConnection::SearchIndexConnection(sqlite::Database db, fs::path path)
    : db_(std::move(db)), path_(std::move(path)) {}

Error SearchIndexConnection::error() const {
  return access_error(path_, db_.last_error());
}

}  // namespace norvi::store
