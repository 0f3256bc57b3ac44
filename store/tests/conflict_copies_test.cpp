// Card files holding one id: which keeps it, what the other becomes, and where it is placed;
// projects merged by real git, and folders kept in step by a real sync engine.

#include "store/conflict_copies.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/text_rules.hpp"
#include "store/card_file.hpp"
#include "store/store_files.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using ::testing::HasSubstr;
using testing::file_text;
using testing::kGhostId;
using testing::put_file;
namespace fs = std::filesystem;

TEST(ConflictCopyNames, TheCommonFormsAreKnownAndPlainNamesAreNot) {
  const struct {
    std::string_view stem;
    bool copy;
  } cases[] = {
      {"One.sync-conflict-20261227-101010-ABCDEFG", true},
      {"One (laptop's conflicted copy 2026-12-27)", true},
      {"One (laptop's conflicted copy 2026-12-27 (1))", true},
      {"One (conflicted copy 2026-12-27 101010)", true},
      {"One (conflicted copy 2026-12-27)", true},
      {"One (Anna's conflicted copy)", true},
      {"One_conflict-20261227-101010", true},
      {"One", false},
      {"One-laptop", false},
      {"One (conflict copy)", false},
      {"sync-conflict-20261227-101010-ABCDEFG", false},
      {"One.sync-conflict-2026-101010-ABCDEFG", false},
      {"One (conflicted copy)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_conflict_copy_stem(c.stem), c.copy) << c.stem;
  EXPECT_FALSE(conflict_copy_forms().empty());
}

class SharedIds : public testing::ProjectFolderTest {
 protected:
  void put_card(std::string_view stem, std::string_view id, std::string_view title, std::string_view body) {
    put("cards/" + std::string(stem) + ".md",
        "---\nid: " + std::string(id) + "\ntitle: " + std::string(title) + "\n---\n\n" + std::string(body) + "\n");
  }
  model::Project load_logged() {
    log_.clear();
    return load();
  }
  std::vector<std::string> log_;
  void SetUp() override {
    ProjectFolderTest::SetUp();
    store_ = testing::make_test_store(trash_, [this](std::string_view line) { log_.emplace_back(line); });
  }
};

TEST_F(SharedIds, TheConflictCopyGetsANewIdItsTextAndAPlaceBesideTheOriginal) {
  // Which file keeps the id, by the names and titles of the files holding it.
  const struct {
    std::vector<std::string_view> stems;  // each holds kGhostId, titled "One", body its stem
    std::string_view keeper;
  } cases[] = {
      {{"One", "One.sync-conflict-20261227-101010-ABCDEFG"}, "One"},
      {{"One (laptop's conflicted copy 2026-12-27)", "One"}, "One"},
      {{"One (conflicted copy 2026-12-27 101010)", "Zed"}, "Zed"},
      {{"Alpha", "One"}, "One"},            // neither a copy: the stem that is the title
      {{"Alpha", "Beta"}, "Beta"},           // neither is the title: the greater name
      // Neither is the title (a stem the store gave an id's end, a name made by hand): the copy
      // of either form is still the copy, though its name is the greater.
      {{"One-ghost1 (conflicted copy 2026-12-30)", "One-ghost1"}, "One-ghost1"},
      {{"chapter one", "chapter one (Anna's conflicted copy)"}, "chapter one"},
      {{"One", "One_conflict-20261227-101010", "One.sync-conflict-20261227-101010-ABCDEFG"}, "One"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keeper));
    fs::remove_all(at("cards"));
    fs::remove_all(at("boards"));
    for (std::string_view stem : c.stems) put_card(stem, kGhostId, "One", "text of " + std::string(stem));
    put("cards/Other.md", "---\nid: other\ntitle: Other\n---\n\nOther text\n");
    put("boards/plot.json", std::string(R"({"id": "b1", "name": "Plot", "columns": [{"id": "c1", "name": "Draft",
        "placements": [{"cardId": ")") + kGhostId + R"("}, {"cardId": "other"}]}], "settings": {}})");

    const model::Project project = load_logged();
    ASSERT_EQ(project.cards.size(), c.stems.size() + 1);
    const model::Card* kept = project.card_by_id(kGhostId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->title, "One");
    EXPECT_EQ(store_->read_card(root_, kGhostId)->body, "text of " + std::string(c.keeper));
    std::vector<std::string> copies;
    std::set<std::string> ids;
    for (const model::Card& card : project.cards) {
      ids.insert(card.id);
      if (card.id == kGhostId || card.id == "other") continue;
      copies.push_back(card.id);
      EXPECT_EQ(card.title, "One (conflict copy)");
      EXPECT_THAT(store_->read_card(root_, card.id)->body.str(), HasSubstr("text of "));
    }
    EXPECT_EQ(ids.size(), project.cards.size());
    EXPECT_EQ(log_.size(), copies.size());
    // Beside the original, above what followed it, on the board as loaded and as stored.
    std::vector<std::string> column{kGhostId};
    column.insert(column.end(), copies.begin(), copies.end());
    column.push_back("other");
    const auto placed = [](const model::Project& p) {
      std::vector<std::string> ids;
      for (const model::Placement& placement : p.boards.at(0).columns.at(0).placements) ids.push_back(placement.card);
      return ids;
    };
    EXPECT_EQ(placed(project), column);

    // The ids are written: a second opening finds the same cards, and says nothing more.
    const model::Project again = load_logged();
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(placed(again), column);
    for (const std::string& copy : copies) {
      ASSERT_NE(again.card_by_id(copy), nullptr);
      EXPECT_EQ(again.card_by_id(copy)->title, "One (conflict copy)");
    }
  }
}

