/*
 * Makes real changes in a temporary folder and checks what a folder watch reports about them. Each
 * test starts from a "cards" folder holding a.md, with outside.md beside it, both written before a
 * watch is set. A test then changes files and calls take_changes, which hands over the names
 * gathered since the last call, a count of events for each name, and a flag saying that the watch
 * has lost track. The table tests rebuild the folder for each case, so no case sees the files or
 * events of another.
 */
#include "platform/folder_watch.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/tests/test_folder.hpp"

namespace norvi::platform {
namespace {

namespace fs = std::filesystem;

// Truncates an existing file and writes into it, so the file stays the same one, unlike with an
// atomic write. The stream closes on return, so its events have happened before the caller reads
// the watch.
void put(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testing::fresh_test_folder("norvi-folder-watch");
    folder_ = base_ / "cards";
    fs::create_directories(folder_);
    put(folder_ / "a.md", "alpha");
    put(base_ / "outside.md", "outside");
  }
  void TearDown() override { fs::remove_all(base_); }
  std::unique_ptr<FolderWatch> watch() {
    std::unique_ptr<FolderWatch> watch = system_folder_watcher()->watch(folder_);
    // A method that returns a value cannot use ASSERT, so a null watch is recorded here and still
    // returned; callers check for it before use.
    EXPECT_NE(watch, nullptr) << "the temporary folder lies on a local file system";
    return watch;
  }
  // A watch of the folder made anew, for one case of a table.
  std::unique_ptr<FolderWatch> watch_anew() {
    // Assigns base_ and folder_ again, so paths taken from them must be read after this call.
    TearDown();
    SetUp();
    return watch();
  }
  // What a watch made anew tells of `make`'s changes to the folder.
  FolderChanges changes_of(const std::function<void(const fs::path&)>& make) {
    std::unique_ptr<FolderWatch> watched = watch_anew();
    EXPECT_NE(watched, nullptr);
    // Marked lost and empty, so that the caller gets a value to compare instead of a null
    // dereference; the expectation above has already failed the test.
    if (!watched) return FolderChanges{true, {}, {}};
    make(folder_);
    // There is no wait or retry: a change has to be readable as soon as the file calls that made
    // it return.
    FolderChanges changes = watched->take_changes();
    EXPECT_FALSE(changes.lost);
    // The two lists run side by side: events[i] counts the events that named names[i].
    EXPECT_EQ(changes.events.size(), changes.names.size());
    EXPECT_TRUE(watched->take_changes().names.empty()) << "each change is told once";
    return changes;
  }
  fs::path base_;
  fs::path folder_;
};

TEST_F(FolderWatchTest, NamesEveryEntryAChangeReaches) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> names;
  };
  // Names are compared as a whole list, so order and repeats matter. Rewriting a.md truncates,
  // writes and closes it, yet the name is expected once. A rename inside the folder gives both
  // names, while a file moved in gives only its new one, its old name having been in the parent
  // folder.
  const std::vector<Case> cases = {
      {"nothing", [](const fs::path&) {}, {}},
      {"rewritten in place", [](const fs::path& f) { put(f / "a.md", "alpHa"); }, {"a.md"}},
      {"written atomically",
       [](const fs::path& f) { ASSERT_TRUE(write_file_atomically(f / "a.md", "beta")); },
       {".a.md.tmp-", "a.md"}},
      {"created", [](const fs::path& f) { put(f / "b.md", "b"); }, {"b.md"}},
      {"removed", [](const fs::path& f) { fs::remove(f / "a.md"); }, {"a.md"}},
      {"renamed", [](const fs::path& f) { fs::rename(f / "a.md", f / "c.md"); }, {"a.md", "c.md"}},
      {"moved in from outside", [](const fs::path& f) { fs::rename(f.parent_path() / "outside.md", f / "d.md"); },
       {"d.md"}},
      {"its mode changed", [](const fs::path& f) { fs::permissions(f / "a.md", fs::perms::owner_read); }, {"a.md"}},
      {"truncated", [](const fs::path& f) { fs::resize_file(f / "a.md", 0); }, {"a.md"}},
      {"a folder made in it", [](const fs::path& f) { fs::create_directory(f / "sub"); }, {"sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    FolderChanges changes = changes_of(c.make);
    // The temporary file's name ends in a random part.
    for (std::string& name : changes.names) {
      // Searching backwards from position 0 can match only at the front, so this is a prefix test:
      // ".a.md.tmp-x1" becomes ".a.md.tmp-" and "a.md" stays as it is.
      if (name.rfind(".a.md.tmp-", 0) == 0) name = ".a.md.tmp-";
    }
    EXPECT_EQ(changes.names, c.names);
  }
}

// The temporary file takes the writing, and a.md is named only when the finished file is put in
// its place: one event. A count of exactly one therefore marks an atomic write with nothing else
// done to the file.
TEST_F(FolderWatchTest, AFileWrittenAtomicallyIsNamedByOneEventAndAnyOtherChangeAddsMore) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> make;
    bool once;  // "a.md" named by one event only
  };
  // A failed ASSERT leaves only this lambda; the lambdas below that call it carry on with their
  // next step.
  const auto atomically = [](const fs::path& f) { ASSERT_TRUE(write_file_atomically(f / "a.md", "gamma")); };
  const std::vector<Case> cases = {
      {"written atomically", atomically, true},
      {"rewritten in place, then written atomically", [&](const fs::path& f) { put(f / "a.md", "x"); atomically(f); },
       false},
      {"written atomically, then rewritten in place", [&](const fs::path& f) { atomically(f); put(f / "a.md", "x"); },
       false},
      {"written atomically, then its mode changed",
       [&](const fs::path& f) {
         atomically(f);
         // Leaves the file readable by its owner only. Clearing up still works, since removing a
         // file needs write permission on its folder, not on the file.
         fs::permissions(f / "a.md", fs::perms::owner_read);
       },
       false},
      {"written atomically twice", [&](const fs::path& f) { atomically(f); atomically(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const FolderChanges changes = changes_of(c.make);
    std::size_t events = 0;
    // Both sizes bound the loop because changes_of merely expects them to be equal and goes on
    // when they differ.
    for (std::size_t at = 0; at < changes.names.size() && at < changes.events.size(); ++at) {
      if (changes.names[at] == "a.md") events = changes.events[at];
    }
    EXPECT_EQ(events == 1, c.once) << events;
  }
}

TEST_F(FolderWatchTest, CanNoLongerTellOnceTheFolderIsNoLongerAtItsPath) {
  struct Case {
    const char* change;
    std::function<void(const fs::path& base, const fs::path& folder)> make;
  };
  // In the last two cases a folder stands at the watched path again, but it is a different one, so
  // finding something at the path does not prove that the watch still follows it.
  const std::vector<Case> cases = {
      {"removed", [](const fs::path&, const fs::path& f) { fs::remove_all(f); }},
      {"renamed", [](const fs::path& b, const fs::path& f) { fs::rename(f, b / "other"); }},
      {"replaced by another folder",
       [](const fs::path& b, const fs::path& f) {
         fs::rename(f, b / "other");
         fs::create_directory(f);
       }},
      {"its parent moved and another put in its place",
       [](const fs::path& b, const fs::path&) {
         fs::rename(b, b.string() + "-moved");
         fs::create_directories(b / "cards");
         // Cleared here because the moved folder lies outside base_, where TearDown would not
         // reach it.
         fs::remove_all(b.string() + "-moved");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::unique_ptr<FolderWatch> watched = watch_anew();
    ASSERT_NE(watched, nullptr);
    c.make(base_, folder_);
    EXPECT_TRUE(watched->take_changes().lost);
    // Where the folder is gone this write fails silently; where another took its place the file
    // lands in that one. Either way the watch has to stay lost.
    put(folder_ / "late.md", "late");
    EXPECT_TRUE(watched->take_changes().lost) << "once lost, always lost";
  }
}

TEST_F(FolderWatchTest, CanNoLongerTellAfterMoreEventsThanItsQueueHolds) {
  std::unique_ptr<FolderWatch> watched = watch();
  ASSERT_NE(watched, nullptr);
  // Two files written in turns: the system merges only an event equal to the one before it.
  const int a = ::open((folder_ / "a.md").c_str(), O_WRONLY);
  // Only a.md exists from the set-up, so b.md has to be created.
  const int b = ::open((folder_ / "b.md").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Used when the system's limit cannot be read.
  int queued = 16384;
  if (std::ifstream limit("/proc/sys/fs/inotify/max_queued_events"); limit) limit >> queued;
  // Goes just past the limit at two events a turn: for 16384 the loop runs 8194 times and makes
  // 16388 writes.
  for (int i = 0; i <= queued / 2 + 1; ++i) {
    ASSERT_EQ(::write(a, "x", 1), 1);
    ASSERT_EQ(::write(b, "y", 1), 1);
  }
  ::close(a);
  ::close(b);
  EXPECT_TRUE(watched->take_changes().lost);
}

// On Linux, adding a folder twice to one inotify instance gives the same descriptor both times, so
// watches sharing an instance could take each other's events or end together. This test holds them
// apart.
TEST_F(FolderWatchTest, WatchesOfOneFolderAreEachToldEveryChangeAndOutliveEachOther) {
  std::unique_ptr<FolderWatch> first = watch();
  std::unique_ptr<FolderWatch> second = watch();
  fs::create_directories(base_ / "boards");
  std::unique_ptr<FolderWatch> other = system_folder_watcher()->watch(base_ / "boards");
  ASSERT_TRUE(first && second && other);
  put(folder_ / "a.md", "one");
  put(base_ / "boards" / "b.json", "{}");
  EXPECT_EQ(first->take_changes().names, std::vector<std::string>{"a.md"});
  put(folder_ / "b.md", "two");
  // The second watch was not read in between, so it still holds a.md along with b.md; the first
  // was read before b.md was written.
  EXPECT_EQ(second->take_changes().names, (std::vector<std::string>{"a.md", "b.md"}));
  EXPECT_EQ(other->take_changes().names, std::vector<std::string>{"b.json"});
  // The second watch was emptied just above, so c.md alone shows that it still works once the
  // first is gone.
  first.reset();
  put(folder_ / "c.md", "three");
  FolderChanges changes = second->take_changes();
  EXPECT_FALSE(changes.lost);
  EXPECT_EQ(changes.names, std::vector<std::string>{"c.md"});
}

// A folder watched again before its first watch is gone (a project closed and opened again
// while the closed one's watch waits to be given up): what changed before the second watch was
// set is told to the first alone, and what changes after to both.
TEST_F(FolderWatchTest, AWatchIsToldNothingThatChangedBeforeItWasSet) {
  std::unique_ptr<FolderWatch> first = watch();
  ASSERT_TRUE(first);
  put(folder_ / "a.md", "one");
  // Setting the time back is a further change on top of the writing, yet the first watch is
  // expected to name a.md once.
  fs::last_write_time(folder_ / "a.md", fs::last_write_time(folder_ / "a.md") - std::chrono::hours(24));
  std::unique_ptr<FolderWatch> second = watch();
  ASSERT_TRUE(second);
  // Read while the first watch still holds its events for a.md, so any that leaked across would
  // show here.
  FolderChanges before = second->take_changes();
  EXPECT_FALSE(before.lost);
  EXPECT_TRUE(before.names.empty());
  EXPECT_EQ(first->take_changes().names, std::vector<std::string>{"a.md"});
  put(folder_ / "b.md", "two");
  EXPECT_EQ(first->take_changes().names, std::vector<std::string>{"b.md"});
  EXPECT_EQ(second->take_changes().names, std::vector<std::string>{"b.md"});
}

TEST_F(FolderWatchTest, NoWatchOfWhatIsNoFolderNorFromTheWatcherThatNeverWatches) {
  EXPECT_EQ(system_folder_watcher()->watch(base_ / "missing"), nullptr);
  // The file exists from the set-up, so it is refused for not being a folder rather than for being
  // missing.
  EXPECT_EQ(system_folder_watcher()->watch(folder_ / "a.md"), nullptr);
  EXPECT_EQ(no_folder_watcher()->watch(folder_), nullptr);
}

}  // namespace
}  // namespace norvi::platform
