/*
 * Exercises the diagnostics service through real files in a temporary folder: sorting save errors
 * into classes, appending to a log of limited size, thinning out autosave lines, and choosing the
 * cloud address and the base folder. The log tests share a fixture whose hand-driven clock
 * replaces real time, so intervals can be hit to the millisecond. They write through
 * AppDiagnostics and then compare the whole log file byte for byte. The address and folder tests
 * open the service from platform folders instead, because that is the route which reads the
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/services/diagnostics.hpp"
#include "app/services/tests/test_support.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using testing::ManualClock;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Some messages fit more than one class, so the order of the checks matters: "file in use; access
// refused" must come out as file_in_use. Letter case is ignored, and an empty or unknown text
// falls through to save_failed.
TEST(ClassifySaveError, FirstMatchingClassWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"Access is denied. (os error 5)", "permission"},
      {"There is not enough space on the disk.", "disk_full"},
      {"No space left on device", "disk_full"},
      {"file in use; access refused", "file_in_use"},
      {"The process cannot access the file because it is being used by another process (SHARING)", "file_in_use"},
      {"cannot lock the file", "file_in_use"},
      {"failed at C:/Books/2028/draft.md", "disk_full"},
      {"Edit CONFLICT detected", "conflict"},
      {"PERMISSION", "permission"},
      {"", "save_failed"},
      {"something else", "save_failed"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(ipc::classify_save_error(text), expected) << text;
}

TEST(TailFromCharBoundary, NeverSplitsACharacter) {
  EXPECT_EQ(tail_from_char_boundary("abcdef", 10), "abcdef");
  // The number is how many bytes to keep at the end: six bytes with three kept cuts at byte 3.
  EXPECT_EQ(tail_from_char_boundary("abcdef", 3), "def");
  // "é" is two bytes: a cut inside it starts after it.
  EXPECT_EQ(tail_from_char_boundary("a\xc3\xa9z", 2), "z");
  // The text has four bytes. Keeping three cuts at byte 1, where the two-byte character starts, so
  // nothing more is dropped.
  EXPECT_EQ(tail_from_char_boundary("a\xc3\xa9z", 3), "\xc3\xa9z");
}

class DiagnosticLogTest : public ::testing::Test {
 protected:
  // The service gets the fixture's clock, and creating it fixes the moment from which the first
  // autosave interval is counted.
  std::shared_ptr<AppDiagnostics> make() {
    return create_diagnostics(diagnostics_config(folder_ / "Norvi", {}, clock_.clock()));
  }
  std::string log() const { return read_text(folder_ / "Norvi" / "logs" / "norvi.log"); }

  TempFolder folder_;
  // Starting well above zero leaves room for a test to set the clock back.
  ManualClock clock_{5'000'000};
};

TEST_F(DiagnosticLogTest, AppendsLinesCreatingTheFolder) {
  auto diagnostics = make();
  EXPECT_EQ(diagnostics->log_path(), folder_ / "Norvi" / "logs" / "norvi.log");
  ASSERT_TRUE(diagnostics->append_log_line("first"));
  diagnostics->log_save_failure("Permission denied (os error 13)");
  ASSERT_TRUE(diagnostics->append_log_line(""));
  // A save failure is logged by its class, not its text, and an empty line still adds its newline.
  EXPECT_EQ(log(), "first\nsave class=permission\n\n");
}

TEST_F(DiagnosticLogTest, AnUnreadableLogIsReplacedByTheNewLine) {
  auto diagnostics = make();
  // The byte 0xff cannot occur in UTF-8, so the old text is dropped as a whole rather than carried
  // over.
  write_text(diagnostics->log_path(), "old \xff line\n");
  ASSERT_TRUE(diagnostics->append_log_line("new"));
  EXPECT_EQ(log(), "new\n");
}

TEST_F(DiagnosticLogTest, AFailedAppendAnswersTheSystemText) {
  // A plain file named logs makes it impossible to create the folder of that name, so the append
  // has to fail.
  write_text(folder_ / "Norvi" / "logs", "a file where the folder belongs");
  auto diagnostics = make();
  Status appended = diagnostics->append_log_line("x");
  ASSERT_FALSE(appended);
  EXPECT_FALSE(appended.message().empty());
  diagnostics->log_save_failure("x");  // ignored, never throws
}

TEST_F(DiagnosticLogTest, KeepsTheLastFiveMebibytes) {
  auto diagnostics = make();
  // A cut on a character boundary keeps exactly the cap.
  write_text(diagnostics->log_path(), std::string(kLogCapBytes - 2, 'a'));
  // The line adds six bytes with its newline, which makes the cap plus 4. Four leading letters go,
  // and the last two kept stand before "bcdef".
  ASSERT_TRUE(diagnostics->append_log_line("bcdef"));
  std::string text = log();
  EXPECT_EQ(text.size(), kLogCapBytes);
  EXPECT_EQ(text.substr(text.size() - 8), "aabcdef\n");

  // A cut inside a two-byte character keeps one byte less.
  std::string wide;
  while (wide.size() < kLogCapBytes) wide += "\xc3\xa9";
  write_text(diagnostics->log_path(), wide);
  ASSERT_TRUE(diagnostics->append_log_line("xy"));  // three bytes more: the cut is at byte 3
  text = log();
  // Byte 3 is the second half of a character, so the cut moves on to byte 4: cap + 3 - 4 = cap -
  // 1.
  EXPECT_EQ(text.size(), kLogCapBytes - 1);
  EXPECT_EQ(text.substr(0, 2), "\xc3\xa9");
  EXPECT_EQ(text.substr(text.size() - 3), "xy\n");
}

TEST_F(DiagnosticLogTest, AutosaveLinesAtMostEveryFiveMinutes) {
  auto diagnostics = make();
  // Thirty saves 9,000 ms apart cover 270,000 ms, just short of the interval, so they are only
  // counted.
  for (int i = 0; i < 30; ++i) {
    clock_.advance(9'000);
    diagnostics->note_autosave_ok();
  }
  EXPECT_FALSE(fs::exists(diagnostics->log_path()));
  // Reaching the interval exactly is enough. This save is part of the count: 30 + 1 = 31.
  clock_.set(5'000'000 + kAutosaveLineIntervalMs);
  diagnostics->note_autosave_ok();
  EXPECT_EQ(log(), "autosave_ok count=31\n");
  // The interval now runs from the last line written. One millisecond short of it the save is
  // counted silently, and the next one writes count=2.
  clock_.advance(kAutosaveLineIntervalMs - 1);
  diagnostics->note_autosave_ok();
  clock_.advance(1);
  diagnostics->note_autosave_ok();
  EXPECT_EQ(log(), "autosave_ok count=31\nautosave_ok count=2\n");
}

TEST_F(DiagnosticLogTest, AClockSetBackWritesNoAutosaveLine) {
  auto diagnostics = make();
  // The time passed is now negative. Treated as an unsigned number it would look like a huge
  // interval and write a line.
  clock_.set(0);
  diagnostics->note_autosave_ok();
  EXPECT_FALSE(fs::exists(diagnostics->log_path()));
}

TEST_F(DiagnosticLogTest, ConcurrentAppendsLoseNoLine) {
  auto diagnostics = make();
  constexpr int kThreads = 8;
  constexpr int kLines = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it. The rest may be captured
    // by reference since the threads are joined before the test ends.
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(diagnostics->append_log_line(std::to_string(t) + "-" + std::to_string(i)));
    });
  }
  for (auto& w : writers) w.join();
  std::set<std::string> lines;
  std::istringstream in(log());
  for (std::string line; std::getline(in, line);) lines.insert(line);
  // Each line is unique, so a set of 8 * 40 = 320 entries shows that none was overwritten by
  // another thread's append.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(CloudAddress, TrailingSlashesGoAndTheEnvironmentDecides) {
  EXPECT_EQ(without_trailing_slashes("https://cloud.example//"), "https://cloud.example");
  EXPECT_EQ(without_trailing_slashes("///"), "");
  // Only slashes at the very end are removed. Here the last character is a space, so the slash
  // before it stays.
  EXPECT_EQ(without_trailing_slashes("https://c.example/api/ "), "https://c.example/api/ ");

  TempFolder folder;
  const platform::AppFolders folders = folders_at(folder / "Norvi");
  ::unsetenv("NORVI_CLOUD_URL");
  // The service is opened anew for each value, after the variable is changed. Unset gives the
  // local address, while set but empty gives an empty address, not the default.
  EXPECT_EQ(open_diagnostics(folders, "1")->cloud_base_url(), "http://127.0.0.1:8788");
  ::setenv("NORVI_CLOUD_URL", "https://cloud.example/v1//", 1);
  EXPECT_EQ(open_diagnostics(folders, "1")->cloud_base_url(), "https://cloud.example/v1");
  ::setenv("NORVI_CLOUD_URL", "", 1);
  EXPECT_EQ(open_diagnostics(folders, "1")->cloud_base_url(), "");
  ::unsetenv("NORVI_CLOUD_URL");
}

TEST(OpenDiagnostics, UsesTheDataFolderOrTheTemporaryFolder) {
  TempFolder folder;
  auto diagnostics = open_diagnostics(folders_at(folder / "Norvi"), "1");
  // Opening alone creates the data folder, before anything has been logged.
  EXPECT_TRUE(fs::is_directory(folder / "Norvi"));
  EXPECT_EQ(diagnostics->telemetry_queue_path(), folder / "Norvi" / "telemetry-queue.json");
  EXPECT_EQ(open_diagnostics({}, "1")->base_folder(), fs::temp_directory_path() / "Norvi");
}

}  // namespace
}  // namespace norvi::app
