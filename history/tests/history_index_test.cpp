#include "history/files/history_index.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "history/tests/history_test_support.hpp"

namespace norvi::history {
namespace {

using namespace testing;



class HistoryIndexTest : public testing::HistoryFolderTest {
 protected:
  // Stores an operation under its usual name and answers its path.
  fs::path store(const std::string& id, const std::string& after = "after", const std::string& name_id = "") {
    records::HistoryOperation operation{id, kOrigin, "parent", "Move card", "before", after, "1700000000000"};
    const fs::path path = *operation_file_path(root(), kOrigin, name_id.empty() ? id : name_id);
    EXPECT_TRUE(store_history_operation(path, operation).ok());
    return path;
  }

  // The rows of the index as "id=path", or the SQLite error text.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(history_index_path(root()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return {"cannot open"};
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, path FROM operations ORDER BY id", -1, &stmt, nullptr) != SQLITE_OK) {
      out.push_back(sqlite3_errmsg(db));
    } else {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "=" +
                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
      }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
  }
};

// The key tells folders apart by identity as well as by path: a folder moved keeps no key of
// its old path, and a copy of it put at that path (the same files, names and times) gets
// neither the key the moved folder had there nor the one it has now.
TEST_F(HistoryIndexTest, AMovedFolderAndACopyPutInItsPlaceHaveKeysOfTheirOwn) {
  fs::create_directories(root() / ".norvi" / "history" / "operations");
  const std::string at_first = history_index_key(root());
  const fs::path moved = base() / "moved";
  fs::rename(root(), moved);
  const std::string after_move = history_index_key(moved);
  fs::copy(moved, root(), fs::copy_options::recursive);
  const std::string copy_in_place = history_index_key(root());
  EXPECT_NE(after_move, at_first);
  EXPECT_NE(copy_in_place, at_first);
  EXPECT_NE(copy_in_place, after_move);
  // Each stays its folder's while the folder stays where it is.
  EXPECT_EQ(history_index_key(moved), after_move);
  EXPECT_EQ(history_index_key(root()), copy_in_place);
}

