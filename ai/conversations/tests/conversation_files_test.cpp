// The write protocol of conversation files: a file another process holds is retried with the
// pauses of the protocol, a failure of another kind is not, and a rename that fails leaves the
// old file (or its backup) in place.

#include "ai/conversations/conversation_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "ai/conversations/tests/support.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Another process that holds a lock on the file until it is stopped.
class LockHolder {
 public:
  // Forks a child that opens the file itself, locks it and then sends one byte through the pipe.
  // The parent blocks on that byte, so the lock is in place before the constructor returns. When
  // the pipe or the fork fails, `held_` stays false, which is why a test asserts `held()` before
  // it relies on the lock.
  explicit LockHolder(const fs::path& file) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Opened after the fork, so the lock belongs to the child's own open file and ends when the
      // child dies.
      const int fd = ::open(file.c_str(), O_RDONLY);
      if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "1", 1);
      // The child must never return from here: it would go on to run the test body a second time.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // A read of 0 bytes means that no writer is left, as after a failed fork.
    held_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { stop(); }
  bool held() const { return held_; }
  // Returns only once the child is reaped, so its descriptor is closed and the lock is gone by
  // then. A test may call it early; the destructor's second call then finds `pid_` at -1 and does
  // nothing.
  void stop() {
    // The guard matters beyond repeated calls: `kill` with -1 would signal every process the user
    // may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Starts each test with "c.json" holding "old". The tests write "new" over it through the real
// file steps, with one step at most replaced besides the sleep, then look at the recorded pauses,
// the target's bytes and whatever else is left in the folder.
class ConversationFilesTest : public ProjectFolderTest {
 protected:
  void SetUp() override {
    ProjectFolderTest::SetUp();
    target_ = root_ / "c.json";
    write_bytes(target_, "old");
  }
  // The real steps, with the pauses recorded instead of slept.
  ConversationFileSteps recording_steps() {
    ConversationFileSteps steps = real_file_steps();
    // Captures the fixture, so the steps must not outlive it. `on_pause_` runs after the pause is
    // recorded and lets a test change the world between two attempts.
    steps.sleep = [this](std::chrono::milliseconds pause) {
      pauses_.push_back(static_cast<int>(pause.count()));
      if (on_pause_) on_pause_();
    };
    return steps;
  }
  // What a write left beside the target: temporary files and backups.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names = names_in(root_);
    std::erase(names, "c.json");
    return names;
  }

  fs::path target_;
  std::vector<int> pauses_;
  std::function<void()> on_pause_;
};

TEST_F(ConversationFilesTest, AFileHeldByAnotherProcessIsTriedEightTimesThenFails) {
  LockHolder holder(target_);
  ASSERT_TRUE(holder.held());
  Result<void, FileStepError> written = write_conversation_file(root_, target_, "new", recording_steps());
  ASSERT_FALSE(written);
  // Eight attempts have seven pauses between them, doubling from 25 ms to 1600 ms, 3175 ms in all;
  // none follows the last attempt.
  EXPECT_THAT(pauses_, ElementsAre(25, 50, 100, 200, 400, 800, 1600));
  EXPECT_THAT(written.error().text, HasSubstr("(os error " + std::to_string(EWOULDBLOCK) + ")"));
  EXPECT_THAT(written.error().text, ::testing::StartsWith(target_.string() + ": "));
  EXPECT_EQ(read_bytes(target_), "old");
}

TEST_F(ConversationFilesTest, TheWriteSucceedsOnceTheOtherProcessLetsGo) {
  LockHolder holder(target_);
  ASSERT_TRUE(holder.held());
  // The lock goes during the first pause, so the second attempt succeeds and 25 stays the only
  // pause.
  on_pause_ = [&] { holder.stop(); };
  ASSERT_TRUE(write_conversation_file(root_, target_, "new", recording_steps()));
  EXPECT_THAT(pauses_, ElementsAre(25));
  EXPECT_EQ(read_bytes(target_), "new");
}