// A board or filter file copied beside its original (as a sync tool keeps both of a file changed
// on two machines) holds the original's id: each folder of such records, as the store lists them,
// gets its copy made a record of its own, and a later save of the original leaves the copy's file.
TEST_F(SharedIds, ARecordFileCopiedBesideItsOriginalBecomesOneOfItsOwn) {
  struct Sample {
    std::string original;  // the file of id "r1", named "Plot"
    std::string copy;      // the copy: the same id and name, something else changed
    // The records of the project's kind as (id, name), and a change to the one of `id`.
    std::function<std::vector<std::pair<std::string, std::string>>(const model::Project&)> records;
    std::function<void(model::Project&, std::string_view id)> rename;
  };
  const std::map<std::string_view, Sample> samples = {
      {kBoardsFolder,
       {R"j({"id": "r1", "name": "Plot", "columns": [{"id": "c1", "name": "Draft", "placements": []}], "settings": {}})j",
        R"j({"id": "r1", "name": "Plot", "columns": [{"id": "c1", "name": "Draft (laptop)", "placements": []}], "settings": {}})j",
        [](const model::Project& p) {
          std::vector<std::pair<std::string, std::string>> out;
          for (const model::Board& board : p.boards) out.emplace_back(board.id, board.name);
          return out;
        },
        [](model::Project& p, std::string_view id) { p.board_by_id(id)->name = "Plot renamed"; }}},
      {kFiltersFolder,
       {R"j({"id": "r1", "name": "Plot", "criteria": []})j",
        R"j({"id": "r1", "name": "Plot", "criteria": [{"type": "notOnAnyBoard"}]})j",
        [](const model::Project& p) {
          std::vector<std::pair<std::string, std::string>> out;
          for (const model::SavedFilter& filter : p.filters) out.emplace_back(filter.id, filter.name);
          return out;
        },
        [](model::Project& p, std::string_view id) {
          for (model::SavedFilter& filter : p.filters) {
            if (filter.id == id) filter.name = "Plot renamed";
          }
        }}},
  };
  for (const NamedRecordFolder& folder : named_record_folders()) {
    SCOPED_TRACE(std::string(folder.folder));
    const auto sample = samples.find(folder.folder);
    ASSERT_NE(sample, samples.end()) << "no sample records for the folder " << folder.folder;
    for (std::string_view each : {kBoardsFolder, kFiltersFolder}) fs::remove_all(at(each));
    const std::string original = std::string(folder.folder) + "/Plot.json";
    const std::string copy = std::string(folder.folder) + "/Plot (laptop's conflicted copy 2026-12-27).json";
    put(original, sample->second.original);
    put(copy, sample->second.copy);

    model::Project project = load_logged();
    const auto records = sample->second.records(project);
    ASSERT_EQ(records.size(), 2u);
    const auto copied = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.first != "r1"; });
    ASSERT_NE(copied, records.end());
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.first == "r1"; }), 1);
    EXPECT_EQ(copied->second, "Plot (conflict copy)");
    EXPECT_THAT(records, ::testing::Contains(std::pair<std::string, std::string>("r1", "Plot")));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_THAT(log_[0], HasSubstr(copy));
    // The original's file is as it was; the copy's holds its new id and name, and all it held else.
    EXPECT_EQ(text(original), sample->second.original);
    json::Value want = *json::parse_json_value(sample->second.copy);
    want.as_object().set("id", copied->first);
    want.as_object().set("name", "Plot (conflict copy)");
    EXPECT_EQ(*json::parse_json_value(text(copy)), want);

    // Opened again: the same records, and nothing more to say.
    const model::Project again = load_logged();
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(sample->second.records(again), records);

    // A change of the original is saved into its own file; the copy's file keeps the copy.
    model::Project renamed = again;
    sample->second.rename(renamed, "r1");
    ASSERT_TRUE(store_->save_changes(root_, again, renamed));
    const auto saved = sample->second.records(load_logged());
    EXPECT_THAT(saved, ::testing::UnorderedElementsAre(std::pair<std::string, std::string>("r1", "Plot renamed"),
                                                       *copied));
    EXPECT_EQ(*json::parse_json_value(text(copy)), want);
  }
}

