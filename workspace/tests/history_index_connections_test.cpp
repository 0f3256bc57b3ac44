// The history's operations index keeps its connections in the project store's caches.

#include <gtest/gtest.h>

#include <memory>

#include "platform/folder_watch.hpp"
#include "store/project_store.hpp"
#include "store/sqlite/sqlite.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;

// A workspace whose store is made with its caches on or off, and whose history keeps its index
// connections in that store's caches, as the program's does.
class HistoryIndexConnections : public WorkspaceTest, public ::testing::WithParamInterface<store::StoreCaching> {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_.reset();
    real_store_ = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(trash_files()), {},
                                            platform::system_folder_watcher(), GetParam());
    store_ = std::make_shared<HookedStore>(real_store_);
    recorder_ = std::make_shared<HookedRecorder>(history_store(kOriginId));
    workspace_ = make_workspace();
  }
};

// A change, its undo and its redo use the folder's index; its connection stays in the store's
// caches with them on, and none does with them off, while the history answers the same.
TEST_P(HistoryIndexConnections, TheStoresCachesKeepTheIndexConnectionOnlyWhenOn) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Ghost", "The keeper saw a light.")), "ok");
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(card_titles(project_of("main")), std::vector<std::string>{});
  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_EQ(card_titles(project_of("main")), std::vector<std::string>{"Ghost"});
  EXPECT_EQ(history_of("main"), (records::HistoryAvailability{true, false}));

  const std::size_t kept = GetParam() == store::StoreCaching::on ? 1 : 0;
  EXPECT_EQ(real_store_->history_index_connections().kept_count(), kept);
}

INSTANTIATE_TEST_SUITE_P(Caching, HistoryIndexConnections,
                         ::testing::Values(store::StoreCaching::on, store::StoreCaching::off),
                         [](const ::testing::TestParamInfo<store::StoreCaching>& info) {
                           return std::string(info.param == store::StoreCaching::on ? "On" : "Off");
                         });

}  // namespace
}  // namespace norvi::workspace
