// The marker of tabs being reopened, across real runs: a child process that dies by SIGKILL with
// the marker set stands for the run that crashed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "app/services/tab_reopening.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;

class TabReopeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("norvi-tab-reopening-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A run that begins reopening and is killed before it finishes.
  void run_killed_while_reopening() {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TabReopening reopening(folder_);
      Result<bool> begun = reopening.begin("main");
      if (!begun || !*begun) ::_exit(3);
      ::raise(SIGKILL);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }

  bool marker_set() const { return fs::exists(folder_ / kTabReopeningMarker); }

  fs::path folder_;
};

TEST_F(TabReopeningTest, AStartAfterACrashWhileReopeningSkipsTheTabsOnceAndTheNextReopensThem) {
  run_killed_while_reopening();
  ASSERT_TRUE(marker_set());
  // Each start in turn: whether it finds the crash, whether it may reopen, the marker after.
  struct Start {
    bool crashed_last_time;
    bool reopens;
  };
  for (const Start& start : {Start{true, false}, Start{false, true}, Start{false, true}}) {
    TabReopening run(folder_);
    EXPECT_EQ(run.crashed_last_time(), start.crashed_last_time);
    Result<bool> begun = run.begin("main");
    ASSERT_TRUE(begun.ok()) << begun.message();
    EXPECT_EQ(*begun, start.reopens);
    EXPECT_EQ(marker_set(), start.reopens) << "the marker is set only while tabs are reopened";
    EXPECT_FALSE(run.crashed_last_time());
    if (*begun) run.finish("main");
    EXPECT_FALSE(marker_set());
  }
}

TEST_F(TabReopeningTest, TheMarkerStaysUntilEveryReopeningHasFinished) {
  TabReopening run(folder_);
  // Two windows, the first beginning again as a reloaded page does.
  ASSERT_TRUE(*run.begin("main"));
  ASSERT_TRUE(*run.begin("main"));
  ASSERT_TRUE(*run.begin("card-1"));
  run.finish("main");
  EXPECT_TRUE(marker_set());
  EXPECT_TRUE(TabReopening(folder_).crashed_last_time());
  run.finish("card-1");
  EXPECT_FALSE(marker_set());
  run.finish("main");  // one too many changes nothing
  EXPECT_FALSE(marker_set());
}

TEST_F(TabReopeningTest, ARunEndingNormallyBeforeItsReopeningFinishedLeavesNoMarker) {
  {
    TabReopening run(folder_);
    ASSERT_TRUE(*run.begin("main"));
    ASSERT_TRUE(marker_set());
  }
  EXPECT_FALSE(marker_set());
  TabReopening next(folder_);
  EXPECT_FALSE(next.crashed_last_time());
  EXPECT_TRUE(*next.begin("main"));
  next.finish("main");
}

}  // namespace
}  // namespace norvi::app
