#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <chrono>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <thread>
#include <string>
#include <vector>

#include "platform/file_sync.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using norvi::platform::testing::read_file;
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

TEST_F(AtomicWrite, UnsyncedWritesAreWholeAndAreMadeDurableTogether) {
  // Files replaced through a temporary file and new files named once written.
  const std::vector<std::pair<std::string, std::function<bool(const fs::path&, const std::string&)>>> writers = {
      {"replacing",
       [](const fs::path& file, const std::string& bytes) {
         return norvi::platform::write_file_atomically_unsynced(file, bytes).ok();
       }},
      {"new",
       [](const fs::path& file, const std::string& bytes) {
         auto made = norvi::platform::write_new_file_unsynced(file, bytes);
         return made.ok() && *made;
       }},
  };
  // Few files are flushed one by one, many through their file system where its syncfs makes
  // them durable, else one by one too (a tmpfs, when the machine has one at /dev/shm, is such a
  // file system): every way alike.
  std::vector<fs::path> places{dir_};
  const fs::path shared_memory = fs::path("/dev/shm") / dir_.filename();
  struct statfs shm {};
  std::error_code ec;
  if (::statfs("/dev/shm", &shm) == 0 && !norvi::platform::syncfs_makes_files_durable(shm.f_type) &&
      fs::create_directories(shared_memory, ec)) {
    places.push_back(shared_memory);
  }
  struct RemovedAfter {
    fs::path folder;
    ~RemovedAfter() {
      std::error_code ignored;
      if (!folder.empty()) fs::remove_all(folder, ignored);
    }
  } removed_after{places.size() > 1 ? shared_memory : fs::path()};
  for (const fs::path& place : places)
  for (const auto& [writer_name, write] : writers)
  for (const std::size_t count : {std::size_t{3}, std::size_t{40}}) {
    SCOPED_TRACE(place.string() + " " + writer_name + " " + std::to_string(count));
    const fs::path folder = place / (writer_name + "-blobs-" + std::to_string(count));
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < count; ++i) {
      files.push_back(folder / ("blob-" + std::to_string(i) + ".zip"));
      ASSERT_TRUE(write(files.back(), "bytes " + std::to_string(i)));
    }
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})), count);
    EXPECT_EQ(*read_file(files.back()), "bytes " + std::to_string(count - 1));
    EXPECT_TRUE(norvi::platform::sync_written_files(folder, files));

    // A file gone since it was written fails the flush: nothing may go on to name it.
    fs::remove(files.front());
    auto gone = norvi::platform::sync_written_files(folder, files);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.message(), "No such file or directory");
  }
  EXPECT_FALSE(norvi::platform::sync_written_files(dir_ / "nowhere", {dir_ / "nowhere" / "a.zip"}));
}

TEST(FileSync, OnlyLocalDiskFileSystemsAreFlushedWithOneSyncfs) {
  // statfs's f_type of each file system.
  const std::vector<std::pair<std::uint64_t, bool>> cases = {
      {0xEF53, true},       // ext2, ext3, ext4
      {0x58465342, true},   // XFS
      {0x9123683E, true},   // Btrfs
      {0xF2F52010, true},   // F2FS
      {0xCA451A4E, true},   // bcachefs
      {0x65735546, false},  // FUSE (sshfs, cloud drives): its syncfs does not ask the server to flush
      {0xFE534D42, false},  // SMB2 share
      {0xFF534D42, false},  // CIFS share
      {0x6969, false},      // NFS
      {0x01021994, false},  // tmpfs
      {0x794C7630, false},  // overlay
      {0, false},
  };
  for (const auto& [type, at_once] : cases) {
    EXPECT_EQ(norvi::platform::syncfs_makes_files_durable(type), at_once) << std::hex << type;
  }
}