TEST_F(HistoryIndexTest, IndexLivesInThePrivateCacheFolderUnderTheFolderKey) {
  const std::string key = history_index_key(root());
  struct stat folder {};
  ASSERT_EQ(::stat(root().c_str(), &folder), 0);
  EXPECT_EQ(key, sha256_hex(fmt::format("{}\n{}:{}", fs::canonical(root()).string(), folder.st_dev, folder.st_ino))
                     .substr(0, 16));
  EXPECT_EQ(history_index_path(root()), base() / "cache" / "norvi-history" / "indexes" / (key + ".sqlite"));

  // Two paths to one folder share the index; another folder has its own.
  fs::create_directory_symlink(root(), base() / "alias");
  EXPECT_EQ(history_index_key(base() / "alias"), key);
  EXPECT_EQ(history_index_key(root() / "." / ".." / "project"), key);
  EXPECT_NE(history_index_key(base() / "elsewhere"), key);
  EXPECT_EQ(history_index_key(base() / "elsewhere"), sha256_hex((base() / "elsewhere").string()).substr(0, 16));

  ASSERT_TRUE(open_history_index(root()).ok());
  struct stat info {};
  ASSERT_EQ(::stat((base() / "cache" / "norvi-history").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700U);
}

TEST_F(HistoryIndexTest, FirstLookupWithoutIndexAnswersFromTheFolderAndAddsTheRow) {
  const fs::path path = store("op1");
  EXPECT_FALSE(fs::exists(history_index_path(root())));
  const auto operation = read_operation(root(), "op1");
  ASSERT_TRUE(operation.ok()) << outcome_text(operation);
  EXPECT_EQ(operation->after_blob, "after");
  EXPECT_THAT(rows(), ElementsAre("op1=" + path.string()));
}

TEST_F(HistoryIndexTest, StaleRowIsRepairedFromTheFolder) {
  const fs::path path = store("op1");
  records::HistoryOperation operation = *load_history_operation(path);
  ASSERT_TRUE(insert_operation_row(root(), operation, history_operations_dir(root()) / "gone-op1.json").ok());
  ASSERT_TRUE(read_operation(root(), "op1").ok());
  EXPECT_THAT(rows(), ElementsAre("op1=" + path.string()));
}

TEST_F(HistoryIndexTest, RowOutsideTheOperationsFolderIsNotFollowed) {
  const fs::path path = store("op1", "real");
  records::HistoryOperation planted{"op1", kOrigin, std::nullopt, "L", "b", "planted", "1"};
  const fs::path elsewhere = base() / "planted-op1.json";
  ASSERT_TRUE(store_history_operation(elsewhere, planted).ok());
  ASSERT_TRUE(insert_operation_row(root(), planted, elsewhere).ok());
  EXPECT_EQ(read_operation(root(), "op1")->after_blob, "real");
  EXPECT_THAT(rows(), ElementsAre("op1=" + path.string()));
}

TEST_F(HistoryIndexTest, RowNamingAnotherOperationsFileIsAnsweredAsFound) {
  store("op1", "one");
  const fs::path other = store("op2", "two");
  records::HistoryOperation operation = *load_history_operation(other);
  operation.id = "op1";
  ASSERT_TRUE(insert_operation_row(root(), operation, other).ok());
  EXPECT_EQ(read_operation(root(), "op1")->after_blob, "two");
}

// Ids may hold "-": a file named after "ab-x" ends like one named after "x".
TEST_F(HistoryIndexTest, LookupMatchesTheWholeIdNotTheEndOfAnother) {
  store("ab-x", "other");
  store("q-", "dash");
  for (const char* id : {"x", "", "b-x"}) {
    EXPECT_EQ(outcome_text(read_operation(root(), id)),
              std::string("project history is malformed: operation ") + id + " is missing")
        << id;
  }
  EXPECT_EQ(read_operation(root(), "ab-x")->after_blob, "other");
  EXPECT_EQ(read_operation(root(), "q-")->after_blob, "dash");
}

TEST_F(HistoryIndexTest, LookupFailures) {
  EXPECT_EQ(outcome_text(read_operation(root(), "nope")), "project history is malformed: operation nope is missing");

  const fs::path torn = history_operations_dir(root()) / (kOrigin + "-1-bad.json");
  put(torn, "{\"id\":\"bad\",\"originId\"");
  ASSERT_TRUE(rebuild_history_index(root()).ok());
  EXPECT_TRUE(rows().empty());
  const auto read = read_operation(root(), "bad");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), HistoryErrorKind::malformed);
  EXPECT_THAT(read.error().message(), StartsWith(torn.string() + ": "));

  records::HistoryOperation unwritten{"ghost", kOrigin, std::nullopt, "L", "b", "a", "1"};
  EXPECT_EQ(outcome_text(index_written_operation(root(), unwritten)),
            "cannot write project history: operation ghost file missing after write");
}

TEST_F(HistoryIndexTest, RebuildFillsTheTableFromTheFiles) {
  const fs::path one = store("op1");
  const fs::path two = store("op2");
  // Two files holding one id: the first listed keeps the row.
  const fs::path dup_a = store("dup", "a", "dupA");
  const fs::path dup_b = store("dup", "b", "dupB");
  ASSERT_TRUE(rebuild_history_index(root()).ok());
  fs::path first_dup;
  for (const auto& path : *list_dir_entries(history_operations_dir(root()))) {
    if (path == dup_a || path == dup_b) {
      first_dup = path;
      break;
    }
  }
  EXPECT_THAT(rows(), ElementsAre("dup=" + first_dup.string(), "op1=" + one.string(), "op2=" + two.string()));

  // A rebuild drops rows whose files are gone.
  fs::remove(two);
  ASSERT_TRUE(rebuild_history_index(root()).ok());
  EXPECT_EQ(rows().size(), 2U);

  // A single insert replaces: the last written file wins.
  ASSERT_TRUE(index_written_operation(root(), *load_history_operation(one)).ok());
  ASSERT_TRUE(insert_operation_row(root(), *load_history_operation(dup_b), dup_b).ok());
  EXPECT_THAT(rows(), ElementsAre("dup=" + dup_b.string(), "op1=" + one.string()));
}

