/*
 * Exercises the SQLite wrapper and its ConnectionCache on real files in a test folder. Tests that
 * need a table start from created(), and the row counts they check come from the table t it makes.
 * The journal test leads one file through three connections in turn, its blocks closing each
 * before the next opens. The cache tests give connections back, alter the file or the connection,
 * and then judge by take(), kept_count() and the raw handle what was kept.
 */
#include "store/sqlite/sqlite.hpp"

#include "platform/tests/test_folder.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>
#include <string>

namespace norvi::sqlite {
namespace {

namespace fs = std::filesystem;

class SqliteTest : public ::testing::Test {
 protected:
  fs::path folder_ = platform::testing::fresh_test_folder("norvi-sqlite");
  // Built from folder_, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path file_ = folder_ / "t.sqlite";

  // Checks with EXPECT_ because the ASSERT_ macros return void and cannot stand in a function that
  // returns a value.
  Database created() {
    auto db = open(file_, OpenMode::ReadWriteCreate);
    EXPECT_TRUE(db.ok()) << db.message();
    EXPECT_TRUE(execute_script(*db, "CREATE TABLE IF NOT EXISTS t (k TEXT, n INTEGER)"));
    return std::move(db).value();
  }

  // A null count becomes -1, which no COUNT(*) yields, so it cannot pass for an expected number.
  long long count(Database& db) {
    auto query = Statement::prepare(db, "SELECT COUNT(*) FROM t", 0);
    EXPECT_TRUE(query.ok());
    EXPECT_EQ(query->step(), SQLITE_ROW);
    return column_integer(query->get(), 0).value_or(-1);
  }
};

TEST_F(SqliteTest, OpeningAMissingFileWithoutCreateFailsWithTheEngineText) {
  auto db = open(file_, OpenMode::ReadWrite);
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.message(), "unable to open database file");
  // A refused open must not leave an empty file behind, which a later open would take for a new
  // database.
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SqliteTest, BoundValuesComeBackAndUnboundParametersAreNull) {
  Database db = created();
  auto insert = Statement::prepare(db, "INSERT INTO t (k, n) VALUES (?1, ?2)", 2);
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(bind_all(*insert, std::string_view("a"), 7LL) && insert->execute());
  ASSERT_TRUE(insert->bind(1, std::string_view("b")) && insert->execute());  // n left unbound
  auto query = Statement::prepare(db, "SELECT k, n FROM t ORDER BY k", 0);
  ASSERT_TRUE(query.ok());
  ASSERT_EQ(query->step(), SQLITE_ROW);
  EXPECT_EQ(column_text(query->get(), 0), "a");
  EXPECT_EQ(column_integer(query->get(), 1), 7);
  // The engine itself would convert the integer 7 to the text "7"; column_text is expected to give
  // nothing for a column that holds no text.
  EXPECT_EQ(column_text(query->get(), 1), std::nullopt);
  ASSERT_EQ(query->step(), SQLITE_ROW);
  // The same statement bound 7 to ?2 for row a, so a null here also shows that execute() does not
  // carry bindings over to the next row.
  EXPECT_EQ(column_integer(query->get(), 1), std::nullopt);
  EXPECT_EQ(query->step(), SQLITE_DONE);
}

TEST_F(SqliteTest, AStatementWithAnotherParameterCountIsRefused) {
  Database db = created();
  // The SQL has one parameter and the caller announces 2, so the mismatch must surface here,
  // before any value is bound.
  auto insert = Statement::prepare(db, "INSERT INTO t (k) VALUES (?1)", 2);
  ASSERT_FALSE(insert.ok());
  EXPECT_EQ(insert.message(), "statement expects 2 parameters, not 1");
  // The announced count of 0 is right this time, so the failure has to carry the engine's own
  // text.
  auto broken = Statement::prepare(db, "SELECT k FROM nowhere", 0);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.message(), "no such table: nowhere");
}

