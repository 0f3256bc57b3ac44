/*
 * Runs the trash and the folder lookup against a made-up home. The fixture points the XDG
 * variables into a temporary folder before a test asks Qt for a location, so the user's own trash
 * and settings stay out of it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_services.hpp"

namespace {

namespace fs = std::filesystem;

class QtServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs at the same time apart; a folder left by an earlier run
    // is removed first.
    home_ = fs::temp_directory_path() / ("norvi-qt-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_ / "data");
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    // This name becomes the last part of the data and configuration folders, as in "data/Norvi".
    QCoreApplication::setApplicationName("Norvi");
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

TEST_F(QtServices, TrashKeepsTheFileRestorable) {
  const fs::path project = home_ / "project" / "cards";
  fs::create_directories(project);
  const fs::path card = project / "Opening.md";
  std::ofstream(card) << "---\nid: a\n---\nbody\n";

  norvi::platform::QtTrash trash;
  ASSERT_TRUE(trash.move_to_trash(card));
  EXPECT_FALSE(fs::exists(card));
  // The trash needs both: the file itself and the .trashinfo record that tells where to restore
  // it.
  EXPECT_TRUE(fs::exists(home_ / "data/Trash/files/Opening.md"));
  EXPECT_TRUE(fs::exists(home_ / "data/Trash/info/Opening.md.trashinfo"));

  // The file is gone by now, so the existence check answers before Qt is asked to move anything.
  const auto again = trash.move_to_trash(card);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.message(), "No such file or directory");
}

TEST_F(QtServices, FoldersFollowTheUserDirectories) {
  const auto folders = norvi::platform::QtAppFolders().folders();
  EXPECT_EQ(folders.local_data, home_ / "data/Norvi");
  EXPECT_EQ(folders.config, home_ / "config/Norvi");
  EXPECT_EQ(folders.cache, home_ / "cache");
}

}  // namespace