// Whether a listing of the operation files still stands for the folder, without listing it
// again: a listing made once the folder lay still, or kept by this process's own files written
// one right after another, stands; a file of another process the time shows, a listing made
// just after a write, or own writes that paused longer than the settle window do not.
TEST_F(HistoryIndexTest, WhetherAListingOfTheOperationsStillStandsForTheFolder) {
  using Clock = fs::file_time_type::clock;
  const fs::path folder = history_operations_dir(root());
  struct Case {
    std::string what;
    bool folder_left_alone;  // the folder's time lies an hour back at the listing
    std::vector<std::string> steps;
    bool stands;
  };
  const std::vector<Case> cases = {
      {"a folder left alone", true, {}, true},
      {"a folder written just before the listing", false, {}, false},
      {"a file of another process after the listing", true, {"other"}, false},
      {"own files one right after another", true, {"own", "own", "own"}, true},
      {"an own file after a file of another process", true, {"other", "own"}, false},
      {"own files over a listing made just after a write", false, {"own", "own"}, true},
      {"own files that then paused longer than the settle window", true, {"own", "pause"}, false},
      {"a file of another process after the own ones", true, {"own", "other"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    store("first");
    if (c.folder_left_alone) fs::last_write_time(folder, Clock::now() - std::chrono::hours(1));
    auto seen = list_operation_names(root());
    ASSERT_TRUE(seen.ok());
    int made = 0;
    for (const std::string& step : c.steps) {
      const std::string id = fmt::format("{}{}", step, ++made);
      if (step == "own") {
        const auto before = operations_folder_time(root());
        seen->add_own(root(), store(id).filename().string(), before);
      } else if (step == "other") {
        // Another tick of the clock than the folder's last, as a file written later shows.
        const auto time = fs::last_write_time(folder);
        store(id);
        fs::last_write_time(folder, time + std::chrono::seconds(1));
      } else {
        seen->own_write_at = std::chrono::steady_clock::now() - OperationsSeen::kSettledAfter - std::chrono::seconds(1);
      }
    }
    EXPECT_EQ(seen->still_current(root()), c.stands);
  }
}

// A refresh reads only the files the index lacks: a row whose file is listed stands as it is (the
// file below is damaged since, which a rebuild would leave out), the row of a removed file goes,
// and an empty index takes in every file, as a rebuild does.
TEST_F(HistoryIndexTest, ARefreshReadsOnlyTheFilesTheIndexLacks) {
  const auto names = [&] { return list_operation_names(root())->names; };
  const fs::path one = store("op1");
  const fs::path two = store("op2");
  ASSERT_TRUE(refresh_history_index(root(), names()).ok());
  EXPECT_THAT(rows(), ElementsAre("op1=" + one.string(), "op2=" + two.string()));

  put(one, "{ damaged");
  fs::remove(two);
  const fs::path three = store("op3");
  ASSERT_TRUE(refresh_history_index(root(), names()).ok());
  EXPECT_THAT(rows(), ElementsAre("op1=" + one.string(), "op3=" + three.string()));

  // A file added unreadable is left out and told.
  put(history_operations_dir(root()) / "x-1-torn.json", "{");
  ASSERT_TRUE(refresh_history_index(root(), names()).ok());
  EXPECT_EQ(rows().size(), 2U);
  EXPECT_THAT(notices().back(), HasSubstr("left an unreadable history operation out of the index"));
}

// A file added with an id the index already names: the first listed keeps the row, as after a
// rebuild.
TEST_F(HistoryIndexTest, ARefreshThatFindsASecondFileOfAnIdKeepsTheFirstListed) {
  const auto names = [&] { return list_operation_names(root())->names; };
  const fs::path later = store("dup", "b", "dupB");
  ASSERT_TRUE(refresh_history_index(root(), names()).ok());
  EXPECT_THAT(rows(), ElementsAre("dup=" + later.string()));
  // Named as if written long before, so that it is listed first.
  const fs::path earlier = history_operations_dir(root()) / (kOrigin + "-1-dupA.json");
  fs::rename(store("dup", "a", "dupA"), earlier);
  ASSERT_LT(earlier.filename().string(), later.filename().string());
  ASSERT_TRUE(refresh_history_index(root(), names()).ok());
  EXPECT_THAT(rows(), ElementsAre("dup=" + earlier.string()));
}

TEST_F(HistoryIndexTest, DamagedIndexIsReplaced) {
  const fs::path one = store("op1");
  fs::create_directories(history_index_path(root()).parent_path());
  put(history_index_path(root()), std::string(4096, 'G'));
  EXPECT_EQ(read_operation(root(), "op1")->id, "op1");  // reading never needs the index
  ASSERT_TRUE(rebuild_history_index(root()).ok());
  EXPECT_THAT(rows(), ElementsAre("op1=" + one.string()));
  EXPECT_THAT(notices().back(), HasSubstr("replaced damaged history index"));
}

TEST_F(HistoryIndexTest, IndexThatCannotBeOpenedFailsWritesButNotReads) {
  const fs::path one = store("op1");
  fs::create_directories(history_index_path(root()));  // a folder where the database should be
  EXPECT_EQ(read_operation(root(), "op1")->id, "op1");
  const auto rebuilt = rebuild_history_index(root());
  ASSERT_FALSE(rebuilt.ok());
  EXPECT_EQ(rebuilt.error().kind(), HistoryErrorKind::write);
}

TEST_F(HistoryIndexTest, CursorHeadBlob) {
  store("op1", "after-state");
  records::HistoryCursor cursor{"c", kOrigin, 1, std::nullopt, {}, std::nullopt, "1"};
  EXPECT_EQ(*cursor_head_blob(root(), cursor), std::nullopt);
  cursor.operation_id = "op1";
  EXPECT_EQ(*cursor_head_blob(root(), cursor), "after-state");
  cursor.aligned_blob = "aligned";
  EXPECT_EQ(*cursor_head_blob(root(), cursor), "aligned");
  cursor.aligned_blob.reset();
  cursor.operation_id = "missing";
  EXPECT_EQ(outcome_text(cursor_head_blob(root(), cursor)), "project history is malformed: operation missing is missing");
}

// The index works alike on a connection kept from one use to the next and on a fresh one each
// time: a kept connection is given back after each use that succeeded, and an index file
// replaced behind it by one that is no database is replaced again as without one.
class HistoryIndexConnectionsTest : public HistoryIndexTest, public ::testing::WithParamInterface<bool> {
 protected:
  sqlite::ConnectionCache* connections() { return GetParam() ? &kept_ : nullptr; }
  std::size_t expected_kept() const { return GetParam() ? 1 : 0; }

  sqlite::ConnectionCache kept_;
};

TEST_P(HistoryIndexConnectionsTest, OperationsAreIndexedAndFoundAndADamagedIndexIsReplaced) {
  const fs::path one = store("op1", "first");
  ASSERT_EQ(outcome_text(rebuild_history_index(root(), connections())), "ok");
  EXPECT_EQ(kept_.kept_count(), expected_kept());
  const fs::path two = store("op2", "second");
  ASSERT_EQ(outcome_text(index_written_operation(root(), *load_history_operation(two), connections())), "ok");
  EXPECT_THAT(rows(), ElementsAre("op1=" + one.string(), "op2=" + two.string()));
  EXPECT_EQ(read_operation(root(), "op1", connections())->after_blob, "first");
  records::HistoryCursor cursor{"c", kOrigin, 1, std::string("op2"), {}, std::nullopt, "1"};
  EXPECT_EQ(*cursor_head_blob(root(), cursor, connections()), "second");

  put(history_index_path(root()), std::string(4096, 'G'));
  ASSERT_EQ(outcome_text(rebuild_history_index(root(), connections())), "ok");
  EXPECT_THAT(rows(), ElementsAre("op1=" + one.string(), "op2=" + two.string()));
  EXPECT_THAT(notices().back(), HasSubstr("replaced damaged history index"));
  EXPECT_EQ(read_operation(root(), "op2", connections())->after_blob, "second");
  EXPECT_EQ(kept_.kept_count(), expected_kept());
}

INSTANTIATE_TEST_SUITE_P(KeptOrNot, HistoryIndexConnectionsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Kept" : "FreshEachTime");
                         });

}  // namespace
}  // namespace norvi::history