TEST_F(AtomicWrite, ANewFileIsNamedOnlyWholeAndNeverReplacesWhatIsThere) {
  using norvi::platform::write_new_file_unsynced;
  const fs::path file = dir_ / "blob.zip";
  auto made = write_new_file_unsynced(file, std::string("new\0bytes", 9));
  ASSERT_TRUE(made);
  EXPECT_TRUE(*made);
  EXPECT_EQ(*read_file(file), std::string("new\0bytes", 9));
  // The permission bits a file made by the atomic write gets.
  ASSERT_TRUE(write_file_atomically(dir_ / "other.zip", "x"));
  EXPECT_EQ(fs::status(file).permissions(), fs::status(dir_ / "other.zip").permissions());

  // A file, a folder or a link already under the name stays as it is.
  fs::create_directory(dir_ / "folder.zip");
  fs::create_symlink(dir_ / "nowhere", dir_ / "link.zip");
  for (const fs::path& there : {file, dir_ / "folder.zip", dir_ / "link.zip"}) {
    SCOPED_TRACE(there.string());
    const fs::file_type type = fs::symlink_status(there).type();
    made = write_new_file_unsynced(there, "other");
    ASSERT_TRUE(made);
    EXPECT_FALSE(*made);
    EXPECT_EQ(fs::symlink_status(there).type(), type);
  }
  EXPECT_EQ(*read_file(file), std::string("new\0bytes", 9));
  EXPECT_EQ(entries(), 4u);

  made = write_new_file_unsynced(dir_ / "nowhere" / "blob.zip", "x");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.message(), "No such file or directory");
}