TEST_F(SqliteTest, ARolledBackTransactionLeavesNothingAndACommittedOneStays) {
  Database db = created();
  ASSERT_TRUE(begin_immediate(db));
  ASSERT_TRUE(execute_script(db, "INSERT INTO t (k) VALUES ('gone')"));
  rollback(db);
  rollback(db);  // outside a transaction: nothing happens
  EXPECT_EQ(count(db), 0);
  // SQLite refuses a BEGIN inside a transaction, so this success also shows that the rollback
  // really ended the first one.
  ASSERT_TRUE(begin_immediate(db));
  ASSERT_TRUE(execute_script(db, "INSERT INTO t (k) VALUES ('kept')"));
  ASSERT_TRUE(commit(db));
  EXPECT_EQ(count(db), 1);
}

std::string journal_mode(Database& db) {
  auto query = Statement::prepare(db, "PRAGMA journal_mode", 0);
  EXPECT_TRUE(query.ok());
  EXPECT_EQ(query->step(), SQLITE_ROW);
  return std::string(column_text(query->get(), 0).value_or(""));
}

// Tells a journal that was kept from one deleted and made again under the same name. A failed stat
// leaves the zeroed struct, so the result is then 0.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

TEST_F(SqliteTest, AKeptJournalFileOutlivesEachTransactionAndAWriteAheadLogStays) {
  // SQLite names a rollback journal after its database file with "-journal" appended.
  const fs::path journal = folder_.string() + "/t.sqlite-journal";
  {
    Database db = created();
    // Has to come before the first transaction: in the default mode each commit deletes the
    // journal, and the existence check below would fail.
    keep_journal_file(db);
    ino_t kept = 0;
    // A small transaction, one far larger than the journal is kept at, one rolled back.
    const std::string large = "INSERT INTO t (k) SELECT printf('%.2000c', 'x') FROM (WITH RECURSIVE n(i) AS "
                              "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i FROM n)";
    // The large step adds 2000 rows of 2000 characters, about 4 MB; the DELETE then leaves only
    // 'one', which is why the later counts are 1.
    for (const std::string& step : {std::string("INSERT INTO t (k) VALUES ('one')"), large,
                                    std::string("DELETE FROM t WHERE k <> 'one'")}) {
      ASSERT_TRUE(begin_immediate(db));
      ASSERT_TRUE(execute_script(db, step));
      ASSERT_TRUE(commit(db));
      ASSERT_TRUE(fs::exists(journal)) << step;
      if (kept == 0) kept = inode_of(journal);
      EXPECT_EQ(inode_of(journal), kept) << step;
      // Measured after the commit, so the limit applies to what stays on disk between
      // transactions, not to what a running one may need.
      EXPECT_LE(fs::file_size(journal), static_cast<std::uintmax_t>(kKeptJournalBytes)) << step;
    }
    ASSERT_TRUE(begin_immediate(db));
    ASSERT_TRUE(execute_script(db, "INSERT INTO t (k) VALUES ('rolled back')"));
    rollback(db);
    EXPECT_EQ(count(db), 1);
  }
  {
    // A connection that keeps the default mode finds nothing to roll back.
    auto db = open(file_, OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok());
    // Keeping the journal is a setting of the connection, not of the file, so a new connection is
    // back at "delete".
    EXPECT_EQ(journal_mode(*db), "delete");
    EXPECT_EQ(count(*db), 1);
    // Unlike the other journal modes, WAL is recorded in the database file, so it outlasts this
    // connection.
    ASSERT_TRUE(execute_script(*db, "PRAGMA journal_mode = WAL"));
  }
  // Another connection put the file in write-ahead-log mode: it stays there.
  auto db = open(file_, OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok());
  keep_journal_file(*db);
  EXPECT_EQ(journal_mode(*db), "wal");
  EXPECT_EQ(count(*db), 1);
}

