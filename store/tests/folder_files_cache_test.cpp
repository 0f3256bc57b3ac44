#include "store/folder_files_cache.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/folder_watch.hpp"
#include "store/card_file.hpp"
#include "store/migrations.hpp"
#include "store/store_load.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using testing::put_file;

std::string card_text(std::string_view id, std::string_view body) {
  return "---\nid: " + std::string(id) + "\ntitle: T\n---\n\n" + std::string(body) + "\n";
}

// Judges stamps as if every file had been written long ago, so that the kept files are taken
// up again; each test that needs it holds one.
class SettledClock {
 public:
  SettledClock() { set_stamp_clock_offset_for_testing(10 * kStampSettleNs); }
  ~SettledClock() { set_stamp_clock_offset_for_testing(0); }
};

// An outside change made a little later than the writes before it, so that a file system that
// stamps times from a coarse clock gives it new times.
void later(const std::function<void()>& change) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  change();
}

// Sets the file's modification time back to `modified` (nanoseconds since the epoch).
void set_modified(const fs::path& path, std::int64_t modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, {modified / 1'000'000'000, modified % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// How the kept files learn of changes: from the folder's watch, or from the files' stamps; and
// whether the files count as written long ago (their stamps settled) or moments ago.
struct Mode {
  const char* name;
  bool watch;
  bool settled;
  std::shared_ptr<const platform::FolderWatcher> watcher() const {
    return watch ? platform::system_folder_watcher() : platform::no_folder_watcher();
  }
};
const Mode kStamps{"Stamps", false, true};
const Mode kStampsRecent{"StampsRecentFiles", false, false};
const Mode kWatch{"Watch", true, false};
const Mode kWatchSettled{"WatchSettledFiles", true, true};
std::string mode_name(const ::testing::TestParamInfo<Mode>& info) { return info.param.name; }
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

// Holds the stamp clock as the mode asks while it lives.
class ModeClock {
 public:
  explicit ModeClock(const Mode& mode) {
    if (mode.settled) set_stamp_clock_offset_for_testing(10 * kStampSettleNs);
  }
  ~ModeClock() { set_stamp_clock_offset_for_testing(0); }
};

class KeptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.path() / "cards";
    put_file(folder_ / "a.md", card_text("card-a", "Alpha body"));
    put_file(folder_ / "b.md", card_text("card-b", "Bravo body"));
    put_file(folder_ / "c.md", card_text("card-c", "Charl body"));
  }

  std::size_t refresh() {
    const StoreStatus refreshed = kept_.refresh(folder_, "md", stamp_clock_now());
    EXPECT_TRUE(refreshed) << refreshed.message();
    return kept_.files_read();
  }

  // What the kept files answer equals a fresh reading of every listed file.
  void expect_fresh() {
    StoreResult<StemPaths> listed = list_entity_files(folder_, "md");
    ASSERT_TRUE(listed);
    ASSERT_EQ(kept_.by_stem().size(), listed->size());
    for (const auto& [stem, path] : *listed) {
      const auto& file = kept_.by_stem().at(stem);
      EXPECT_EQ(file.path, path);
      StoreResult<CardDocument> document = read_card_file(path);
      ASSERT_EQ(file.content.readable, document.ok()) << stem;
      EXPECT_EQ(file.content.file_id, read_card_file_id(path)) << stem;
      if (document) {
        EXPECT_EQ(file.content.body, document->body) << stem;
      }
    }
  }

  testing::TempFolder temp_;
  fs::path folder_;
  CardFilesCache kept_;
};

// The same files with the folder's watch, or without it and their stamps settled.
class FilesCacheByMode : public KeptFiles, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    KeptFiles::SetUp();
    kept_ = CardFilesCache(GetParam().watcher());
  }
  ModeClock clock_{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Modes, FilesCacheByMode, ::testing::Values(kStamps, kWatch, kWatchSettled), mode_name);