TEST_F(AtomicWrite, OfManyWritersOfOneNewFileOneNamesItAndNothingElseIsLeft) {
  constexpr int kWriters = 8;
  const fs::path file = dir_ / "blob.zip";
  std::vector<int> named(kWriters, -1);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      auto made = norvi::platform::write_new_file_unsynced(file, std::string(100000, static_cast<char>('a' + w)));
      named[w] = made.ok() ? static_cast<int>(*made) : 2;
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(std::count(named.begin(), named.end(), 1), 1);
  EXPECT_EQ(std::count(named.begin(), named.end(), 0), kWriters - 1);
  const std::string content = *read_file(file);
  const int winner = static_cast<int>(std::find(named.begin(), named.end(), 1) - named.begin());
  EXPECT_EQ(content, std::string(100000, static_cast<char>('a' + winner)));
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

TEST_F(AtomicWrite, ReadingMissingFilesAndFoldersFails) {
  EXPECT_EQ(read_file(dir_ / "none").message(), "No such file or directory");
  EXPECT_EQ(read_file(dir_).message(), norvi::platform::kNotRegularFile);
}

TEST_F(AtomicWrite, StaleTemporaryFilesGoAndEverythingElseStays) {
  struct Case {
    std::string name;
    bool ours;
  };
  const std::vector<Case> cases = {
      {".project.json.tmp-0123456789", true},
      {".a.tmp-abcdefghij", true},
      {"project.json.tmp-0123456789", false},   // no leading dot
      {".project.json.tmp-012345678", false},   // nine characters
      {".project.json.tmp-ABCDEFGHIJ", false},  // capitals
      {".project.json.tmp-01234567890", false},
      {"..tmp-0123456789", false},              // no target name
      {".notes.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(norvi::platform::is_atomic_write_temp_name(c.name), c.ours) << c.name;

  // The file system stamps times from a clock that may lag the one the start was read from by a
  // tick: the files below are made once a file made now is stamped no earlier than the start.
  for (int probe = 0; probe < 1000; ++probe) {
    std::ofstream(dir_ / "probe") << "x";
    if (fs::last_write_time(dir_ / "probe") >= norvi::platform::process_start_time()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fs::remove(dir_ / "probe");
  fs::create_directories(dir_ / "deep" / "er");
  for (const Case& c : cases) std::ofstream(dir_ / "deep" / "er" / c.name) << "x";
  std::ofstream(dir_ / ".top.tmp-zzzzzzzzzz") << "x";
  fs::create_directories(dir_ / "elsewhere");
  std::ofstream(dir_ / "elsewhere" / ".x.tmp-0000000000") << "x";
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "deep" / "link");
  fs::create_symlink(dir_ / "elsewhere" / ".x.tmp-0000000000", dir_ / "deep" / ".y.tmp-1111111111");

  // Nothing here is older than the program: all of it stays.
  EXPECT_TRUE(norvi::platform::remove_stale_write_temps(dir_ / "deep", norvi::platform::process_start_time()).empty());
  const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(1);
  const auto removed = norvi::platform::remove_stale_write_temps(dir_ / "deep", later);
  EXPECT_EQ(removed.size(), 2u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / "deep" / "er" / c.name), !c.ours) << c.name;
  EXPECT_TRUE(fs::exists(dir_ / ".top.tmp-zzzzzzzzzz")) << "outside the folder";
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / ".x.tmp-0000000000")) << "reached only through links";
  EXPECT_TRUE(fs::is_symlink(dir_ / "deep" / ".y.tmp-1111111111"));
}

namespace norvi_inside_tests {

using norvi::platform::kFolderLeadsOutside;
using norvi::platform::kNotRegularFile;
using norvi::platform::read_regular_file;
using norvi::platform::write_file_inside;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each way a folder received from someone could lead a write out of the project: a link at the
// folder, at a folder above it, at the file itself, at a fixed temporary name beside it.
TEST_F(AtomicWrite, WritesInsideARootNeverReachOutsideIt) {
  const fs::path root = dir_ / "project";
  const fs::path outside = dir_ / "outside";
  fs::create_directories(root / ".norvi");
  fs::create_directories(outside);
  const fs::path victim = outside / "authorized_keys";
  std::ofstream(victim) << "kept";

  fs::create_directory_symlink(outside, root / ".norvi" / "memories");
  auto status = write_file_inside(root, root / ".norvi" / "memories" / "MEMORY.md", "planted");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.message(), kFolderLeadsOutside);
  status = write_file_inside(root, root / ".norvi" / "memories" / "deeper" / "state.json", "planted");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.message(), kFolderLeadsOutside);
  EXPECT_FALSE(fs::exists(outside / "MEMORY.md"));
  EXPECT_FALSE(fs::exists(outside / "deeper"));

  fs::create_directories(root / "cards");
  for (const char* name : {"One.md", "One.tmp", ".One.md.tmp-0123456789"}) {
    fs::create_symlink(victim, root / "cards" / name);
  }
  ASSERT_TRUE(write_file_inside(root, root / "cards" / "One.md", "card"));
  ASSERT_TRUE(write_file_inside(root, root / "cards" / "One.tmp", "temp"));
  EXPECT_EQ(contents(victim), "kept");
  EXPECT_FALSE(fs::is_symlink(root / "cards" / "One.md"));
  EXPECT_EQ(contents(root / "cards" / "One.md"), "card");
  // A root reached through a link of its own is still the root.
  fs::create_directory_symlink(root, dir_ / "alias");
  EXPECT_TRUE(write_file_inside(dir_ / "alias", dir_ / "alias" / "cards" / "Two.md", "two"));
  EXPECT_EQ(contents(root / "cards" / "Two.md"), "two");
}