// A board file whose columns repeat an id (a column copied by hand in the file): each column
// after the first of that id gets one of its own, so a change of one (its removal here) leaves the
// other and the cards placed in it.
TEST_F(SharedIds, ColumnsOfOneBoardFileThatRepeatAnIdGetIdsOfTheirOwn) {
  put_card("One", "card-one", "One", "text one");
  put_card("Two", "card-two", "Two", "text two");
  put("boards/plot.json", R"j({"id": "b1", "name": "Plot", "note": "kept", "columns": [
      {"id": "c1", "name": "Draft", "placements": [{"cardId": "card-one"}]},
      {"id": "c1", "name": "Hand-added", "placements": [{"cardId": "card-two"}]},
      {"id": "c2", "name": "Done", "placements": []}], "settings": {}})j");

  const model::Project project = load_logged();
  const auto columns = [](const model::Project& p) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const model::Column& column : p.boards.at(0).columns) out.emplace_back(column.id, column.name);
    return out;
  };
  const auto read = columns(project);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], (std::pair<std::string, std::string>("c1", "Draft")));
  EXPECT_EQ(read[1].second, "Hand-added");
  EXPECT_NE(read[1].first, "c1");
  EXPECT_EQ(read[2], (std::pair<std::string, std::string>("c2", "Done")));
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr("plot.json"));
  // The file holds the new id and all it held else.
  const json::Value file = *json::parse_json_value(text("boards/plot.json"));
  EXPECT_EQ(file.find("note")->as_string(), "kept");
  EXPECT_EQ(file.find("columns")->as_array().at(1).find("id")->as_string(), read[1].first);

  const model::Project again = load_logged();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(columns(again), read);

  model::Project without_draft = again;
  without_draft.boards.at(0).columns.erase(without_draft.boards.at(0).columns.begin());
  ASSERT_TRUE(store_->save_changes(root_, again, without_draft));
  const model::Project saved = load_logged();
  ASSERT_EQ(saved.boards.at(0).columns.size(), 2u);
  EXPECT_EQ(saved.boards.at(0).columns.at(0).name, "Hand-added");
  ASSERT_EQ(saved.boards.at(0).columns.at(0).placements.size(), 1u);
  EXPECT_EQ(saved.boards.at(0).columns.at(0).placements.at(0).card, "card-two");
}

// A shell command run in `folder`; its exit status.
int run_in(const fs::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
  return std::system(line.c_str());
}

