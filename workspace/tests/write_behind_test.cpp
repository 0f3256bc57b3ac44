// Texts written behind the calls that hand them over, on the writer's own thread.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "workspace/write_behind.hpp"

namespace norvi::workspace {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// A write that records what it was given; while held, it waits for the test to let it go.
class Recorder {
 public:
  WriteBehind::Write write() {
    return [this](const fs::path& root, const std::string& text) {
      std::unique_lock lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
      written_.push_back(root.filename().string() + ":" + text);
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void let_go() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  void wait_for_start(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= count; });
  }
  std::vector<std::string> written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int started_ = 0;
  std::vector<std::string> written_;
};

TEST(WriteBehind, TextsHandedOverDuringAWriteAreReadBackAndOnlyTheNewestOfAFolderIsWrittenNext) {
  Recorder recorder;
  recorder.hold();
  WriteBehind writes(recorder.write());
  writes.hand_over("/p/A", "a1");
  recorder.wait_for_start(1);
  // While a1 is being written.
  writes.hand_over("/p/A", "a2");
  writes.hand_over("/p/B", "b1");
  writes.hand_over("/p/./A", "a3");
  EXPECT_EQ(writes.waiting("/p/A"), "a3");
  EXPECT_EQ(writes.waiting("/p/./B"), "b1");
  EXPECT_EQ(writes.waiting("/p/C"), std::nullopt);
  recorder.let_go();
  writes.wait_until_written();
  // a3 took a2's place and was handed over after b1: the folders go in the order of their newest
  // texts, not of their names.
  EXPECT_THAT(recorder.written(), ElementsAre("A:a1", "B:b1", "A:a3"));
  EXPECT_EQ(writes.waiting("/p/A"), std::nullopt);
  EXPECT_EQ(writes.waiting("/p/B"), std::nullopt);
}

TEST(WriteBehind, EndingWritesWhatStillWaits) {
  Recorder recorder;
  {
    WriteBehind writes(recorder.write());
    recorder.hold();
    writes.hand_over("/p/A", "a1");
    recorder.wait_for_start(1);
    writes.hand_over("/p/A", "a2");
    writes.hand_over("/p/B", "b1");
    recorder.let_go();
  }
  EXPECT_THAT(recorder.written(), ElementsAre("A:a1", "A:a2", "B:b1"));
}

TEST(WriteBehind, AWriteThatThrowsLeavesTheOthers) {
  std::vector<std::string> written;
  std::mutex mutex;
  WriteBehind writes([&](const fs::path& root, const std::string& text) {
    if (text == "bad") throw std::runtime_error("disk gone");
    std::lock_guard lock(mutex);
    written.push_back(root.filename().string() + ":" + text);
  });
  writes.hand_over("/p/A", "bad");
  writes.wait_until_written();
  writes.hand_over("/p/B", "b1");
  writes.wait_until_written();
  std::lock_guard lock(mutex);
  EXPECT_THAT(written, ElementsAre("B:b1"));
}

}  // namespace
}  // namespace norvi::workspace
