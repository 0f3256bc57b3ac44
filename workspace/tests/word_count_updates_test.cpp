// The word-count file under its per-folder lock: concurrent updates keep each other's activity,
// and a failed write after a saved change is logged, not answered.

#include <thread>

#include "workspace/side_files.hpp"
#include "workspace/tests/workspace_test_support.hpp"
#include "workspace/word_count_updates.hpp"

namespace norvi::workspace {
namespace {

records::WritingDay day_of(std::string date) {
  records::WritingDay day;
  day.date = std::move(date);
  return day;
}

using namespace testing;
using ::testing::Contains;
using ::testing::HasSubstr;

class WordCountUpdatesTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    root_ = create("Novel");
  }
  fs::path root_;
};

TEST_F(WordCountUpdatesTest, UpdatesFromManyThreadsLoseNothing) {
  // Each update adds one word to the day; spellings of the folder share the lock.
  const std::vector<fs::path> spellings{root_, root_.string() + "/", root_.string() + "/./"};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const store::StoreStatus written = update_word_count_state(
            workspace_->word_count_locks(), spellings[t % spellings.size()],
            [](records::WordCountState& state) {
              if (state.days.empty()) state.days.push_back(day_of("2026-01-12"));
              ++state.days.front().net_words;
              return true;
            },
            workspace_->diagnostics());
        EXPECT_TRUE(written.ok());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const records::WordCountState state = read_word_count_state(root_);
  ASSERT_EQ(state.days.size(), 1u);
  EXPECT_EQ(state.days.front().net_words, 120);
}

TEST_F(WordCountUpdatesTest, NothingToWriteLeavesTheFileAndAFailureAfterAChangeIsLogged) {
  const fs::path file = side_file_path(root_, kWordCountFile);
  const std::string before = read_text(file);
  ASSERT_TRUE(update_word_count_state(
                  workspace_->word_count_locks(), root_, [](records::WordCountState&) { return false; },
                  workspace_->diagnostics())
                  .ok());
  EXPECT_EQ(read_text(file), before);

  // A folder where the file should be: the write fails.
  fs::remove(file);
  fs::create_directories(file / "in-the-way");
  const auto add_day = [](records::WordCountState& state) {
    state.days.push_back(day_of("2026-01-12"));
    return true;
  };
  EXPECT_FALSE(update_word_count_state(workspace_->word_count_locks(), root_, add_day, workspace_->diagnostics()).ok());
  update_word_count_after_change(workspace_->word_count_locks(), root_, add_day, workspace_->diagnostics());
  EXPECT_THAT(log_->lines(), Contains(HasSubstr("word-count write failed: ")));
  // A missing or unreadable file reads as the default state.
  EXPECT_EQ(read_word_count_state(root_), records::WordCountState{});
}

}  // namespace
}  // namespace norvi::workspace