TEST_F(SqliteTest, KeepingTheJournalOfAFileThatIsNotADatabaseChangesNothing) {
  { std::ofstream(file_) << std::string(4096, 'x'); }
  auto db = open(file_, OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok());
  keep_journal_file(*db);
  EXPECT_FALSE(execute_script(*db, "SELECT * FROM sqlite_master"));
  EXPECT_TRUE(db->damaged());
  // The content is still the 4096 bytes written above, neither truncated nor extended by the
  // attempt.
  EXPECT_EQ(fs::file_size(file_), 4096u);
}

TEST_F(SqliteTest, AFileThatIsNotADatabaseIsReportedDamaged) {
  { std::ofstream(file_) << std::string(4096, 'x'); }
  auto db = open(file_, OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok());  // the engine reads the header only when first asked
  EXPECT_FALSE(execute_script(*db, "SELECT * FROM sqlite_master"));
  EXPECT_TRUE(db->damaged());
  EXPECT_EQ(db->last_error(), "file is not a database");
}

// What happens to the file between a connection's uses decides whether it is given out again.
struct KeptCase {
  const char* name;
  // Done after the first use, before the connection is given back.
  std::function<void(Database& db)> before_giving_back;
  // Done to the file after the connection was given back.
  std::function<void(const fs::path& file)> meanwhile;
  bool taken_again;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeptCase's namespace;
// otherwise failures would print the struct's raw bytes.
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

const KeptCase kKeptCases[] = {
    {"left_alone", {}, {}, true},
    {"written_in_place_by_another_connection",
     {},
     [](const fs::path& file) {
       auto other = open(file, OpenMode::ReadWrite);
       ASSERT_TRUE(other.ok());
       ASSERT_TRUE(execute_script(*other, "INSERT INTO t (k, n) VALUES ('other', 2)"));
     },
     true},
    {"replaced_by_a_rename",
     {},
     [](const fs::path& file) {
       // Made in the same folder so that the rename stays on one file system and swaps the file in
       // one step. The table is the same, so only the file's identity differs.
       const fs::path beside = file.string() + ".new";
       auto other = open(beside, OpenMode::ReadWriteCreate);
       ASSERT_TRUE(other.ok());
       ASSERT_TRUE(execute_script(*other, "CREATE TABLE t (k TEXT, n INTEGER)"));
       fs::rename(beside, file);
     },
     false},
    {"deleted", {}, [](const fs::path& file) { fs::remove(file); }, false},
    // The engine opens a file it cannot open for writing (its medium read-only) read-only, and the
    // connection stays so once the file can be written again.
    {"opened_read_only_by_the_engine",
     [](Database& db) {
       // Read before db is replaced and handed to the new connection, so that the identity still
       // matches and read-only access is the only difference.
       const std::optional<platform::FileIdentity> file = db.opened_file();
       auto read_only = open("file:" + fs::absolute(sqlite3_db_filename(db.handle(), "main")).string() + "?mode=ro",
                             OpenMode::ReadWrite);
       ASSERT_TRUE(read_only.ok()) << read_only.message();
       ASSERT_EQ(sqlite3_db_readonly(read_only->handle(), "main"), 1);
       read_only->set_opened_file(file);
       db = std::move(read_only).value();
     },
     {},
     false},
    {"given_back_inside_a_transaction", [](Database& db) { ASSERT_TRUE(begin_immediate(db)); }, {}, false},
    {"given_back_in_write_ahead_log_mode",
     [](Database& db) { ASSERT_TRUE(execute_script(db, "PRAGMA journal_mode = WAL")); },
     {},
     false},
};

class ConnectionCacheTest : public SqliteTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(ConnectionCacheTest, IsGivenOutAgainOnlyForTheFileItOpened) {
  ConnectionCache kept;
  Database db = created();
  ASSERT_TRUE(execute_script(db, "INSERT INTO t (k, n) VALUES ('mine', 1)"));
  if (GetParam().before_giving_back) GetParam().before_giving_back(db);
  // Taken after the case's step, which may put another connection into db, and before the move
  // empties it.
  sqlite3* const handle = db.handle();
  kept.give_back(file_, std::move(db));
  if (GetParam().meanwhile) GetParam().meanwhile(file_);

