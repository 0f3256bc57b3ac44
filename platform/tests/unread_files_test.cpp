// The files not read: a project file its reader refused stays listed for its project while it is
// as it was, and no longer once it reads, changes or goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/tests/test_folder.hpp"
#include "platform/unread_files.hpp"

namespace norvi::platform {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so a read or listing right after it
// sees the whole file.
void put_unread(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Each entry is the path below the root, a space and the kind's name, with the kind used as an
// index into kReadBudgets. Listing also has an effect: unread_files_within drops entries whose
// file no longer matches its stamp and raises the generation.
std::vector<std::string> listed(const fs::path& root) {
  std::vector<std::string> paths;
  for (const UnreadFile& file : unread_files_within(root)) {
    paths.push_back(file.path.lexically_relative(root).generic_string() + " " +
                    std::string(model::kReadBudgets[static_cast<std::size_t>(file.kind)].name));
  }
  return paths;
}

TEST(UnreadFiles, ARefusedFileIsListedForItsProjectUntilItReadsChangesOrGoes) {
  const fs::path folder = testing::fresh_test_folder("unread-files");
  // The bytes 0x93 and 0x94 stand here without a lead byte, which UTF-8 does not allow. Each hex
  // escape ends in time because neither "q" nor a backslash is a hex digit.
  const std::string windows_1252 = "{\"title\": \"\x93quoted\x94\"}";
  struct Case {
    std::string what;
    std::function<void(const fs::path& file)> then;
    bool still_listed;
  };
  // The two rewriting cases also change the size, from 21 bytes to 19 or to 2, so the stamp
  // differs even if the clock has not moved between the writes.
  const std::vector<Case> cases = {
      {"left as it is", [](const fs::path&) {}, true},
      {"read again, still refused",
       [](const fs::path& file) { EXPECT_FALSE(read_project_file(file, model::ProjectFileKind::conversation)); }, true},
      {"saved again as UTF-8", [](const fs::path& file) { put_unread(file, "{\"title\": \"quoted\"}"); }, false},
      {"read whole after another program mended it in place",
       [](const fs::path& file) {
         put_unread(file, "{}");
         EXPECT_TRUE(read_project_file(file, model::ProjectFileKind::conversation));
       },
       false},
      {"removed", [](const fs::path& file) { fs::remove(file); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The registry lasts for the whole process, so a root of its own keeps each case from listing
    // what an earlier one noted.
    const fs::path root = folder / ("project-" + std::to_string(++n));
    const fs::path other = folder / ("project-" + std::to_string(n) + "-other");
    const fs::path file = root / ".norvi/conversations/planted.json";
    put_unread(file, windows_1252);
    Result<std::string> read = read_project_file(file, model::ProjectFileKind::conversation);
    ASSERT_FALSE(read);
    ASSERT_EQ(listed(root), std::vector<std::string>{".norvi/conversations/planted.json conversation"});
    EXPECT_TRUE(listed(other).empty()) << "another folder whose name begins the same";
    EXPECT_EQ(unread_files_within(root).front().reason, read.message());
    const std::uint64_t before = unread_files_generation();
    c.then(file);
    // The listing has to come before the generation is compared: a file saved again or removed
    // without a read is dropped, and the generation raised, only when unread_files_within meets
    // it.
    EXPECT_EQ(listed(root).size(), c.still_listed ? 1u : 0u);
    EXPECT_EQ(unread_files_generation() != before, !c.still_listed) << "the windows are told of each change only";
  }
}

// A write that keeps an unreadable file aside as "<name>.corrupt" before it replaces it leaves the
// notice naming the kept copy, in the reader's words, as long as the copy is as it was noted.
TEST(UnreadFiles, AFileKeptAsideBeforeAWriteIsListedAsItsKeptCopy) {
  const fs::path folder = testing::fresh_test_folder("unread-kept-aside");
  const std::string windows_1252 = "{\"title\": \"\x93quoted\x94\"}";
  struct Case {
    std::string what;
    bool read_first;                                // the reader refused it before the write
    std::function<void(const fs::path& file)> then;  // between the read and the write
    std::vector<std::string> listed_after;
  };
  // The added space makes the file 22 bytes instead of 21, so the kept copy does not match the
  // stamp taken at the read and its entry is dropped instead of moved. A file never read has no
  // entry to move.
  const std::vector<Case> cases = {
      {"refused, then kept aside", true, [](const fs::path&) {}, {"spelling.json.corrupt side file"}},
      {"refused, changed by another program, then kept aside", true,
       [&](const fs::path& file) { put_unread(file, windows_1252 + " "); }, {}},
      {"never read, then kept aside", false, [](const fs::path&) {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = folder / ("project-" + std::to_string(++n));
    const fs::path file = root / "spelling.json";
    put_unread(file, windows_1252);
    std::string reason;
    if (c.read_first) reason = read_project_file(file, model::ProjectFileKind::side_file).message();
    c.then(file);
    const std::optional<std::string> kept = keep_unreadable_aside_inside(
        root, file, model::read_budget(model::ProjectFileKind::side_file), [](std::string_view) { return false; });
    // A copy must exist in every case, so that an empty list below cannot come from a copy that
    // was never made.
    ASSERT_TRUE(kept);
    put_unread(file, "{}");  // the write
    ASSERT_EQ(listed(root), c.listed_after);
    if (!c.listed_after.empty()) {
      EXPECT_EQ(unread_files_within(root).front().reason, reason);
      // Once the copy is gone its stamp can no longer be taken, and the next listing drops the
      // entry.
      fs::remove(root / "spelling.json.corrupt");
      EXPECT_TRUE(listed(root).empty()) << "a kept copy removed is still listed";
    }
  }
}

}  // namespace
}  // namespace norvi::platform
