#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using norvi::platform::read_file;
using norvi::platform::write_file_atomically;

class AtomicWrite : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("norvi-files-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(AtomicWrite, CreatesAndReplacesWithExactBytesAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "project.json";
  ASSERT_TRUE(write_file_atomically(file, std::string("first\0bytes", 11)));
  EXPECT_EQ(*read_file(file), std::string("first\0bytes", 11));
  ASSERT_TRUE(write_file_atomically(file, ""));
  EXPECT_EQ(*read_file(file), "");
  ASSERT_TRUE(write_file_atomically(file, "{\n  \"a\": 1\n}\n"));
  EXPECT_EQ(*read_file(file), "{\n  \"a\": 1\n}\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, KeepsThePermissionBitsOfTheFileItReplaces) {
  const fs::path file = dir_ / "card.md";
  ASSERT_TRUE(write_file_atomically(file, "a"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_file_atomically(file, "b"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicWrite, FailuresLeaveTheTargetAndTheFolderAsTheyWere) {
  const fs::path missing_folder = dir_ / "nowhere" / "file.json";
  auto status = write_file_atomically(missing_folder, "x");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.message(), "No such file or directory");

  const fs::path folder_target = dir_ / "cards";
  fs::create_directory(folder_target);
  status = write_file_atomically(folder_target, "x");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.message(), "Is a directory");
  EXPECT_TRUE(fs::is_directory(folder_target));
  EXPECT_EQ(entries(), 1u);

  if (::geteuid() != 0) {  // root writes into read-only folders anyway
    const fs::path file = dir_ / "kept.json";
    ASSERT_TRUE(write_file_atomically(file, "old"));
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(write_file_atomically(file, "new"));
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(*read_file(file), "old");
  }
}

TEST_F(AtomicWrite, ReadingMissingFilesAndFoldersFailsWithTheSystemText) {
  EXPECT_EQ(read_file(dir_ / "none").message(), "No such file or directory");
  EXPECT_EQ(read_file(dir_).message(), "Is a directory");
}

}  // namespace
