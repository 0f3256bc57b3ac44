/*
 * Runs a table of store operations against a search index that has been spoiled in two ways. The
 * fixture writes a one-card project through the inherited store, then each operation runs on a
 * second store whose log lines are collected in a vector. Junk bytes in the index must lead to a
 * rebuild and one line; a folder in its place must lead to an error or to one line, depending on
 * whether the operation writes the project's files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "store/search_index.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::make_board;
using testing::make_card;
namespace fs = std::filesystem;

// Each store operation that finds the search index unusable sets it aside, builds a new one and
// leaves exactly one line in the diagnostic log.
struct Operation {
  const char* name;
  std::function<StoreStatus(ProjectStore&, const fs::path&, const model::Project&)> run;
  // Writes the author's files, which an index that cannot be reached then does not fail.
  bool writes_files = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Operation.
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const Operation kOperations[] = {
    {"load_project", [](ProjectStore& store, const fs::path& root,
                        const model::Project&) -> StoreStatus {
       StoreResult<model::Project> loaded = store.load_project(root);
       if (!loaded) return loaded.error();
       return {};
     }},
    {"hydrate_card_bodies", [](ProjectStore& store, const fs::path& root,
                               const model::Project& project) {
       // Hydrating fills in the project it is handed, and the table passes a const one, so it
       // works on a copy.
       model::Project copy = project;
       return store.hydrate_card_bodies(root, copy);
     }},
    {"rebuild_index", [](ProjectStore& store, const fs::path& root,
                         const model::Project& project) { return store.rebuild_index(root, project); }},
    {"write_project", [](ProjectStore& store, const fs::path& root,
                         const model::Project& project) { return store.write_project(root, project); },
     true},
    {"save_changes", [](ProjectStore& store, const fs::path& root, const model::Project& project) {
       model::Project after = project;
       // The body must differ from the one in project, or the save would have no change to write.
       // The new text still holds the word keeper, which the search looks for afterwards.
       after.cards[0].set_body("The keeper saw two lights.");
       return store.save_changes(root, project, after);
     },
     true},
};

class IndexRecoveryLog : public testing::ProjectFolderTest, public ::testing::WithParamInterface<Operation> {
 protected:
  void SetUp() override {
    ProjectFolderTest::SetUp();
    project_ = model::Project::create("Harbor Lights");
    project_.id = "proj";
    project_.boards.push_back(make_board("board-plot", "Plot", {"ghost"}));
    project_.cards.push_back(make_card("ghost", "Ghost", "The keeper saw a light."));
    // Written through store_ and not logged_, so that lines_ holds nothing from the set-up.
    ASSERT_TRUE(store_->write_project(root_, project_));
  }

  // Declared before logged_, whose callback appends to it: members are destroyed in reverse order,
  // so the vector outlives the fixture's hold on that store.
  std::vector<std::string> lines_;
  std::shared_ptr<ProjectStore> logged_ =
      testing::make_test_store(trash_, [this](std::string_view line) { lines_.emplace_back(line); });
  model::Project project_;
};

TEST_P(IndexRecoveryLog, ADamagedIndexLeavesOneLine) {
  { std::ofstream(search_index_path(root_), std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); }
  // Where the damaged index is expected to end up; its size of 4096 bytes, checked below, ties it
  // to the junk written above.
  const fs::path kept = root_ / ".norvi" / "search.sqlite.corrupt";

  StoreStatus done = GetParam().run(*logged_, root_, project_);
  ASSERT_TRUE(done) << done.message();
  // Asserted, since the checks below read lines_[0].
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_THAT(lines_[0], HasSubstr("search index"));
  EXPECT_THAT(lines_[0], HasSubstr(kept.string()));
  EXPECT_THAT(lines_[0], HasSubstr("built a new one"));
  EXPECT_EQ(fs::file_size(kept), 4096u);
  StoreResult<std::vector<records::CardSearchHit>> hits = logged_->search_cards(root_, "keeper");
  ASSERT_TRUE(hits) << hits.message();
  // One hit shows that the new index was filled from the card and is not merely an empty database.
  EXPECT_EQ(hits->size(), 1u);

  // The new index is fine: no further line.
  ASSERT_TRUE(GetParam().run(*logged_, root_, project_));
  EXPECT_EQ(lines_.size(), 1u);
}

// An operation that only reads fails; one that writes the author's files succeeds and tells the
// log, in one line naming the index.
TEST_P(IndexRecoveryLog, AnIndexThatCannotBeReachedIsAnErrorOrALineAfterTheFiles) {
  // The file has to go first, because a folder cannot be created where a file stands.
  fs::remove(search_index_path(root_));
  fs::create_directories(search_index_path(root_));  // a folder where the database should be
  StoreStatus done = GetParam().run(*logged_, root_, project_);
  // Ends at the colon, as the system's own reason follows it.
  const std::string named = "cannot access " + search_index_path(root_).string() + ": ";
  if (GetParam().writes_files) {
    ASSERT_TRUE(done) << done.message();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_THAT(lines_[0], HasSubstr(named));
    return;
  }
  ASSERT_FALSE(done);
  EXPECT_THAT(done.message(), HasSubstr(named));
  EXPECT_THAT(lines_, IsEmpty());
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Operations, IndexRecoveryLog, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvi::store
