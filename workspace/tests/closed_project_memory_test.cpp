// What a closed project leaves behind in this process: nothing the store or the history
// recorder kept of its folder once no window has it open.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/dispose_later.hpp"
#include "history/recorder/project_history_store.hpp"
#include "platform/testing/fakes.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;

// A workspace whose store counts the folder watches it holds (a folder the store keeps holds
// its watch) and whose history can be asked what it caches.
class ClosedProjectMemory : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    auto store = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(trash_files()), {}, watcher_);
    history_ = std::make_shared<history::ProjectHistoryStore>(kOriginId, history::HistoryCaching::on,
                                                              store::history_index_connections(store));
    workspace_ = new_workspace(store, history_);
    workspace_->attach_app_folders(std::make_shared<platform::testing::FixedFolders>(
        platform::AppFolders{base_ / "data" / "Norvi", base_ / "config" / "Norvi", base_ / "cache"}));
  }

  fs::path root_of(std::string_view window) {
    WorkspaceResult<fs::path> root = workspace_->project_root_for_window(window);
    EXPECT_EQ(outcome(root), "ok");
    return root.ok() ? *root : fs::path();
  }

  std::shared_ptr<platform::testing::CountingFolderWatcher> watcher_ =
      std::make_shared<platform::testing::CountingFolderWatcher>();
  std::shared_ptr<history::ProjectHistoryStore> history_;
};

TEST_F(ClosedProjectMemory, TheFoldersLastWindowClosedTakesWhatWasKeptOfItAndUndoStillWorksAfterReopening) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Ghost", "The keeper saw a light.")), "ok");
  const fs::path root = root_of("main");
  const std::string board = project_of("main").boards.front().id;
  ASSERT_EQ(outcome(workspace_->board_window_session("main", "board-aux", board)), "ok");

  // Another window still shows the folder: what was kept of it stays.
  workspace_->close_project_session("board-aux");
  EXPECT_TRUE(history_->remembers(root));
  if (watcher_->held_within(root) == 0) GTEST_SKIP() << "the system sets no folder watches here";

  workspace_->close_project_session("main");
  EXPECT_FALSE(history_->remembers(root));
  // What the store kept, the folder's watches with it, goes on the disposing thread.
  base::wait_for_disposals();
  EXPECT_EQ(watcher_->held_within(root), 0);

  // The history itself is on disk: the step made before closing is undone after reopening.
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_TRUE(card_titles(open_state(*undone).project()).empty());
}

// The files under `folder` that this process holds open, as the kernel lists its descriptors.
std::vector<std::string> files_held_within(const fs::path& folder) {
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  std::vector<std::string> held;
  std::error_code ec;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target.string().starts_with(prefix)) held.push_back(target.string());
  }
  return held;
}

TEST_F(ClosedProjectMemory, AClosedProjectHoldsNoFileOfItsFolderOpen) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Ghost", "The keeper saw a light.")), "ok");
  const fs::path root = root_of("main");
  ASSERT_EQ(outcome(search_cards(*workspace_, "main", "keeper")), "ok");
  const std::string board = project_of("main").boards.front().id;
  ASSERT_EQ(outcome(workspace_->board_window_session("main", "board-aux", board)), "ok");
  // Open, the project keeps its index open from one use to the next.
  EXPECT_FALSE(files_held_within(root).empty());

  workspace_->close_project_session("board-aux");
  workspace_->close_project_session("main");
  // At once, not on the disposing thread: the medium can be unmounted when closing returns.
  EXPECT_EQ(files_held_within(root), std::vector<std::string>{});

  // Opened again, it works as before and holds its index again.
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  ASSERT_EQ(outcome(search_cards(*workspace_, "main", "keeper")), "ok");
  EXPECT_FALSE(files_held_within(root).empty());
  workspace_->close_project_session("main");
  EXPECT_EQ(files_held_within(root), std::vector<std::string>{});
}

}  // namespace
}  // namespace norvi::workspace