class GitMerges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_in(temp_.path(), "git init -q --bare origin.git"), 0);
    const fs::path first = temp_.path() / "first";
    put_file(first / ".norvi" / "project.json", testing::kManifestV6);
    put_file(first / "cards" / "One.md", "---\nid: one\ntitle: One\n---\n\nOne begins.\n\nOne ends.\n");
    put_file(first / "cards" / "Two.md", "---\nid: two\ntitle: Two\n---\n\nTwo.\n");
    put_file(first / "cards" / "Three.md", "---\nid: three\ntitle: Three\n---\n\nThree.\n");
    put_file(first / "boards" / "Plot.json",
             R"({"id": "b1", "name": "Plot", "columns": [{"id": "c1", "name": "Draft", "placements": [{"cardId": "one"}, {"cardId": "two"}, {"cardId": "three"}]}], "settings": {}})"
             "\n");
    ASSERT_EQ(run_in(first, "git init -q && git config user.email a@example.org && git config user.name A && "
                            "git add -A && git commit -qm start && git push -q ../origin.git HEAD:main"),
              0);
    ASSERT_EQ(run_in(temp_.path(), "git clone -q -b main origin.git second && cd second && "
                                   "git config user.email b@example.org && git config user.name B"),
              0);
  }
  fs::path first() const { return temp_.path() / "first"; }
  fs::path second() const { return temp_.path() / "second"; }
  void commit(const fs::path& clone, std::string_view message) {
    ASSERT_EQ(run_in(clone, "git add -A && git commit -qm '" + std::string(message) + "'"), 0);
  }
  testing::TempFolder temp_;
  std::shared_ptr<ProjectStore> store_ = testing::make_test_store(nullptr);
};

TEST_F(GitMerges, EditsApartMergeAndOpenWithNothingLost) {
  // The first clone edits One's beginning and adds Four; the second edits One's end and Two, and
  // adds Five.
  put_file(first() / "cards" / "One.md", "---\nid: one\ntitle: One\n---\n\nOne begins anew.\n\nOne ends.\n");
  put_file(first() / "cards" / "Four.md", "---\nid: four\ntitle: Four\n---\n\nFour.\n");
  commit(first(), "first side");
  ASSERT_EQ(run_in(first(), "git push -q ../origin.git HEAD:main"), 0);

  put_file(second() / "cards" / "One.md", "---\nid: one\ntitle: One\n---\n\nOne begins.\n\nOne ends later.\n");
  put_file(second() / "cards" / "Two.md", "---\nid: two\ntitle: Two\n---\n\nTwo, changed.\n");
  put_file(second() / "cards" / "Five.md", "---\nid: five\ntitle: Five\n---\n\nFive.\n");
  commit(second(), "second side");
  ASSERT_EQ(run_in(second(), "git pull -q --no-rebase origin main"), 0);

  StoreResult<model::Project> merged = store_->load_project(second());
  ASSERT_TRUE(merged) << merged.message();
  const std::map<std::string, std::string> bodies = {
      {"one", "One begins anew.\n\nOne ends later."}, {"two", "Two, changed."}, {"three", "Three."},
      {"four", "Four."}, {"five", "Five."}};
  EXPECT_EQ(merged->cards.size(), bodies.size());
  for (const auto& [id, body] : bodies) {
    StoreResult<CardDocument> card = store_->read_card(second(), id);
    ASSERT_TRUE(card) << card.message();
    EXPECT_EQ(card->body, body) << id;
  }
}

TEST_F(GitMerges, ABoardWithConflictMarkersIsRefusedByNameAndOpensOnceResolved) {
  const auto board = [](std::string_view name) {
    return std::string(R"({"id": "b1", "name": ")") + std::string(name) +
           R"(", "columns": [{"id": "c1", "name": "Draft", "placements": [{"cardId": "one"}, {"cardId": "two"}, {"cardId": "three"}]}], "settings": {}})"
           "\n";
  };
  put_file(first() / "boards" / "Plot.json", board("Plot, first"));
  commit(first(), "first side");
  ASSERT_EQ(run_in(first(), "git push -q ../origin.git HEAD:main"), 0);
  put_file(second() / "boards" / "Plot.json", board("Plot, second"));
  commit(second(), "second side");
  ASSERT_NE(run_in(second(), "git pull -q --no-rebase origin main"), 0);
  ASSERT_THAT(file_text(second() / "boards" / "Plot.json"), HasSubstr("<<<<<<<"));

  StoreResult<model::Project> refused = store_->load_project(second());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.message(), HasSubstr((second() / "boards" / "Plot.json").string()));

  put_file(second() / "boards" / "Plot.json", board("Plot, both"));
  commit(second(), "resolved");
  StoreResult<model::Project> opened = store_->load_project(second());
  ASSERT_TRUE(opened) << opened.message();
  EXPECT_EQ(opened->boards.at(0).name, "Plot, both");
  EXPECT_EQ(opened->cards.size(), 3u);
}

