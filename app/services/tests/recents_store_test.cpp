/*
 * Checks the list of recently opened projects and the last project, which are kept in memory and
 * in a JSON file. Recording a project moves it to the front, stamps it with the time of the test's
 * clock, makes it the last project and saves. Projects are matched by a key that ignores the kind
 * of slash, while the path is kept as it was written. Loading accepts the whole document or starts
 * empty, and a failed save still leaves the change in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/services/recents_store.hpp"
#include "app/services/tests/test_support.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using records::RecentProject;
using records::RecentProjects;
using testing::ManualClock;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::string> paths_of(const RecentProjects& recents) {
  std::vector<std::string> paths;
  for (auto& p : recents.recent_projects) paths.push_back(p.path);
  return paths;
}

class RecentsStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_ / "Norvi" / "recents.json"; }
  // Each call reads the file anew, so comparing a second store with the first shows what survives
  // a restart.
  std::shared_ptr<FileRecentsStore> load() { return load_recents(file(), clock_.clock()); }

  TempFolder folder_;
  ManualClock clock_{1000};
};

TEST_F(RecentsStoreTest, RecordingPutsTheProjectFirstAndWritesTheFile) {
  auto store = load();
  ASSERT_TRUE(store->record_opened("/p/a", std::string("A")));
  clock_.set(2000);
  ASSERT_TRUE(store->record_opened("/p/b", std::nullopt));
  clock_.set(3000);
  // Opening the project again replaces its entry instead of adding one. The time becomes 3000, and
  // the name "A" is lost because none was given this time.
  auto recorded = store->record_opened("/p/a", std::nullopt);
  ASSERT_TRUE(recorded);

  const RecentProjects expected{"/p/a", {{"/p/a", std::nullopt, 3000}, {"/p/b", std::nullopt, 2000}}};
  EXPECT_EQ(*recorded, expected);
  EXPECT_EQ(*store->list(), expected);
  EXPECT_EQ(read_text(file()), records::write_recent_projects_pretty(expected));
  EXPECT_EQ(read_text(file()).find("displayName"), std::string::npos) << "no display name, no key";
  EXPECT_EQ(*load()->list(), expected);
}

TEST_F(RecentsStoreTest, KeepsTwentyEntriesAndDropsTheOldest) {
  auto store = load();
  // Of 21 projects the first one recorded drops off the end, leaving 21 down to 2.
  for (int i = 1; i <= 21; ++i) ASSERT_TRUE(store->record_opened("/p/" + std::to_string(i), std::nullopt));
  auto list = *store->list();
  ASSERT_EQ(list.recent_projects.size(), 20u);
  EXPECT_EQ(list.recent_projects.front().path, "/p/21");
  EXPECT_EQ(list.recent_projects.back().path, "/p/2");
}

TEST_F(RecentsStoreTest, BackslashesAndSlashesNameOneProjectButCaseDoesNot) {
  auto store = load();
  ASSERT_TRUE(store->record_opened("C:\\Books\\Novel", std::string("Old")));
  ASSERT_TRUE(store->record_opened("C:\\Books\\Other", std::nullopt));
  // This matches the first entry despite its backslashes, so that entry moves to the front with
  // the new spelling and name. The lower-case path below counts as another project, giving three
  // entries from four calls.
  ASSERT_TRUE(store->record_opened("C:/Books/Novel", std::string("New")));
  ASSERT_TRUE(store->record_opened("c:/books/novel", std::nullopt));
  EXPECT_EQ(paths_of(*store->list()),
            (std::vector<std::string>{"c:/books/novel", "C:/Books/Novel", "C:\\Books\\Other"}));
  EXPECT_EQ(store->list()->recent_projects[1].display_name, "New");
}

TEST_F(RecentsStoreTest, SetLastProjectWritesOnlyWhenItChanges) {
  auto store = load();
  ASSERT_TRUE(store->record_opened("C:\\p\\a", std::nullopt));
  ASSERT_TRUE(store->record_opened("/p/b", std::nullopt));
  // The same project by key: nothing changes and nothing is written (the removed file stays
  // away).
  fs::remove(file());
  ASSERT_TRUE(store->set_last_project("/p/b"));
  EXPECT_FALSE(fs::exists(file()));

  // This names the entry stored as C:\p\a. The last project takes the new spelling, while the
  // entry keeps its own spelling and its place behind /p/b.
  ASSERT_TRUE(store->set_last_project("C:/p/a"));
  auto list = *store->list();
  EXPECT_EQ(list.last_project_path, "C:/p/a");
  EXPECT_EQ(paths_of(list), (std::vector<std::string>{"/p/b", "C:\\p\\a"})) << "the list is left alone";
  EXPECT_EQ(*load()->list(), list);
}

TEST_F(RecentsStoreTest, LoadingAnythingMalformedGivesNothing) {
  const char* cases[] = {
      R"({"lastProjectPath":"/p","recentProjects":[{"path":"/p"}]})",  // an entry without lastOpenedAt
      R"({"recentProjects":[]} x)",
      "\xff",
      "[1,2]",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    write_text(file(), text);
    // One bad entry costs the whole document: in the first case even the valid last project path
    // is dropped.
    EXPECT_EQ(*load()->list(), RecentProjects{});
  }
  // Blanks after the value, a missing last project and a time before zero are all accepted.
  write_text(file(), R"({"recentProjects":[{"path":"/p","lastOpenedAt":-5}]}  )");
  EXPECT_EQ(*load()->list(), (RecentProjects{std::nullopt, {{"/p", std::nullopt, -5}}}));
}

TEST_F(RecentsStoreTest, NoLastProjectIsWrittenAsNull) {
  // The key is written even without a last project, unlike displayName, which is left out of an
  // entry that has none.
  EXPECT_EQ(records::write_recent_projects_pretty({}), "{\n  \"lastProjectPath\": null,\n  \"recentProjects\": []\n}");
}

TEST_F(RecentsStoreTest, AFailedSaveIsTheSaveKindAndKeepsTheChangeInMemory) {
  // A plain file where the folder should be makes every save fail.
  write_text(folder_ / "blocked", "");
  auto store = load_recents(folder_ / "blocked" / "recents.json", clock_.clock());
  auto recorded = store->record_opened("/p/a", std::nullopt);
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.message().rfind("cannot save recent projects: ", 0), 0u) << recorded.message();
  // Unlike the preferences, which keep the old value when a save fails, the list keeps the new
  // entry for the running session.
  EXPECT_EQ(paths_of(*store->list()), std::vector<std::string>{"/p/a"});
}

}  // namespace
}  // namespace norvi::app
