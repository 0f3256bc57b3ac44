// The marks of a project's record files, taken through kept files as the store takes them: a
// change made from outside to any record file makes the mark another, and a mark taken again
// over a folder nothing changed reads no file and lists no folder where the watches tell.

#include "store/record_marks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/fakes.hpp"
#include "store/folder_files_cache.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::kGhostId;
using testing::kHarborId;
using testing::make_board;
using testing::make_card;
using testing::put_file;

// The first file of a folder, by name.
fs::path first_record_file_in(const fs::path& folder) {
  const std::set<std::string> names = testing::names_in(folder);
  EXPECT_FALSE(names.empty()) << folder;
  return names.empty() ? folder : folder / *names.begin();
}

// The same text with its last letter in the other case: as long as before, and other.
std::string text_other_by_a_letter(std::string text) {
  for (auto at = text.rbegin(); at != text.rend(); ++at) {
    if (std::isalpha(static_cast<unsigned char>(*at)) != 0) {
      *at = static_cast<char>(std::islower(static_cast<unsigned char>(*at)) != 0 ? std::toupper(*at) : std::tolower(*at));
      break;
    }
  }
  return text;
}

// Writes `text` over the file's bytes in place: the same file, its length kept.
void write_over_in_place(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// How the marks are taken: through kept files told by the folders' watches, through kept files
// that look at the stamps (no watch can be had), or by stamps alone (a store keeping nothing).
struct MarkMode {
  const char* name;
  bool kept;
  bool watch;
};
constexpr MarkMode kMarkModes[] = {{"watched", true, true}, {"stamped", true, false}, {"unkept", false, false}};

// One change from outside, to the file of one kind.
struct OutsideFileChange {
  const char* what;
  model::ProjectFileKind kind;
  std::function<void(const fs::path& file)> make;
  bool watch_only;  // only a watch tells of it: the file's times are put back as they were
};

std::vector<OutsideFileChange> outside_file_changes() {
  const auto rewritten_in_place = [](const fs::path& file) { write_over_in_place(file, text_other_by_a_letter(file_text(file))); };
  const auto replaced_by_rename = [](const fs::path& file) {
    const fs::path written = file.parent_path() / ".incoming";
    put_file(written, text_other_by_a_letter(file_text(file)));
    fs::rename(written, file);
  };
  const auto renamed = [](const fs::path& file) { fs::rename(file, file.parent_path() / ("Moved " + file.filename().string())); };
  const auto rewritten_times_kept = [=](const fs::path& file) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    rewritten_in_place(file);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  std::vector<OutsideFileChange> made;
  for (const model::ProjectFileKind kind :
       {model::ProjectFileKind::card, model::ProjectFileKind::board, model::ProjectFileKind::manifest}) {
    made.push_back({"rewritten in place", kind, rewritten_in_place, false});
    made.push_back({"replaced by a rename", kind, replaced_by_rename, false});
  }
  for (const model::ProjectFileKind kind : {model::ProjectFileKind::card, model::ProjectFileKind::board}) {
    made.push_back({"renamed", kind, renamed, false});
    made.push_back({"rewritten in place, its times put back", kind, rewritten_times_kept, true});
  }
  return made;
}

class RecordMarks : public ::testing::Test {
 protected:
  // A project with two cards, a board placing them and a filter, written long ago.
  void write_project() {
    model::Project project = model::Project::create("Harbor Lights");
    project.boards.push_back(make_board("board-plot", "Plot", {kGhostId, kHarborId}));
    project.cards.push_back(make_card(kGhostId, "Ghost", "The keeper saw a light."));
    project.cards.push_back(make_card(kHarborId, "Harbor", "Boats came in."));
    project.filters.push_back(model::SavedFilter{"filter-ghosts", "Ghosts", {}});
    ASSERT_TRUE(store_->write_project(root_, project));
    testing::age_files(root_);
  }

  // The file of the kind that the change is made to.
  fs::path file_of(model::ProjectFileKind kind) const {
    for (const RecordFiles& files : kRecordFiles) {
      if (files.kind != kind) continue;
      return files.entities ? first_record_file_in(root_ / files.folder) : root_ / files.folder / files.name;
    }
    ADD_FAILURE() << "no record files of this kind";
    return root_;
  }

  testing::TempFolder temp_;
  fs::path root_ = temp_.path() / "Harbor Lights";
  std::shared_ptr<ProjectStore> store_ =
      make_project_store(std::make_shared<testing::RecordingTrash>(temp_.path() / "bin"), {}, platform::no_folder_watcher(),
                         StoreCaching::off);
};

// An outside change to a card, a board or the manifest, made after the mark, makes the folder's
// mark another; taken again over the changed folder, the mark stays.
TEST_F(RecordMarks, AnOutsideChangeToARecordFileIsSeen) {
  for (const MarkMode& mode : kMarkModes) {
    SCOPED_TRACE(mode.name);
    for (const OutsideFileChange& change : outside_file_changes()) {
      if (change.watch_only && !mode.watch) continue;
      SCOPED_TRACE(std::string(model::kReadBudgets[static_cast<std::size_t>(change.kind)].name) + " " + change.what);
      auto watcher = std::make_shared<platform::testing::CountingFolderWatcher>();
      FolderFilesCaches kept(mode.watch ? std::shared_ptr<const platform::FolderWatcher>(watcher)
                                        : platform::no_folder_watcher());
      FolderFilesCaches* through = mode.kept ? &kept : nullptr;
      write_project();
      StoreResult<RecordMark> before = mark_record_files(root_, through);
      ASSERT_TRUE(before) << before.message();
      if (mode.watch && watcher->held_within(root_) == 0) GTEST_SKIP() << "the system sets no folder watches here";

      change.make(file_of(change.kind));
      StoreResult<RecordMark> after = mark_record_files(root_, through);
      ASSERT_TRUE(after) << after.message();
      EXPECT_NE(*after, *before);
      StoreResult<RecordMark> again = mark_record_files(root_, through);
      ASSERT_TRUE(again) << again.message();
      EXPECT_EQ(*again, *after);
      fs::remove_all(root_);
    }
  }
}

// Where the folders are watched, a mark taken again over a folder nothing changed comes from
// the watches alone: every folder of entity files is watched, and none is read or listed.
TEST_F(RecordMarks, AMarkOfAnUnchangedWatchedFolderReadsNoFileAndListsNoFolder) {
  write_project();
  auto watcher = std::make_shared<platform::testing::CountingFolderWatcher>();
  FolderFilesCaches kept(watcher);
  StoreResult<RecordMark> first = mark_record_files(root_, &kept);
  ASSERT_TRUE(first) << first.message();
  if (watcher->held_within(root_) == 0) GTEST_SKIP() << "the system sets no folder watches here";
  for (const RecordFiles& files : kRecordFiles) {
    if (files.entities) {
      EXPECT_EQ(watcher->held_within(root_ / files.folder), 1) << files.folder;
    }
  }

  const FolderFilesCaches::Looked looked = kept.looked();
  StoreResult<RecordMark> second = mark_record_files(root_, &kept);
  ASSERT_TRUE(second) << second.message();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(kept.looked().files_read, looked.files_read);
  EXPECT_EQ(kept.looked().listings, looked.listings);
}

}  // namespace
}  // namespace norvi::store