  EXPECT_FALSE(kept.take(folder_ / "other.sqlite").has_value());
  std::optional<Database> again = kept.take(file_);
  ASSERT_EQ(again.has_value(), GetParam().taken_again);
  // Zero either way: a connection given out leaves the cache, and a refused one is dropped rather
  // than kept for another try.
  EXPECT_EQ(kept.kept_count(), 0U);
  if (!again) return;
  EXPECT_EQ(again->handle(), handle);
  // The kept connection reads the file as it is now, other connections' rows included.
  auto query = Statement::prepare(*again, "SELECT COUNT(*) FROM t", 0);
  ASSERT_TRUE(query.ok());
  ASSERT_EQ(query->step(), SQLITE_ROW);
  auto fresh = open(file_, OpenMode::ReadWrite);
  ASSERT_TRUE(fresh.ok());
  // Compared with a fresh connection because the number depends on the case: 1 when left alone, 2
  // after the other connection's insert.
  EXPECT_EQ(column_integer(query->get(), 0), count(*fresh));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Uses, ConnectionCacheTest, ::testing::ValuesIn(kKeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

TEST_F(SqliteTest, ConnectionsBeyondTheLimitCloseTheOneGivenBackLongestAgo) {
  ConnectionCache kept(2);
  std::vector<fs::path> files;
  for (const char* name : {"a.sqlite", "b.sqlite", "c.sqlite"}) {
    files.push_back(folder_ / name);
    auto db = open(files.back(), OpenMode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    kept.give_back(files.back(), std::move(db).value());
  }
  EXPECT_EQ(kept.kept_count(), 2U);
  EXPECT_FALSE(kept.take(files[0]).has_value());
  EXPECT_TRUE(kept.take(files[2]).has_value());
  // Of a, b and c, a was closed when c came in and c was just taken, so b is the last one kept.
  kept.forget(files[1]);
  EXPECT_EQ(kept.kept_count(), 0U);
}

// Forgetting what lies within a folder closes its kept connections at once, and those whose file
// moved away with its folder; one in use meanwhile is not kept when given back; the others stay.
TEST_F(SqliteTest, ForgettingAFolderClosesItsConnectionsAndOneInUseIsNotKeptAgain) {
  ConnectionCache kept;
  const fs::path mine = folder_ / "mine" / "a.sqlite", in_use = folder_ / "mine" / "b.sqlite",
                 other = folder_ / "other" / "a.sqlite", made = folder_ / "made" / "a.sqlite";
  for (const fs::path& file : {mine, in_use, other, made}) {
    fs::create_directories(file.parent_path());
    auto db = open(file, OpenMode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    kept.give_back(file, std::move(db).value());
  }
  fs::rename(folder_ / "made", folder_ / "placed");
  // Read before the connection is taken, so that give_back can tell that a forget happened while
  // it was in use.
  const std::uint64_t since = kept.forgets();
  std::optional<Database> used = kept.take(in_use);
  ASSERT_TRUE(used.has_value());

  // The closing slash keeps a sibling such as "mine2" from matching.
  const std::string prefix = (folder_ / "mine").string() + "/";
  kept.forget_if([&](std::string_view path) { return path.starts_with(prefix); });
  // Four were given back and one taken; of the other three, mine goes by its prefix and made
  // because its file moved away, which leaves other.
  EXPECT_EQ(kept.kept_count(), 1U);
  kept.give_back(in_use, std::move(*used), since);
  EXPECT_EQ(kept.kept_count(), 1U);
  EXPECT_FALSE(kept.take(mine).has_value());
  EXPECT_TRUE(kept.take(other).has_value());
}

}  // namespace
}  // namespace norvi::sqlite
