/*
 * Tests the window placement file, the scheme-handler entry and the font list against real files
 * in a folder made for each test. The fixture's base class supplies that folder and the Qt
 * application the font database needs. Results are checked both through the classes and by reading
 * the written files directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.hpp"
#include "platform/qt/qt_desktop.hpp"
#include "platform/qt/qt_window_state.hpp"
#include "platform/qt/tests/qt_test_app.hpp"
#include "platform/testing/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi::platform;

class Desktop : public norvi::platform::testing::QtFolderTest {
 protected:
  // Counts the direct entries of a folder, so that a leftover temporary file shows up as one too
  // many.
  std::size_t entries(const fs::path& folder) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }
};

TEST_F(Desktop, WindowPlacementsSurviveANewStoreAndLeaveNoTemporaryFile) {
  const fs::path file = dir_ / "Norvi" / kWindowStateFile;
  {
    // The first store ends with this block, so the values checked later can only have come from
    // the file.
    QtWindowStateFile store(file);
    EXPECT_FALSE(store.placement("main"));
    ASSERT_TRUE(store.remember("main", {10, -20, 1280, 820, false}));
    // The label holds an é as two UTF-8 bytes, to check that it survives the conversion to a JSON
    // key and back.
    ASSERT_TRUE(store.remember("card-\xC3\xA9", {0, 0, 720, 480, true}));
    ASSERT_TRUE(store.remember("main", {30, 40, 1000, 700, true}));
  }
  // Three writes to the same file must leave one entry in the folder.
  EXPECT_EQ(entries(file.parent_path()), 1u);
  QtWindowStateFile reread(file);
  EXPECT_EQ(reread.placement("main"), (WindowPlacement{30, 40, 1000, 700, true}));
  EXPECT_EQ(reread.placement("card-\xC3\xA9"), (WindowPlacement{0, 0, 720, 480, true}));
  EXPECT_FALSE(reread.placement("docs"));
  const std::string text = *norvi::platform::testing::read_file(file);
  EXPECT_NE(text.find("\"maximized\": true"), std::string::npos) << text;
}

TEST_F(Desktop, UnreadableWindowStateHoldsOnlyTheWellFormedPlacements) {
  const fs::path file = dir_ / kWindowStateFile;
  ASSERT_TRUE(write_file_atomically(file, "not json"));
  EXPECT_FALSE(QtWindowStateFile(file).placement("main"));

  // Only "main" is well formed, and its missing "maximized" reads as false. The others each break
  // one rule: a width of 0, an array in place of an object, a string as a number, and a fraction.
  ASSERT_TRUE(write_file_atomically(file, R"({"main": {"x": 1, "y": 2, "width": 300, "height": 200},
    "docs": {"x": 1, "y": 2, "width": 0, "height": 200}, "board-b": [1, 2, 3, 4],
    "card-c": {"x": "1", "y": 2, "width": 3, "height": 4}, "filter-f": {"x": 1.5, "y": 2, "width": 3, "height": 4}})"));
  QtWindowStateFile store(file);
  EXPECT_EQ(store.placement("main"), (WindowPlacement{1, 2, 300, 200, false}));
  for (const char* label : {"docs", "board-b", "card-c", "filter-f"}) EXPECT_FALSE(store.placement(label)) << label;
}

TEST_F(Desktop, TheSchemeHandlerEntryIsWrittenOnceAndRewrittenWhenTheProgramMoves) {
  const fs::path applications = dir_ / "data" / "applications";
  ASSERT_TRUE(register_scheme_handler(applications, "Norvi", "/opt/norvi/norvi", {"norvi"}));
  const fs::path entry = applications / kSchemeHandlerEntry;
  const std::string first = *norvi::platform::testing::read_file(entry);
  EXPECT_NE(first.find("Exec=/opt/norvi/norvi %u\n"), std::string::npos);
  EXPECT_NE(first.find("MimeType=x-scheme-handler/norvi;\n"), std::string::npos);

  // The inode number tells whether the file was replaced: the second call has the same arguments,
  // so it must find equal text and leave the file alone.
  struct stat before {};
  ::stat(entry.c_str(), &before);
  ASSERT_TRUE(register_scheme_handler(applications, "Norvi", "/opt/norvi/norvi", {"norvi"}));
  struct stat unchanged {};
  ::stat(entry.c_str(), &unchanged);
  EXPECT_EQ(before.st_ino, unchanged.st_ino);

  // A new program path changes the entry's text, which forces the rewrite.
  ASSERT_TRUE(register_scheme_handler(applications, "Norvi", "/home/u/bin/norvi", {"norvi"}));
  EXPECT_NE(norvi::platform::testing::read_file(entry)->find("Exec=/home/u/bin/norvi %u\n"), std::string::npos);
}

TEST_F(Desktop, TheSchemeHandlerFailsWhenItsFolderCannotBeMade) {
  // A plain file stands where a parent folder is needed, so creating the folders fails.
  ASSERT_TRUE(write_file_atomically(dir_ / "file", "x"));
  EXPECT_FALSE(register_scheme_handler(dir_ / "file" / "applications", "Norvi", "/opt/norvi", {"norvi"}));
}

TEST_F(Desktop, FontFamiliesComeFromTheFontDatabaseWithoutFoundrySuffixes) {
  const std::vector<std::string> names = QtFontCatalog().family_names();
  // Needs the Liberation Serif font installed on the machine that runs the test.
  EXPECT_NE(std::find(names.begin(), names.end(), "Liberation Serif"), names.end());
  // back() requires a non-empty string, which holds because family_names() leaves out empty names.
  for (const auto& name : names) EXPECT_NE(name.back(), ']') << name;
}

}  // namespace