TEST_F(ConversationFilesTest, AFailureOfAnotherKindIsNotRetried) {
  ConversationFileSteps steps = recording_steps();
  // Fails each rename with EACCES, which does not count as a file held by another process.
  steps.rename = [](const fs::path&, const fs::path&, const fs::path&) { return std::error_code(EACCES, std::generic_category()); };
  Result<void, FileStepError> written = write_conversation_file(root_, target_, "new", steps);
  ASSERT_FALSE(written);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_THAT(written.error().text, HasSubstr("(os error 13)"));
  EXPECT_EQ(read_bytes(target_), "old");
}

TEST_F(ConversationFilesTest, WhenTheSecondRenameFailsTheOldFileComesBack) {
  ConversationFileSteps steps = recording_steps();
  std::vector<std::string> renames;
  steps.rename = [&](const fs::path& root, const fs::path& from, const fs::path& to) {
    renames.push_back(from.filename().string() + ">" + to.filename().string());
    // Refuses just the renames that move the temporary file into place. The four calls are then:
    // temporary to target (refused), target to backup, temporary to target (refused again), backup
    // to target.
    if (from.filename().string().starts_with(".c.json.tmp-")) return std::error_code(EPERM, std::generic_category());
    return real_file_steps().rename(root, from, to);
  };
  Result<void, FileStepError> written = write_conversation_file(root_, target_, "new", steps);
  ASSERT_FALSE(written);
  ASSERT_EQ(renames.size(), 4u);
  EXPECT_THAT(renames[1], "c.json>c.json.backup");
  EXPECT_THAT(renames[3], "c.json.backup>c.json");
  EXPECT_EQ(read_bytes(target_), "old");
  // The failed attempt's temporary file stays; no backup is left.
  const std::vector<std::string> left = leftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_THAT(left[0], ::testing::MatchesRegex("\\.c\\.json\\.tmp-[0-9a-z]{10}"));
  // The error names the temporary file, the source of the refused rename, and not the target.
  EXPECT_THAT(written.error().text, ::testing::StartsWith((root_ / left[0]).string() + ": "));
}

TEST_F(ConversationFilesTest, WhenTheOldFileCannotComeBackItsBackupIsKept) {
  ConversationFileSteps steps = recording_steps();
  steps.rename = [&](const fs::path& root, const fs::path& from, const fs::path& to) {
    // Lets the target move to its backup but refuses what comes after, including the way back, so
    // "old" survives only under the backup's name.
    if (from.filename() == "c.json") return real_file_steps().rename(root, from, to);
    return std::error_code(EPERM, std::generic_category());
  };
  ASSERT_FALSE(write_conversation_file(root_, target_, "new", steps));
  EXPECT_EQ(read_bytes(root_ / "c.json.backup"), "old");
  EXPECT_FALSE(fs::exists(target_));
}

TEST_F(ConversationFilesTest, ARenameThatNeedsTheBackupStepRemovesTheBackupAfterwards) {
  ConversationFileSteps steps = recording_steps();
  int calls = 0;
  steps.rename = [&](const fs::path& root, const fs::path& from, const fs::path& to) {
    // Refuses the first rename alone; the detour through the backup then runs for real to its end.
    if (calls++ == 0) return std::error_code(EPERM, std::generic_category());
    return real_file_steps().rename(root, from, to);
  };
  ASSERT_TRUE(write_conversation_file(root_, target_, "new", steps));
  EXPECT_EQ(read_bytes(target_), "new");
  EXPECT_TRUE(leftovers().empty());
}

TEST(HeldFiles, TheSystemsOwnWordsForAHeldFileAreRetried) {
  // These three carry code 0 and are recognized by their text; the two after them have a text that
  // says nothing and are recognized by EBUSY and ETXTBSY. Access denied is refused in both forms,
  // since waiting would not cure it.
  EXPECT_TRUE(held_by_another_process({"x: sharing violation (os error 32)", 0}));
  EXPECT_TRUE(held_by_another_process({"x: lock violation (os error 33)", 0}));
  EXPECT_TRUE(held_by_another_process({"The process cannot access the file because it is being used by another process", 0}));
  EXPECT_TRUE(held_by_another_process({"x", EBUSY}));
  EXPECT_TRUE(held_by_another_process({"x", ETXTBSY}));
  EXPECT_FALSE(held_by_another_process({"x: Access is denied. (os error 5)", 0}));
  EXPECT_FALSE(held_by_another_process({"x", EACCES}));
}

}  // namespace
}  // namespace norvi::ai::testing