TEST_P(FilesCacheByMode, UnchangedFilesAreReadOnceAndOutsideChangesAreReadAgain) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> make;
    std::size_t read;  // files the refresh after the change reads
  };
  const std::vector<Case> cases = {
      {"rewritten in place with the same size",
       [](const fs::path& folder) { put_file(folder / "b.md", card_text("card-b", "Brave body")); }, 1},
      {"rewritten with the same size and its modification time set back",
       [](const fs::path& folder) {
         const std::int64_t before = file_stamp(folder / "b.md")->modified_ns;
         put_file(folder / "b.md", card_text("card-b", "Brave body"));
         set_modified(folder / "b.md", before);
       },
       1},
      {"only its modification time changed",
       [](const fs::path& folder) { set_modified(folder / "b.md", 1'000'000'000); }, 1},
      {"replaced by a rename",
       [](const fs::path& folder) {
         put_file(folder / "new.tmp", card_text("card-b", "Brave body"));
         fs::rename(folder / "new.tmp", folder / "b.md");
       },
       1},
      {"given another card's id", [](const fs::path& folder) { put_file(folder / "c.md", card_text("card-a", "Charl body")); },
       1},
      {"removed", [](const fs::path& folder) { fs::remove(folder / "b.md"); }, 0},
      {"added", [](const fs::path& folder) { put_file(folder / "d.md", card_text("card-d", "Delta")); }, 1},
      // Listed before "a.md" by name, though its stem comes after "a".
      {"added with a name listed before its stem's place",
       [](const fs::path& folder) { put_file(folder / "a b.md", card_text("card-ab", "Alpha bravo")); }, 1},
      // Listed before "b.md", which stays the stem's file: it is read again.
      {"added as a second name of a stem",
       [](const fs::path& folder) { put_file(folder / "b.MD", card_text("card-b2", "Other")); }, 1},
      {"made unreadable", [](const fs::path& folder) { put_file(folder / "b.md", "no fences"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    SetUp();
    for (const char* added : {"d.md", "a b.md", "b.MD"}) fs::remove(folder_ / added);
    EXPECT_EQ(refresh(), 3u);
    EXPECT_EQ(refresh(), 0u);
    later([&] { c.make(folder_); });
    EXPECT_EQ(refresh(), c.read);
    expect_fresh();
  }
}

// A folder of many files, which the kept files read several at a time: each file's content is
// its own, and the changes among them are read again alone.
TEST_P(FilesCacheByMode, ManyFilesReadAtOnceHoldTheirOwnContents) {
  constexpr int kFiles = 300;
  auto name = [](int i) { return "many-" + std::to_string(i) + ".md"; };
  for (int i = 0; i < kFiles; ++i) {
    put_file(folder_ / name(i), i % 50 == 7 ? std::string("no fences " + std::to_string(i))
                                            : card_text("card-" + std::to_string(i), "Body " + std::to_string(i)));
  }
  EXPECT_EQ(refresh(), kFiles + 3u);
  expect_fresh();
  EXPECT_EQ(kept_.by_stem().at("many-123").content.body, "Body 123");
  // Made after a listing of more new stems than are kept as touched, and brought up to date
  // for the few that change below.
  EXPECT_EQ(kept_stems_by_key(kept_), stems_by_key(kept_.by_stem()));
  const std::size_t unreadable = kFiles / 50;  // read again every time until they read
  EXPECT_EQ(refresh(), unreadable);
  later([&] {
    for (const int i : {0, 64, 150, 299}) put_file(folder_ / name(i), card_text("card-" + std::to_string(i), "Edited"));
    put_file(folder_ / name(7), card_text("card-7", "Mended"));
    put_file(folder_ / name(8), "no fences now");
    fs::remove(folder_ / name(9));
    put_file(folder_ / "added.md", card_text("card-added", "Added"));
  });
  // The four edited, the one mended, the one broken now, the one added, and the other
  // unreadable ones.
  EXPECT_EQ(refresh(), 4u + 1u + 1u + 1u + (unreadable - 1));
  expect_fresh();
  EXPECT_EQ(kept_stems_by_key(kept_), stems_by_key(kept_.by_stem()));
  EXPECT_EQ(kept_.by_stem().at("many-7").content.body, "Mended");
  EXPECT_FALSE(kept_.by_stem().at("many-8").content.readable);
}

TEST_P(FilesCacheByMode, AFileThisProcessWroteIsTakenAsWrittenOnlyWhileTheWatchTellsNothingElseChangedIt) {
  // Each outside change leaves the file as long as it was, so that only the watch can tell it.
  const std::string own = card_text("card-a", "Own  body");
  const std::string outside = card_text("card-a", "Outsider!");
  const auto rewrite = [&] { put_file(folder_ / "a.md", outside); };
  struct Case {
    const char* change;
    std::function<void()> before_write, after_write, after_taken;
    bool taken;  // with a watch
    const char* body;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, {}, true, "Own  body"},
      {"rewritten in place just before the write", rewrite, {}, {}, false, "Own  body"},
      {"rewritten in place just after the write", {}, rewrite, {}, false, "Outsider!"},
      {"rewritten in place once taken", {}, {}, rewrite, true, "Outsider!"},
      {"its time set back just after the write", {},
       [&] { set_modified(folder_ / "a.md", 1'000'000'000); }, {}, false, "Own  body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    SetUp();
    EXPECT_EQ(refresh(), 3u);
    EXPECT_EQ(refresh(), 0u);
    if (c.before_write) c.before_write();
    ASSERT_TRUE(platform::write_file_atomically(folder_ / "a.md", own));
    if (c.after_write) c.after_write();
    EXPECT_EQ(kept_.take_own_write("a.md", "md", own), GetParam().watch && c.taken);
    if (c.after_taken) later(c.after_taken);
    const std::size_t read = refresh();
    if (GetParam().watch && c.taken && !c.after_taken) {
      EXPECT_EQ(read, 0u);
    }
    EXPECT_EQ(kept_.by_stem().at("a").content.body, c.body);
    expect_fresh();
  }
  // Another name, or text the file was not given, is never taken.
  EXPECT_FALSE(kept_.take_own_write("b.md", "md", card_text("card-b", "Bravo body")));
  ASSERT_TRUE(platform::write_file_atomically(folder_ / "b.md", card_text("card-b", "Bravo, body")));
  EXPECT_FALSE(kept_.take_own_write("b.md", "md", card_text("card-b", "Bravo body")));
  refresh();
  expect_fresh();
}

TEST_P(FilesCacheByMode, AFileThisProcessWroteNewToTheFolderIsTakenAsListedOnlyWhileTheWatchTellsNothingElseChangedIt) {
  const std::string own = card_text("card-d", "Own  body");
  const std::string outside = card_text("card-d", "Outsider!");
  struct Case {
    const char* change;
    std::function<void()> after_write;
    bool taken;               // with a watch
    std::size_t read;         // files the next refresh reads, with a watch
    const char* body;
  };
  const std::vector<Case> cases = {
      {"none", {}, true, 0, "Own  body"},
      {"rewritten in place just after the write", [&] { put_file(folder_ / "d.md", outside); }, false, 1, "Outsider!"},
      // Any other name new to the folder has it listed again, and both files read.
      {"another file made beside it meanwhile", [&] { put_file(folder_ / "e.md", card_text("card-e", "Echo")); }, false, 2,
       "Own  body"},
      {"gone again at once", [&] { fs::remove(folder_ / "d.md"); }, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    SetUp();
    fs::remove(folder_ / "d.md");
    fs::remove(folder_ / "e.md");
    EXPECT_EQ(refresh(), 3u);
    EXPECT_EQ(refresh(), 0u);
    ASSERT_TRUE(platform::write_file_atomically(folder_ / "d.md", own));
    if (c.after_write) c.after_write();
    EXPECT_EQ(kept_.take_own_write("d.md", "md", own), GetParam().watch && c.taken);
    const std::size_t read = refresh();
    if (GetParam().watch) {
      EXPECT_EQ(read, c.read);
    }
    if (c.body != nullptr) {
      EXPECT_EQ(kept_.by_stem().at("d").content.body, c.body);
    } else {
      EXPECT_EQ(kept_.by_stem().count("d"), 0u);
    }
    expect_fresh();
  }
}

TEST_F(KeptFiles, FilesWrittenMomentsAgoAreReadEveryTime) {
  // Without the settled clock every file here is too recent for its stamp to tell a change.
  EXPECT_EQ(refresh(), 3u);
  EXPECT_EQ(refresh(), 3u);
  expect_fresh();
}

TEST_P(FilesCacheByMode, AnUnchangedFolderIsNotListedWhileTheWatchVouchesForIt) {
  EXPECT_EQ(refresh(), 3u);
  EXPECT_TRUE(kept_.listed());
  EXPECT_EQ(refresh(), 0u);
  EXPECT_EQ(kept_.listed(), !GetParam().watch);
  // A file rewritten in place is looked at and read again without a listing; a new one lists
  // the folder.
  later([&] { put_file(folder_ / "b.md", card_text("card-b", "Brave body")); });
  EXPECT_EQ(refresh(), 1u);
  EXPECT_EQ(kept_.listed(), !GetParam().watch);
  put_file(folder_ / "d.md", card_text("card-d", "Delta"));
  EXPECT_EQ(refresh(), 1u);
  EXPECT_TRUE(kept_.listed());
  expect_fresh();
}

TEST_P(FilesCacheByMode, AFileGoneWhileTheWatchVouchesIsDroppedWithoutAListing) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> make;
    bool listed_with_watch;  // whether the refresh after the change lists the folder under a watch
  };
  const std::vector<Case> cases = {
      {"removed", [](const fs::path& folder) { fs::remove(folder / "b.md"); }, false},
      {"two removed", [](const fs::path& folder) { fs::remove(folder / "a.md"), fs::remove(folder / "c.md"); }, false},
      {"renamed", [](const fs::path& folder) { fs::rename(folder / "b.md", folder / "e.md"); }, true},
      {"replaced by a link to nothing",
       [](const fs::path& folder) {
         fs::remove(folder / "b.md");
         fs::create_symlink(folder / "missing.md", folder / "b.md");
       },
       true},
      {"replaced by a folder",
       [](const fs::path& folder) {
         fs::remove(folder / "b.md");
         fs::create_directory(folder / "b.md");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    SetUp();
    for (const char* name : {"d.md", "e.md", "missing.md"}) fs::remove_all(folder_ / name);
    kept_ = CardFilesCache(GetParam().watcher());
    EXPECT_EQ(refresh(), 3u);
    EXPECT_EQ(refresh(), 0u);
    c.make(folder_);
    refresh();
    EXPECT_EQ(kept_.listed(), !GetParam().watch || c.listed_with_watch);
    expect_fresh();
    fs::remove_all(folder_ / "b.md");
  }
}

TEST_P(FilesCacheByMode, ANameGoneFromAStemWithTwoNamesListsTheFolder) {
  // "b.MD" has the stem of "b.md": the listing keeps the later of them in byte order, whatever
  // order the folder lists them in, and when that one goes the other is what a fresh listing
  // finds.
  put_file(folder_ / "b.MD", card_text("card-x", "Other body"));
  EXPECT_EQ(refresh(), 3u);
  const std::string kept_name = kept_.by_stem().at("b").name;
  EXPECT_EQ(kept_name, "b.md");
  refresh();
  fs::remove(folder_ / kept_name);
  refresh();
  EXPECT_TRUE(kept_.listed());
  EXPECT_NE(kept_.by_stem().at("b").name, kept_name);
  expect_fresh();
}

TEST_P(FilesCacheByMode, FilesWithOtherNamesAreLookedAtEveryTime) {
  // A change made through another name of a file (a hard link elsewhere, a link's target)
  // reaches the file without the folder seeing it.
  const fs::path elsewhere = temp_.path() / "elsewhere";
  put_file(elsewhere / "hard.md", card_text("card-b", "Hard body"));
  put_file(elsewhere / "target.md", card_text("card-c", "Targ body"));
  fs::remove(folder_ / "b.md");
  fs::remove(folder_ / "c.md");
  fs::create_hard_link(elsewhere / "hard.md", folder_ / "b.md");
  fs::create_symlink(elsewhere / "target.md", folder_ / "c.md");
  EXPECT_EQ(refresh(), 3u);
  // Recent files under other names are read every time; settled ones only when they change.
  const std::size_t linked_reads = GetParam().settled ? 0u : 2u;
  EXPECT_EQ(refresh(), linked_reads);
  later([&] {
    put_file(elsewhere / "hard.md", card_text("card-b", "Hurd body"));
    put_file(elsewhere / "target.md", card_text("card-c", "Tarp body"));
  });
  EXPECT_EQ(refresh(), 2u);
  EXPECT_EQ(kept_.by_stem().at("b").content.body, "Hurd body");
  EXPECT_EQ(kept_.by_stem().at("c").content.body, "Tarp body");
  expect_fresh();
}

// A watch that reports what the test tells it to, counting the watches it sets.
class ScriptedWatcher : public platform::FolderWatcher {
 public:
  struct Script {
    std::vector<platform::FolderChanges> changes;  // handed out one by one, then no change
    int watches = 0;                                // asked for
    bool declines = false;                          // gives no watch
  };
  std::unique_ptr<platform::FolderWatch> watch(const fs::path&) const override {
    ++script_->watches;
    if (script_->declines) return nullptr;
    return std::make_unique<Watch>(script_);
  }
  std::shared_ptr<Script> script_ = std::make_shared<Script>();

 private:
  struct Watch : platform::FolderWatch {
    explicit Watch(std::shared_ptr<Script> script) : script(std::move(script)) {}
    platform::FolderChanges take_changes() override {
      if (script->changes.empty()) return {};
      platform::FolderChanges next = std::move(script->changes.front());
      script->changes.erase(script->changes.begin());
      return next;
    }
    std::shared_ptr<Script> script;
  };
};

TEST_F(KeptFiles, AWatchThatCanNoLongerTellIsGivenUpAndSetAnewBeforeTheNextListing) {
  auto watcher = std::make_shared<ScriptedWatcher>();
  kept_ = CardFilesCache(watcher);
  EXPECT_EQ(refresh(), 3u);
  EXPECT_EQ(refresh(), 0u);
  EXPECT_EQ(watcher->script_->watches, 1);
  // Lost: the files, all written moments ago, are listed and read again under a new watch.
  later([&] { put_file(folder_ / "b.md", card_text("card-b", "Brave body")); });
  watcher->script_->changes.push_back(platform::FolderChanges{true, {}, {}});
  EXPECT_EQ(refresh(), 3u);
  EXPECT_TRUE(kept_.listed());
  EXPECT_EQ(watcher->script_->watches, 2);
  expect_fresh();
  // Named entries: only that file is read again; names of files the folder does not list, or
  // not of cards, change nothing.
  watcher->script_->changes.push_back(platform::FolderChanges{false, {"c.md", ".c.md.tmp-abcdefghij", "notes.txt"}, {1, 1, 1}});
  EXPECT_EQ(refresh(), 1u);
  EXPECT_FALSE(kept_.listed());
  EXPECT_EQ(refresh(), 0u);
  EXPECT_EQ(watcher->script_->watches, 2);
}

TEST_F(KeptFiles, AFolderThatGetsNoWatchIsLookedAtFileByFileAndTheWatcherAskedOnlyNowAndThen) {
  auto watcher = std::make_shared<ScriptedWatcher>();
  watcher->script_->declines = true;
  kept_ = CardFilesCache(watcher);
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(refresh(), 3u);
    EXPECT_TRUE(kept_.listed());
  }
  later([&] { put_file(folder_ / "b.md", card_text("card-b", "Brave body")); });
  EXPECT_EQ(refresh(), 3u);
  expect_fresh();
  EXPECT_EQ(watcher->script_->watches, 1);
}

// What the refreshes tell of the folder's changes moves with each change a refresh finds and
// only then: an event naming a card file moves it though the file's stamp is the same (a watch
// has no clock tick to miss a change in); without a watch, a file read again only because it
// was written moments ago moves nothing, one with another stamp does.
TEST_F(KeptFiles, WhatIsSeenChangedMovesWithEveryChangeARefreshFindsAndOnlyThen) {
  struct Step {
    const char* what;
    std::optional<platform::FolderChanges> told;  // none: no watch
    std::function<void()> make;
    bool moves;
  };
  const auto nothing = [] {};
  const std::vector<Step> steps = {
      {"no event", platform::FolderChanges{}, nothing, false},
      {"events naming no card file", platform::FolderChanges{false, {"notes.txt", ".b.md.tmp-abcdefghij"}, {1, 1}},
       nothing, false},
      {"an event naming a card file, its stamp unchanged", platform::FolderChanges{false, {"b.md"}, {1}}, nothing, true},
      {"the watch lost", platform::FolderChanges{true, {}, {}}, nothing, true},
      {"a card file added", platform::FolderChanges{false, {"d.md"}, {1}},
       [&] { put_file(folder_ / "d.md", card_text("card-d", "Delta body")); }, true},
      {"no watch, files read again as written moments ago", std::nullopt, nothing, false},
      {"no watch, a file with another stamp", std::nullopt,
       [&] { later([&] { put_file(folder_ / "c.md", card_text("card-c", "Charlie body")); }); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    auto watcher = std::make_shared<ScriptedWatcher>();
    watcher->script_->declines = !step.told;
    kept_ = CardFilesCache(watcher);
    refresh();
    const std::uint64_t before = kept_.changes_seen();
    step.make();
    if (step.told) watcher->script_->changes.push_back(*step.told);
    refresh();
    EXPECT_EQ(kept_.changes_seen() != before, step.moves);
    expect_fresh();
  }
}

TEST_F(KeptFiles, UnreadableFilesAreReadAgainUntilTheyRead) {
  const SettledClock settled;
  put_file(folder_ / "b.md", "---\nid: [unclosed\n---\n");
  EXPECT_EQ(refresh(), 3u);
  EXPECT_FALSE(kept_.by_stem().at("b").content.readable);
  EXPECT_EQ(refresh(), 1u);
  expect_fresh();
}

TEST_F(KeptFiles, TheGreatestStemCarryingAnIdIsItsFile) {
  const SettledClock settled;
  refresh();
  later([&] { put_file(folder_ / "a copy.md", card_text("card-a", "Copied")); });
  refresh();
  EXPECT_EQ(card_file_of(kept_, "card-a"), folder_ / "a copy.md");
  EXPECT_EQ(card_file_of(kept_, "card-c"), folder_ / "c.md");
  EXPECT_EQ(card_file_of(kept_, "nobody"), std::nullopt);
  // The copy given another id in place, under the same name: each id finds its file again.
  later([&] { put_file(folder_ / "a copy.md", card_text("card-z", "Copied")); });
  refresh();
  EXPECT_EQ(card_file_of(kept_, "card-a"), folder_ / "a.md");
  EXPECT_EQ(card_file_of(kept_, "card-z"), folder_ / "a copy.md");
  // A body rewritten under the same ids keeps the table, and the file is found with its new body.
  later([&] { put_file(folder_ / "a.md", card_text("card-a", "Rewritten at length")); });
  refresh();
  const CachedCardFile* file = card_files_of(kept_, {"card-a"}).front();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->content.body, "Rewritten at length");
}

TEST_F(KeptFiles, ATableOfTheNamesIsMadeWhenSteadyOnlyForTheSecondUseOfTheSameNames) {
  const SettledClock settled;
  std::size_t made = 0;
  const std::function<StemsByKey(const CardFilesCache::ByStem&)> make = [&](const CardFilesCache::ByStem& files) {
    ++made;
    return stems_by_key(files);
  };
  refresh();
  EXPECT_EQ(kept_.derived_from_names_when_steady<StemsByKey>(make), nullptr);
  const StemsByKey* table = kept_.derived_from_names_when_steady<StemsByKey>(make);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->at("a").size(), 1u);
  // Kept while the names stand, a body rewritten in place included.
  later([&] { put_file(folder_ / "b.md", card_text("card-b", "Rewritten")); });
  refresh();
  EXPECT_NE(kept_.derived_from_names_when_steady<StemsByKey>(make), nullptr);
  EXPECT_EQ(made, 1u);
  // A new name: missing once, then made for the new names, with the new stem.
  put_file(folder_ / "A.md", card_text("card-x", "Another case"));
  refresh();
  EXPECT_EQ(kept_.derived_from_names_when_steady<StemsByKey>(make), nullptr);
  table = kept_.derived_from_names_when_steady<StemsByKey>(make);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(made, 2u);
  EXPECT_EQ(table->at("a").size(), 2u);
  // The table made outright is the same one, and a later name change needs two asks again.
  EXPECT_EQ(&kept_.derived_from_names<StemsByKey>(make), table);
  fs::remove(folder_ / "c.md");
  refresh();
  EXPECT_EQ(kept_.derived_from_names_when_steady<StemsByKey>(make), nullptr);
  EXPECT_EQ(made, 2u);
}

// What is made of the entries and brought up to date for the stems that changed is what a
// table made afresh from them is, whatever changed between two refreshes; past the first, no
// change makes it again.
TEST_P(FilesCacheByMode, ATableBroughtUpToDateIsTheTableMadeAfresh) {
  // Each stem's name and the id its file carries.
  using Names = std::map<std::string, std::pair<std::string, std::string>>;
  std::size_t made = 0;
  const std::function<Names(const CardFilesCache::ByStem&)> make = [&](const CardFilesCache::ByStem& files) {
    ++made;
    Names names;
    for (const auto& [stem, file] : files) names[stem] = {file.name, file.content.file_id.value_or("")};
    return names;
  };
  const CardFilesCache::Update<Names> update = [](Names& names, const CardFilesCache::ByStem& files,
                                                  const std::vector<std::string_view>& stems) {
    for (const std::string_view stem : stems) {
      const auto file = files.find(stem);
      if (file == files.end()) {
        names.erase(std::string(stem));
      } else {
        names[std::string(stem)] = {file->second.name, file->second.content.file_id.value_or("")};
      }
    }
    return true;
  };
  const auto fresh = [&] {
    Names names;
    for (const auto& [stem, file] : kept_.by_stem()) names[stem] = {file.name, file.content.file_id.value_or("")};
    return names;
  };
  const auto move = [&](const char* from, const char* to) { fs::rename(folder_ / from, folder_ / to); };
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a file renamed to the stem another file had",
       [&] {
         fs::remove(folder_ / "b.md");
         move("a.md", "b.md");
       }},
      {"a file removed and another made", [&] {
         fs::remove(folder_ / "c.md");
         put_file(folder_ / "d.md", card_text("card-d", "Delta body"));
       }},
      {"a file renamed twice", [&] {
         move("d.md", "e.md");
         move("e.md", "f.md");
       }},
      {"a file given another id in place", [&] { put_file(folder_ / "b.md", card_text("card-z", "Zulu")); }},
      {"a second name of a stem's key", [&] { put_file(folder_ / "F.md", card_text("card-f", "Foxtrot")); }},
      {"a body rewritten", [&] { put_file(folder_ / "f.md", card_text("card-d", "Delta again")); }},
      {"a file made and removed again", [&] {
         put_file(folder_ / "g.md", card_text("card-g", "Golf"));
         fs::remove(folder_ / "g.md");
       }},
  };
  refresh();
  EXPECT_EQ(kept_.derived<Names>(make, update), fresh());
  EXPECT_EQ(kept_stems_by_key(kept_), stems_by_key(kept_.by_stem()));
  for (const auto& [change, make_change] : changes) {
    SCOPED_TRACE(change);
    later(make_change);
    refresh();
    expect_fresh();
    EXPECT_EQ(kept_.derived<Names>(make, update), fresh());
    EXPECT_EQ(kept_stems_by_key(kept_), stems_by_key(kept_.by_stem()));
  }
  EXPECT_EQ(made, 1u);
}

// A folder that could not be listed keeps nothing: what was made of its entries before is
// made anew, not brought up to date.
TEST_F(KeptFiles, ATableIsMadeAnewAfterAFailedListing) {
  const SettledClock settled;
  std::size_t made = 0;
  const std::function<std::size_t(const CardFilesCache::ByStem&)> make = [&](const CardFilesCache::ByStem& files) {
    ++made;
    return files.size();
  };
  const CardFilesCache::Update<std::size_t> update = [](std::size_t& count, const CardFilesCache::ByStem& files,
                                                        const std::vector<std::string_view>&) {
    count = files.size() + 100;  // what no fresh table is
    return true;
  };
  refresh();
  EXPECT_EQ(kept_.derived<std::size_t>(make, update), 3u);
  // A file where the folder was cannot be listed.
  fs::rename(folder_, temp_.path() / "elsewhere");
  put_file(folder_, "not a folder");
  EXPECT_FALSE(kept_.refresh(folder_, "md", stamp_clock_now()));
  fs::remove(folder_);
  fs::rename(temp_.path() / "elsewhere", folder_);
  refresh();
  EXPECT_EQ(kept_.derived<std::size_t>(make, update), 3u);
  EXPECT_EQ(made, 2u);
}

bool same_answer(const StoreResult<CardDocument>& a, const StoreResult<CardDocument>& b) {
  if (a.ok() != b.ok()) return false;
  return a.ok() ? *a == *b : a.error() == b.error();
}

// The store's answers after outside changes, with its kept files in use.
class CachedStoreAnswers : public testing::ProjectFolderTest, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    ProjectFolderTest::SetUp();
    store_ = testing::make_test_store(trash_, {}, GetParam().watcher());
    put("cards/Harbor.md", card_text("harbor", "The harbor at dawn."));
    put("cards/Ghost.md", card_text("ghost", "The keeper saw a light."));
  }
  // The body read alone, checked against the same card read in a batch among the other cards
  // and an unknown one: every answer of the batch is the one read alone.
  std::string body_of(std::string_view id) {
    StoreResult<CardDocument> card = store_->read_card(root_, id);
    const std::vector<std::string> batch = {"harbor", std::string(id), "nobody", "ghost"};
    std::vector<StoreResult<CardDocument>> read = store_->read_cards(root_, batch);
    EXPECT_EQ(read.size(), batch.size());
    for (std::size_t at = 0; at < batch.size() && at < read.size(); ++at) {
      EXPECT_TRUE(same_answer(read[at], store_->read_card(root_, batch[at]))) << batch[at];
    }
    if (read.size() > 1) {
      EXPECT_TRUE(same_answer(read[1], card));
    }
    return card ? card->body.str() : card.message();
  }
  ModeClock clock_{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Modes, CachedStoreAnswers, ::testing::Values(kStamps, kWatch, kWatchSettled), mode_name);

TEST_P(CachedStoreAnswers, ReadCardFollowsOutsideChanges) {
  EXPECT_EQ(body_of("ghost"), "The keeper saw a light.");
  later([&] { put("cards/Ghost.md", card_text("ghost", "The keeper saw a ghost.")); });
  EXPECT_EQ(body_of("ghost"), "The keeper saw a ghost.");

  later([&] { fs::rename(at("cards/Ghost.md"), at("cards/Renamed by hand.md")); });
  EXPECT_EQ(body_of("ghost"), "The keeper saw a ghost.");

  later([&] { put("cards/Renamed by hand copy.md", card_text("ghost", "A copy.")); });
  EXPECT_EQ(body_of("ghost"), "A copy.");

  later([&] {
    fs::remove(at("cards/Renamed by hand.md"));
    fs::remove(at("cards/Renamed by hand copy.md"));
  });
  EXPECT_EQ(body_of("ghost"), "cannot access " + at("cards").string() + ": card ghost has no markdown file");
  EXPECT_EQ(body_of("harbor"), "The harbor at dawn.");
}

TEST_P(CachedStoreAnswers, ABatchFollowsOutsideChangesAndBrokenFilesAsSingleReadsDo) {
  struct Case {
    const char* change;
    std::function<void()> make;
    const char* ghost;  // the ghost card's body after the change, or the start of its error
  };
  const std::string missing = "cannot access " + at("cards").string() + ": card ghost has no markdown file";
  const std::vector<Case> cases = {
      {"rewritten in place with the same size", [&] { put("cards/Ghost.md", card_text("ghost", "The keeper saw a ghost.")); },
       "The keeper saw a ghost."},
      {"the same and the modification time set back",
       [&] {
         const std::int64_t before = file_stamp(at("cards/Ghost.md"))->modified_ns;
         put("cards/Ghost.md", card_text("ghost", "The keeper saw a night."));
         set_modified(at("cards/Ghost.md"), before);
       },
       "The keeper saw a night."},
      {"replaced by a rename",
       [&] {
         put("cards/next.tmp", card_text("ghost", "The keeper saw a storm."));
         fs::rename(at("cards/next.tmp"), at("cards/Ghost.md"));
       },
       "The keeper saw a storm."},
      {"a copy under a greater stem", [&] { put("cards/Ghost copy.md", card_text("ghost", "A copy.")); }, "A copy."},
      {"the copy given another id in place", [&] { put("cards/Ghost copy.md", card_text("ghast", "A copy.")); },
       "The keeper saw a storm."},
      {"the file made unfenced", [&] { put("cards/Ghost.md", "no fences"); }, missing.c_str()},
      {"the front matter no card record", [&] { put("cards/Ghost.md", "---\nid: ghost\ntitle: [1, 2]\n---\n\nOdd.\n"); },
       "Odd."},
      {"the file deleted", [&] { fs::remove(at("cards/Ghost.md")); }, missing.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    body_of("ghost");
    later(c.make);
    EXPECT_EQ(body_of("ghost"), c.ghost);
    EXPECT_EQ(body_of("harbor"), "The harbor at dawn.");
  }
}

TEST_P(CachedStoreAnswers, ABatchOfUnchangedFilesReadsNoneAgain) {
  // Seen through kept folders as the store keeps its own: after a first batch, a second one
  // reads only the file changed in between.
  FolderFilesCaches kept(GetParam().watcher());
  std::vector<std::string> batch = {"ghost", "harbor"};
  ASSERT_TRUE(read_cards(root_, batch, kept).front());
  std::size_t read = 99;
  const auto files_read = [&] {
    EXPECT_TRUE(with_kept_card_files(kept, at("cards"), [&](const CardFilesCache& files) -> StoreStatus {
      read = files.files_read();
      return {};
    }));
    return read;
  };
  EXPECT_EQ(files_read(), 0u);
  later([&] { put("cards/Harbor.md", card_text("harbor", "The harbor at dusk.")); });
  EXPECT_EQ(read_cards(root_, batch, kept).back()->body, "The harbor at dusk.");
  EXPECT_EQ(files_read(), 0u) << "the batch read the changed file; the next refresh reads nothing";
}

TEST_P(CachedStoreAnswers, ALoadThroughKeptFilesKeepsWhatItReadAndFollowsChanges) {
  FolderFilesCaches kept(GetParam().watcher());
  const auto files_read = [&] {
    std::size_t read = 99;
    EXPECT_TRUE(with_kept_card_files(kept, at("cards"), [&](const CardFilesCache& files) -> StoreStatus {
      read = files.files_read();
      return {};
    }));
    return read;
  };
  StoreResult<model::Project> through = load_project(root_, {}, &kept);
  ASSERT_TRUE(through) << through.message();
  EXPECT_EQ(*through, load());
  EXPECT_EQ(files_read(), 0u) << "the load read every card file once, and kept it";
  later([&] { put("cards/Harbor.md", card_text("harbor", "The harbor at dusk.")); });
  through = load_project(root_, {}, &kept);
  ASSERT_TRUE(through) << through.message();
  EXPECT_EQ(*through, load());
  EXPECT_EQ(through->card_by_id("harbor")->body, "The harbor at dusk.");
  // A file the kept files cannot read whole is read as a load without them reads it.
  later([&] { put("cards/Ghost.md", "---\nid: [unclosed\n---\nBody\n"); });
  StoreResult<model::Project> plain = load_project(root_);
  through = load_project(root_, {}, &kept);
  ASSERT_EQ(through.ok(), plain.ok());
  if (!plain) {
    EXPECT_EQ(through.error(), plain.error());
  }
}

// The card and board records a load through the kept files takes from them (as their reading
// threads converted them) serve that load only; an older folder read so is upgraded from its files.
TEST_P(CachedStoreAnswers, ALoadThroughKeptFilesTakesTheCardRecordsOnceAndUpgradesAnOlderFolderFromItsFiles) {
  {
    // A board placing both cards, with field definitions of its own (merged into the project's).
    put("boards/Plot.json",
        R"({"id": "b-plot", "name": "Plot", "columns": [{"id": "c1", "name": "One", "placements": )"
        R"([{"cardId": "harbor"}, {"cardId": "ghost"}]}], "fieldSchemas": )"
        R"([{"key": "mood", "label": "Mood", "kind": {"type": "text"}}]})");
    FolderFilesCaches kept(GetParam().watcher());
    const model::Project plain = load();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      StoreResult<model::Project> through = load_project(root_, {}, &kept);
      ASSERT_TRUE(through) << through.message();
      EXPECT_EQ(*through, plain);
    }
    ASSERT_EQ(plain.boards.size(), 1u);
    EXPECT_EQ(plain.fields.size(), 1u);
  }
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const ProjectMigration& step : migration_registry()) {
    const std::string version = "v" + std::to_string(step.from_version());
    SCOPED_TRACE(version);
    const fs::path folder = temp_.path() / ("kept-" + version);
    const fs::path copy = temp_.path() / ("plain-" + version);
    for (const fs::path& target : {folder, copy}) {
      fs::copy(fs::path(source) / "store/tests/fixtures/migrations" / version, target, fs::copy_options::recursive);
      // A card whose front matter reads as a card record of the current form already.
      put_file(target / "cards" / "Extra.md", card_text("extra", "An extra card."));
    }
    FolderFilesCaches kept(GetParam().watcher());
    StoreResult<model::Project> through = load_project(folder, {}, &kept);
    StoreResult<model::Project> plain = load_project(copy);
    ASSERT_TRUE(plain) << plain.message();
    ASSERT_TRUE(through) << through.message();
    EXPECT_EQ(through->cards, plain->cards);
    // The folder is rewritten in the current form and reads the same, through the kept files too.
    StoreResult<model::Project> again = load_project(folder);
    ASSERT_TRUE(again) << again.message();
    EXPECT_EQ(*again, *through);
    StoreResult<model::Project> kept_again = load_project(folder, {}, &kept);
    ASSERT_TRUE(kept_again) << kept_again.message();
    EXPECT_EQ(*kept_again, *through);
  }
}

// The board files a load read through the kept files: the next hydration reads none of them
// again, and a load takes a kept board only as its file still is.
TEST_P(CachedStoreAnswers, ALoadThroughKeptFilesTakesABoardOnlyAsItsFileStillIs) {
  // Each with its sections, which a board without them is given afresh on every load.
  constexpr std::string_view sections = R"("sections": {"id": "s", "name": "", "children": {"type": "columns", "columnIds": []}})";
  const auto board = [&](std::string_view name) {
    return R"({"id": "b-plot", "name": ")" + std::string(name) + R"(", "columns": [], )" + std::string(sections) + "}";
  };
  put("boards/Plot.json", board("Plot"));
  struct Case {
    const char* change;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}},
      {"a board renamed in place with the same size", [&] { put("boards/Plot.json", board("Lost")); }},
      {"the same and the modification time set back",
       [&] {
         const std::int64_t before = file_stamp(at("boards/Plot.json"))->modified_ns;
         put("boards/Plot.json", board("Hold"));
         set_modified(at("boards/Plot.json"), before);
       }},
      {"a file replaced by a rename",
       [&] {
         put("boards/next.tmp", board("Renamed"));
         fs::rename(at("boards/next.tmp"), at("boards/Plot.json"));
       }},
      {"another board added", [&] { put("boards/Acts.json", R"({"id": "b-acts", "name": "Acts", "columns": [], )" + std::string(sections) + "}"); }},
      {"a board removed", [&] { fs::remove(at("boards/Acts.json")); }},
      {"a board that is no board record", [&] { put("boards/Plot.json", "[1]"); }},
      {"the board written back", [&] { put("boards/Plot.json", board("Back")); }},
  };
  FolderFilesCaches kept(GetParam().watcher());
  const auto boards_read = [&] {
    std::size_t read = 99;
    EXPECT_TRUE(kept.with<BoardFileContent>(at("boards"), kJsonExtension, [&](const BoardFilesCache& files) -> StoreStatus {
      read = files.files_read();
      return {};
    }));
    return read;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    later(c.make);
    const StoreResult<model::Project> plain = load_project(root_);
    // Twice: the second load finds the kept document handed over and reads the file.
    for (int round = 0; round < 2; ++round) {
      const StoreResult<model::Project> through = load_project(root_, {}, &kept);
      ASSERT_EQ(through.ok(), plain.ok()) << round;
      if (plain) {
        EXPECT_EQ(*through, load()) << round;
        EXPECT_EQ(through->boards, plain->boards) << round;
        EXPECT_EQ(boards_read(), 0u) << round;
      } else {
        EXPECT_EQ(through.error(), plain.error()) << round;
      }
    }
  }
}

TEST_P(CachedStoreAnswers, AChangeMadeRightAfterTheStoreSavedACardIsSeen) {
  EXPECT_EQ(body_of("harbor"), "The harbor at dawn.");
  const model::Project before = load();
  model::Project after = before;
  after.card_by_id("harbor")->set_body("The harbor under rain.");
  after.card_by_id("harbor")->title = "Harbor";  // the file keeps its name
  ASSERT_TRUE(store_->save_changes(root_, before, after));
  EXPECT_EQ(body_of("harbor"), "The harbor under rain.");
  model::Project next = after;
  next.card_by_id("harbor")->set_body("The harbor under snow.");
  ASSERT_TRUE(store_->save_changes(root_, after, next));
  // At once, the same number of bytes written over what the store wrote.
  std::string changed = text("cards/Harbor.md");
  changed.replace(changed.find("snow"), 4, "hail");
  put("cards/Harbor.md", changed);
  EXPECT_EQ(body_of("harbor"), "The harbor under hail.");
  model::Project dropped = next;
  dropped.card_by_id("harbor")->body = {};
  ASSERT_TRUE(store_->hydrate_card_bodies(root_, dropped));
  EXPECT_EQ(dropped.card_by_id("harbor")->body, "The harbor under hail.");
}

TEST_P(CachedStoreAnswers, AChangeMadeByAnotherProcessRightAfterABatchIsSeenByTheNextOne) {
  const std::vector<std::string> batch = {"ghost", "harbor"};
  ASSERT_EQ(store_->read_cards(root_, batch).front()->body, "The keeper saw a light.");
  // A child process rewrites the file in place, with the same size.
  const std::string changed = card_text("ghost", "The keeper saw a night.");
  const std::string path = at("cards/Ghost.md").string();
  const char* argv[] = {"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", changed.c_str(), path.c_str(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(store_->read_cards(root_, batch).front()->body, "The keeper saw a night.");

  // Another store saves a change of the other card.
  std::shared_ptr<ProjectStore> other = testing::make_test_store(trash_, {}, GetParam().watcher());
  StoreResult<model::Project> before = other->load_project(root_);
  ASSERT_TRUE(before) << before.message();
  model::Project after = *before;
  after.card_by_id("harbor")->set_body("The harbor under snow.");
  ASSERT_TRUE(other->save_changes(root_, *before, after));
  std::vector<StoreResult<CardDocument>> read = store_->read_cards(root_, batch);
  EXPECT_EQ(read.front()->body, "The keeper saw a night.");
  EXPECT_EQ(read.back()->body, "The harbor under snow.");
}

// Files edited again moments after they were read, within their times' granularity.
class CachedStoreRecentEdits : public CachedStoreAnswers {};
INSTANTIATE_TEST_SUITE_P(Modes, CachedStoreRecentEdits, ::testing::Values(kStampsRecent, kWatch, kWatchSettled),
                         mode_name);

TEST_P(CachedStoreRecentEdits, AFileEditedInTheSameSecondAsItsReadIsReadAgain) {
  ASSERT_EQ(body_of("ghost"), "The keeper saw a light.");
  const std::int64_t modified = file_stamp(at("cards/Ghost.md"))->modified_ns;
  // At once, with the same size and the same modification time.
  put("cards/Ghost.md", card_text("ghost", "The keeper saw a sight."));
  set_modified(at("cards/Ghost.md"), modified);
  EXPECT_EQ(body_of("ghost"), "The keeper saw a sight.");
  put("cards/Ghost.md", card_text("ghost", "The keeper saw a fight."));
  EXPECT_EQ(body_of("ghost"), "The keeper saw a fight.");
}

TEST_P(CachedStoreRecentEdits, FilesReadWhileRecentAreReadAgainByEveryBatchUnlessWatched) {
  // Without the settled clock or a watch, a file written moments ago keeps no trust, even when
  // a later batch finds its stamp unchanged: it may have changed again within its times'
  // granularity. A watch tells such a change.
  FolderFilesCaches kept(GetParam().watcher());
  ASSERT_TRUE(read_cards(root_, {"ghost"}, kept).front());
  std::size_t read = 0;
  ASSERT_TRUE(with_kept_card_files(kept, at("cards"), [&](const CardFilesCache& files) -> StoreStatus {
    read = files.files_read();
    return {};
  }));
  EXPECT_EQ(read, GetParam().watch || GetParam().settled ? 0u : 2u);
}

// The bodies hydration gives a project whose bodies were dropped, by card id, beside those of
// a whole load of the folder now (the answer of reading afresh).
class CachedHydration : public CachedStoreAnswers {
 protected:
  void SetUp() override {
    CachedStoreAnswers::SetUp();
    project_ = load();
    for (model::Card& card : project_.cards) card.refresh_body_summary();
  }
  std::map<std::string, std::string> hydrated() {
    model::Project copy = project_;
    StoreStatus filled = store_->hydrate_card_bodies(root_, copy);
    EXPECT_TRUE(filled) << filled.message();
    std::map<std::string, std::string> bodies;
    for (const model::Card& card : copy.cards) bodies[card.id] = card.body;
    return bodies;
  }
  std::map<std::string, std::string> loaded() {
    std::map<std::string, std::string> bodies;
    for (const model::Card& card : project_.cards) bodies[card.id] = "";
    for (const model::Card& card : load().cards) {
      if (bodies.count(card.id) != 0) bodies[card.id] = card.body;
    }
    return bodies;
  }
  // The excerpt and word count of every card that hydration gives a body, beside those of the
  // same cards in a whole load.
  using Summaries = std::map<std::string, std::pair<std::string, std::int64_t>>;
  std::pair<Summaries, Summaries> summaries() {
    model::Project copy = project_;
    EXPECT_TRUE(store_->hydrate_card_bodies(root_, copy));
    Summaries hydrated_summaries;
    for (const model::Card& card : copy.cards) {
      if (!card.body.empty()) hydrated_summaries[card.id] = {card.body_excerpt, card.body_word_count};
    }
    Summaries loaded_summaries;
    for (const model::Card& card : load().cards) {
      if (hydrated_summaries.count(card.id) != 0) loaded_summaries[card.id] = {card.body_excerpt, card.body_word_count};
    }
    return {hydrated_summaries, loaded_summaries};
  }
  struct OutsideChange {
    const char* change;
    std::function<void()> make;
  };
  // Changes another program makes to the folder, one after the other.
  std::vector<OutsideChange> outside_changes() {
    return {
        {"a body rewritten in place with the same size",
         [&] { put("cards/Ghost.md", card_text("ghost", "The keeper saw a ghost.")); }},
        {"the same and the modification time set back",
         [&] {
           const std::int64_t before = file_stamp(at("cards/Ghost.md"))->modified_ns;
           put("cards/Ghost.md", card_text("ghost", "The keeper saw a night."));
           set_modified(at("cards/Ghost.md"), before);
         }},
        {"a body rewritten longer than its excerpt",
         [&] { put("cards/Harbor.md", card_text("harbor", std::string(2500, 'w') + " \u00e9" + std::string(3000, 'v'))); }},
        {"a file replaced by a rename",
         [&] {
           put("cards/next.tmp", card_text("harbor", "The harbor at dusk."));
           fs::rename(at("cards/next.tmp"), at("cards/Harbor.md"));
         }},
        {"a copy under a greater stem", [&] { put("cards/Harbor copy.md", card_text("harbor", "A copy.")); }},
        {"a file renamed", [&] { fs::rename(at("cards/Ghost.md"), at("cards/Lamp.md")); }},
        {"a card deleted", [&] { fs::remove(at("cards/Harbor.md")); }},
        {"the search index removed", [&] { fs::remove(at(".norvi/search.sqlite")); }},
        // The file that gave the harbor's body carries the ghost's id from now on, under its name.
        {"a file given another card's id in place",
         [&] { put("cards/Harbor copy.md", card_text("ghost", "The ghost again.")); }},
    };
  }
  model::Project project_;
};
INSTANTIATE_TEST_SUITE_P(Modes, CachedHydration, ::testing::Values(kStamps, kWatch, kWatchSettled), mode_name);

TEST_P(CachedHydration, FollowsOutsideChangesAsAWholeLoadDoes) {
  const std::vector<OutsideChange> cases = outside_changes();
  for (const OutsideChange& c : cases) {
    SCOPED_TRACE(c.change);
    const std::map<std::string, std::string> before = hydrated();
    EXPECT_EQ(before, loaded());
    later(c.make);
    const std::map<std::string, std::string> after = hydrated();
    EXPECT_TRUE(store_->index_ready(root_));
    EXPECT_EQ(after, loaded());
    const auto [hydrated_summaries, loaded_summaries] = summaries();
    EXPECT_EQ(hydrated_summaries, loaded_summaries);
    EXPECT_FALSE(hydrated_summaries.empty());
  }
  EXPECT_EQ(hydrated(), (std::map<std::string, std::string>{{"ghost", "The keeper saw a night."}, {"harbor", ""}}));
}

// A load leaves its cards found in the kept files for the first hydration; a folder changed
// in between is read as it is then.
TEST_P(CachedHydration, TheLoadedProjectHydratedAfterOutsideChangesHasTheFolderBodies) {
  for (const OutsideChange& c : outside_changes()) {
    SCOPED_TRACE(c.change);
    model::Project opened = load();
    for (model::Card& card : opened.cards) card.refresh_body_summary();
    later(c.make);
    StoreStatus filled = store_->hydrate_card_bodies(root_, opened);
    ASSERT_TRUE(filled) << filled.message();
    std::map<std::string, std::string> bodies;
    std::map<std::string, std::string> expected;
    for (const model::Card& card : opened.cards) {
      bodies[card.id] = card.body;
      expected[card.id] = "";
    }
    for (const model::Card& card : load().cards) {
      if (expected.count(card.id) != 0) expected[card.id] = card.body;
    }
    EXPECT_EQ(bodies, expected);
  }
}

// A hydration keeps what each place's id found for the next one of as many cards: a project
// read back another way holds the same ids as other texts, or moved, or replaced, and each of
// its cards is still given the body of its own id.
TEST_P(CachedHydration, CardsInTheLastHydrationsPlacesFindTheBodiesOfTheirOwnIds) {
  ASSERT_GE(project_.cards.size(), 2u);
  const std::map<std::string, std::string> whole = loaded();
  struct Case {
    const char* cards;
    std::function<void(std::vector<model::Card>&)> make;
  };
  const std::vector<Case> cases = {
      {"the same ids as other texts",
       [](std::vector<model::Card>& cards) {
         for (model::Card& card : cards) card.id = base::SharedText(std::string(card.id));
       }},
      {"the ids in the other order", [](std::vector<model::Card>& cards) { std::reverse(cards.begin(), cards.end()); }},
      {"a card replaced by one whose id no file carries",
       [](std::vector<model::Card>& cards) { cards.front() = model::Card::with_title("Lamp"); }},
      {"a card given another's id", [](std::vector<model::Card>& cards) { cards.front().id = cards.back().id; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    EXPECT_EQ(hydrated(), whole);
    model::Project other = project_;
    c.make(other.cards);
    StoreStatus filled = store_->hydrate_card_bodies(root_, other);
    ASSERT_TRUE(filled) << filled.message();
    for (const model::Card& card : other.cards) {
      const auto found = whole.find(std::string(card.id));
      EXPECT_EQ(std::string(card.body), found == whole.end() ? "" : found->second) << card.id.str();
    }
  }
  EXPECT_EQ(hydrated(), whole);
}

TEST_P(CachedHydration, FailsAsAWholeLoadFails) {
  struct Case {
    const char* change;
    const char* relative;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"a board file that is not JSON", "boards/Plot.json", "{"},
      {"a board that is no board record", "boards/Plot.json", "[1]"},
      {"a catalogue that is not JSON", ".norvi/fields.json", "{"},
      {"a manifest of a newer format", ".norvi/project.json", "{\"schemaVersion\": 99}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string kept = fs::exists(at(c.relative)) ? text(c.relative) : std::string();
    EXPECT_EQ(hydrated().at("ghost"), "The keeper saw a light.");
    later([&] { put(c.relative, c.text); });
    model::Project copy = project_;
    StoreStatus filled = store_->hydrate_card_bodies(root_, copy);
    ASSERT_FALSE(filled);
    EXPECT_EQ(filled.message(), load_failure());
    EXPECT_EQ(copy, project_);
    if (kept.empty()) {
      fs::remove(at(c.relative));
    } else {
      put(c.relative, kept);
    }
  }
}

// A card file that is no card, come while the project is open, keeps no body from being put back:
// it is passed over as a load while the project is open passes it over.
TEST_P(CachedHydration, PassesOverCardFilesThatAreNoCards) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a card file without fences", "no fences"},
      {"front matter that is no card record", "---\ntitle: [1, 2]\n---\n"},
  };
  for (const auto& [change, text] : cases) {
    SCOPED_TRACE(change);
    EXPECT_EQ(hydrated().at("ghost"), "The keeper saw a light.");
    const char* content = text;
    later([&] { put("cards/Broken.md", content); });
    model::Project copy = project_;
    ASSERT_TRUE(store_->hydrate_card_bodies(root_, copy));
    StoreResult<model::Project> open = store_->reload_project(root_);
    ASSERT_TRUE(open) << open.message();
    EXPECT_EQ(open->cards.size(), project_.cards.size());
    for (std::size_t place = 0; place < copy.cards.size(); ++place) {
      const model::Card* read = open->card_by_id(copy.cards[place].id);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(copy.cards[place].body, read->body);
    }
    fs::remove(at("cards/Broken.md"));
  }
}

}  // namespace
}  // namespace norvi::store