TEST_F(AtomicWrite, WritesInsideARootMakeTheFoldersTheyNeed) {
  const fs::path root = dir_ / "data";
  fs::create_directories(root);
  ASSERT_TRUE(write_file_inside(root, root / "conversations" / "index.json", "{}"));
  EXPECT_EQ(contents(root / "conversations" / "index.json"), "{}");
  EXPECT_FALSE(write_file_inside(root, dir_ / "elsewhere.json", "x"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.json"));
}

// The steps of a writer that renames into place itself: its temporary file, its renames and
// its deletes are refused in a folder that leads out of the root, and never follow a link.
TEST_F(AtomicWrite, RenamesDeletesAndTemporaryFilesInsideARootNeverReachOutsideIt) {
  namespace platform = norvi::platform;
  const fs::path root = dir_ / "project";
  const fs::path outside = dir_ / "outside";
  fs::create_directories(root / ".norvi");
  fs::create_directories(outside);
  std::ofstream(outside / "index.json") << "kept";
  fs::create_directory_symlink(outside, root / ".norvi" / "conversations");
  const fs::path linked = root / ".norvi" / "conversations";

  auto temp = platform::write_temp_file_inside(root, linked / "index.json", "planted");
  ASSERT_FALSE(temp);
  EXPECT_EQ(temp.message(), kFolderLeadsOutside);
  EXPECT_EQ(platform::rename_inside(root, linked / "index.json", linked / "index.json.backup"),
            platform::folder_leads_outside());
  EXPECT_EQ(platform::remove_file_inside(root, linked / "index.json"), platform::folder_leads_outside());
  EXPECT_EQ(platform::folder_leads_outside().message(), kFolderLeadsOutside);
  EXPECT_EQ(contents(outside / "index.json"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);

  // Inside the root: a fresh temporary name, renamed over a link (which is replaced), then deleted.
  const fs::path folder = root / ".norvi" / "memories";
  fs::create_directories(folder);
  fs::create_symlink(outside / "index.json", folder / "state.json");
  temp = platform::write_temp_file_inside(root, folder / "state.json", "new");
  ASSERT_TRUE(temp) << temp.message();
  EXPECT_TRUE(platform::is_atomic_write_temp_name(temp->filename().string()));
  EXPECT_EQ(contents(*temp), "new");
  EXPECT_FALSE(platform::rename_inside(root, *temp, folder / "state.json"));
  EXPECT_FALSE(fs::is_symlink(folder / "state.json"));
  EXPECT_EQ(contents(folder / "state.json"), "new");
  EXPECT_EQ(contents(outside / "index.json"), "kept");
  fs::create_symlink(outside / "index.json", folder / "link.json");
  EXPECT_FALSE(platform::remove_file_inside(root, folder / "link.json"));
  EXPECT_FALSE(fs::is_symlink(folder / "link.json"));
  EXPECT_EQ(contents(outside / "index.json"), "kept");
  EXPECT_EQ(platform::remove_file_inside(root, folder / "none.json"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(platform::remove_file_inside(root, root / "missing" / "none.json"), std::errc::no_such_file_or_directory);
}

TEST_F(AtomicWrite, ReadsOfOutsideInputTakeRegularFilesWithinTheirBound) {
  const fs::path file = dir_ / "conversation.json";
  std::ofstream(file) << "0123456789";
  EXPECT_EQ(*read_regular_file(file, 10), "0123456789");
  EXPECT_EQ(read_regular_file(file, 9).message(), "is larger than 9 bytes, the most that is read of such a file");
  EXPECT_EQ(norvi::platform::too_large_text(64u << 20), "is larger than 64 MB, the most that is read of such a file");

  struct Case {
    const char* what;
    fs::path path;
    std::string message;
  };
  const fs::path fifo = dir_ / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero.json");
  for (const Case& c : {Case{"a folder", dir_, std::string(kNotRegularFile)},
                        Case{"a FIFO, without waiting for a writer", fifo, std::string(kNotRegularFile)},
                        Case{"a link to a device", dir_ / "zero.json", std::string(kNotRegularFile)},
                        Case{"nothing", dir_ / "none.json", "No such file or directory"}}) {
    EXPECT_EQ(read_regular_file(c.path, 1 << 20).message(), c.message) << c.what;
  }
}

// A project file is written only within the bound its reader keeps to: at the bound it is
// written and reads back, one byte past it nothing is written, and the refusal names what is
// too long (a long name cut) and the bound.
TEST_F(AtomicWrite, WritesOfProjectFilesStayWithinTheBoundTheirReaderReads) {
  using norvi::model::ProjectFileKind;
  const std::uint64_t bound = norvi::model::read_budget(ProjectFileKind::board);
  const fs::path file = dir_ / "board.json";
  std::ofstream(file) << "before";
  const std::string name(50, 'w');
  const norvi::platform::WriteBound board{ProjectFileKind::board, norvi::platform::named_for_refusal("the board", name)};
  EXPECT_EQ(board.what, "the board \"" + std::string(40, 'w') + "\u2026\"");
  EXPECT_EQ(norvi::platform::named_for_refusal("the board", "Plot"), "the board \"Plot\"");

  const norvi::Status past = norvi::platform::write_file_inside(dir_, file, std::string(bound + 1, 'x'), board);
  EXPECT_EQ(past.message(), board.what + " would make a file larger than 16 MB, the most that is read of such a file");
  EXPECT_EQ(*read_regular_file(file, bound), "before");
  EXPECT_FALSE(norvi::platform::write_temp_file_inside(dir_, file, std::string(bound + 1, 'x'), board));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  ASSERT_TRUE(norvi::platform::write_file_inside(dir_, file, std::string(bound, 'x'), board));
  EXPECT_EQ(read_regular_file(file, bound)->size(), bound);
}

// A project folder moved or deleted while something still had to be written into it: the write
// fails, and the folder does not come back, empty but for that file, at its old place.
TEST_F(AtomicWrite, AWriteIntoARootThatIsGoneFailsAndMakesNothing) {
  const fs::path root = dir_ / "Novel";
  fs::create_directories(root / ".norvi");
  fs::rename(root, dir_ / "Novel moved");
  for (const fs::path& target : {root / ".norvi" / "ui-session.json", root / ".norvi" / "history" / "cursor.json",
                                 root / "cards" / "New.md"}) {
    const auto status = write_file_inside(root, target, "late");
    EXPECT_FALSE(status) << target;
    EXPECT_EQ(status.message(), "No such file or directory") << target;
  }
  EXPECT_EQ(norvi::platform::create_folders_inside(root / ".norvi", root).message(), "No such file or directory");
  EXPECT_FALSE(fs::exists(root));
  // Below a root that is there, missing folders are made as before; the program's own folders
  // are made whole.
  EXPECT_TRUE(write_file_inside(dir_ / "Novel moved", dir_ / "Novel moved" / "a" / "b" / "c.md", "x"));
  EXPECT_EQ(contents(dir_ / "Novel moved" / "a" / "b" / "c.md"), "x");
  EXPECT_TRUE(norvi::platform::create_own_folder(dir_ / "data" / "norvi"));
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "norvi"));
}

}  // namespace norvi_inside_tests

namespace norvi_listing_tests {

namespace fs = std::filesystem;
using norvi::platform::FolderEntry;
using norvi::platform::FolderEntryKind;
using norvi::platform::list_folder;

// A temporary folder of the test's own, as the atomic writes use.
class ListFolder : public AtomicWrite {};

TEST_F(ListFolder, ListsInNameOrderWhateverOrderTheEntriesWereMadeInAndNeverFollowsALink) {
  // Made in an order of their own, as a copy or a synced folder would make them.
  for (const char* name : {"b.json", "B.json", "a", "c.md", "10", "9", "\xc3\xa9t\xc3\xa9"}) {
    std::ofstream(dir_ / name) << name;
  }
  fs::create_directory(dir_ / "folder");
  fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  const auto listing = list_folder(dir_);
  ASSERT_TRUE(listing) << listing.message();
  EXPECT_FALSE(listing.missing);
  const std::vector<FolderEntry> expected{
      {"10", FolderEntryKind::file},     {"9", FolderEntryKind::file},
      {"B.json", FolderEntryKind::file}, {"a", FolderEntryKind::file},
      {"b.json", FolderEntryKind::file}, {"c.md", FolderEntryKind::file},
      {"dangling", FolderEntryKind::link}, {"folder", FolderEntryKind::folder},
      {"link-to-folder", FolderEntryKind::link}, {"\xc3\xa9t\xc3\xa9", FolderEntryKind::file},
  };
  EXPECT_EQ(listing.entries, expected);
}

TEST_F(ListFolder, AMissingFolderListsNothingAndAnUnreadableOneSaysWhy) {
  const auto missing = list_folder(dir_ / "gone");
  EXPECT_TRUE(missing);
  EXPECT_TRUE(missing.missing);
  EXPECT_TRUE(missing.entries.empty());

  std::ofstream(dir_ / "file") << "x";
  const auto not_a_folder = list_folder(dir_ / "file");
  EXPECT_FALSE(not_a_folder);
  EXPECT_EQ(not_a_folder.message(), "Not a directory");

  if (::geteuid() != 0) {
    fs::create_directory(dir_ / "closed");
    fs::permissions(dir_ / "closed", fs::perms::none);
    const auto closed = list_folder(dir_ / "closed");
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.message(), "Permission denied");
    fs::permissions(dir_ / "closed", fs::perms::owner_all);
  }
}

// The first wanted entry, whichever the file system gives first; nothing when none is wanted;
// a missing or unreadable folder as the whole listing answers it.
TEST_F(ListFolder, TheFirstWantedEntryIsFoundWithoutListingTheRest) {
  for (const char* name : {"a.md", "b.json", "c.json"}) std::ofstream(dir_ / name) << name;
  fs::create_directory_symlink(dir_, dir_ / "link.json");
  const auto json = [](const FolderEntry& entry) {
    return entry.kind == FolderEntryKind::file && entry.name.ends_with(".json");
  };
  const auto found = norvi::platform::first_in_folder(dir_, json);
  ASSERT_TRUE(found) << found.message();
  ASSERT_EQ(found.entries.size(), 1U);
  EXPECT_TRUE(found.entries[0].name == "b.json" || found.entries[0].name == "c.json") << found.entries[0].name;

  const auto none = norvi::platform::first_in_folder(dir_, [](const FolderEntry& entry) { return entry.name == "z"; });
  EXPECT_TRUE(none);
  EXPECT_TRUE(none.entries.empty());

  const auto missing = norvi::platform::first_in_folder(dir_ / "gone", json);
  EXPECT_TRUE(missing.missing);
  EXPECT_TRUE(missing.entries.empty());
  std::ofstream(dir_ / "file") << "x";
  const auto not_a_folder = norvi::platform::first_in_folder(dir_ / "file", json);
  EXPECT_FALSE(not_a_folder);
  EXPECT_EQ(not_a_folder.message(), "Not a directory");
}

}  // namespace norvi_listing_tests

// Names other programs leave and the project's own names that look like them.
TEST(LeftByOtherPrograms, Table) {
  struct Case {
    std::string_view name;
    bool left;
  };
  static constexpr Case kCases[] = {
      {"._Chapter-One.md", true},   {"._.norvi", true},          {"._", true},
      {".DS_Store", true},          {"Thumbs.db", true},         {"thumbs.DB", true},
      {"ehthumbs.db", true},        {"desktop.ini", true},       {"Desktop.ini", true},
      {"~$Scene.md", true},         {".~lock.Scene.md#", true},  {".#Scene.md", true},
      {".Scene.md.swp", true},      {".Scene.md.swo", true},     {"#Scene.md#", true},
      {"Scene.md~", true},          {"Scene.md.part", true},     {"Picture.png.crdownload", true},
      {".syncthing.Scene.md.tmp", true}, {"~syncthing~Scene.md.tmp", true}, {".Scene.md.icloud", true},
      // The project's own files, and names of an author's that only resemble those above.
      {"Scene.md", false},          {"Chapter-One.json", false}, {".norvi", false},
      {".gitignore", false},        {".DS_Store.png", false},    {"_.Chapter.md", false},
      {".hidden.png", false},       {"Thumbs.db.png", false},    {"my desktop.ini", false},
      {"Part.md", false},           {"Scene.swp.md", false},     {"#1 Opening.md", false},
      {"#", false},                 {"~Notes.md", false},        {"Scene (conflicted copy).md", false},
      {"Scene.icloud", false},      {"index.json", false},       {"format-v3.json", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(norvi::platform::left_by_other_programs(c.name), c.left) << c.name;
}


}  // namespace