// A shell command's standard output, and whether it exited with 0.
std::pair<std::string, bool> output_of(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {out, false};
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  return {out, ::pclose(pipe) == 0};
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Two engines sync one project between two folders; a card is changed in both while they cannot
// reach each other, and the engine keeps the loser as a conflict copy beside it.
TEST(SyncEngine, AConflictCopyMadeByTheEngineOpensAsACardOfItsOwnInBothFolders) {
  if (std::system("command -v syncthing >/dev/null 2>&1") != 0) GTEST_SKIP() << "syncthing is not installed";
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  testing::TempFolder temp;
  const fs::path a = temp.path() / "laptop";
  const fs::path b = temp.path() / "desk";
  put_file(a / ".norvi" / "project.json", testing::kManifestV6);
  put_file(a / "cards" / "One.md", "---\nid: one\ntitle: One\n---\n\nOne begins.\n");
  put_file(a / "cards" / "Two.md", "---\nid: two\ntitle: Two\n---\n\nTwo.\n");
  put_file(a / "boards" / "Plot.json",
           R"({"id": "b1", "name": "Plot", "columns": [{"id": "c1", "name": "Draft", "placements": [{"cardId": "one"}, {"cardId": "two"}]}], "settings": {}})"
           "\n");
  const std::string laptop = "---\nid: one\ntitle: One\n---\n\nWritten on the laptop.\n";
  const std::string desk = "---\nid: one\ntitle: One\n---\n\nWritten at the desk.\n";
  const auto [copy_name, synced] =
      output_of("python3 " + quoted(std::string(source) + "/store/tests/sync_engine_pair.py") + " " +
                quoted(temp.path().string()) + " " + quoted(a.string()) + " " + quoted(b.string()) +
                " cards/One.md " + quoted(laptop) + " " + quoted(desk));
  ASSERT_TRUE(synced) << copy_name;
  const std::string copy_file = std::string(model::trim_white_space(copy_name));
  ASSERT_TRUE(is_conflict_copy_stem(fs::path(copy_file).stem().string())) << copy_file;

  std::shared_ptr<ProjectStore> store = testing::make_test_store(nullptr);
  for (const fs::path& folder : {a, b}) {
    SCOPED_TRACE(folder.filename().string());
    ASSERT_TRUE(fs::exists(folder / copy_file));
    StoreResult<model::Project> opened = store->load_project(folder);
    ASSERT_TRUE(opened) << opened.message();
    ASSERT_EQ(opened->cards.size(), 3u);
    std::set<std::string> ids;
    std::set<std::string> bodies;
    std::string copy_title;
    for (const model::Card& card : opened->cards) {
      ids.insert(card.id);
      if (card.title != "Two") bodies.insert(std::string(model::trim_white_space(card.body)));
      if (card.id != "one" && card.id != "two") copy_title = card.title;
    }
    // Three ids, the original keeps its own, and both texts are there, neither merged nor lost.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids.contains("one"));
    EXPECT_EQ(copy_title, "One (conflict copy)");
    EXPECT_EQ(bodies, (std::set<std::string>{"Written on the laptop.", "Written at the desk."}));
    // The copy is placed on the board the original is on.
    std::size_t placed = 0;
    for (const model::Column& column : opened->boards.at(0).columns) placed += column.placements.size();
    EXPECT_EQ(placed, 3u);
  }
}

}  // namespace
}  // namespace norvi::store
