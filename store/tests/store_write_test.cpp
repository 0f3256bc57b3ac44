/*
 * Checks how the store writes whole projects and how it trashes or deletes the files of single
 * cards, boards and filters. Both fixtures build on ProjectFolderTest, whose folder starts with
 * nothing but a manifest; RemoveFiles then writes a small project into it. Results are judged by
 * what is left on disk, by the recording trash, by the search index and by exact error messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "store/card_file.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::make_board;
using testing::make_card;
using testing::names_in;
namespace fs = std::filesystem;

using Call = std::tuple<std::uint32_t, std::uint32_t, std::string>;

class WriteProject : public testing::ProjectFolderTest {
 protected:
  // Gathers the progress calls in the order they arrive. Each label is copied into a string,
  // because a string_view does not own its text. The status is checked with EXPECT, since ASSERT
  // cannot be used in a function that returns a value.
  std::vector<Call> write_with_progress(const model::Project& project) {
    std::vector<Call> calls;
    StoreStatus written = store_->write_project_with_progress(
        root_, project, [&](std::uint32_t done, std::uint32_t total, std::string_view label) {
          calls.emplace_back(done, total, std::string(label));
        });
    EXPECT_TRUE(written) << written.message();
    return calls;
  }
};

TEST_F(WriteProject, ReportsPreparationThenEachCard) {
  model::Project empty = model::Project::create("Empty");
  EXPECT_THAT(write_with_progress(empty), ElementsAre(Call{0, 0, "Preparing folders"}));

  model::Project project = model::Project::create("Three");
  project.cards = {make_card("c1", "Opening"), make_card("c2", ""), make_card("c3", "Ending")};
  // The first call has done at 0 and the card count as total, then done rises by one per card in
  // project order, so three cards give four calls. A card without a title is reported by its file
  // name.
  EXPECT_THAT(write_with_progress(project), ElementsAre(Call{0, 3, "Preparing folders"}, Call{1, 3, "Opening"},
                                                        Call{2, 3, "Untitled.md"}, Call{3, 3, "Ending"}));
  // names_in returns a sorted set, so this order differs from the order of the calls above.
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ending.md", "Opening.md", "Untitled.md"));
  EXPECT_FALSE(store_->index_ready(root_));  // no index work
}

TEST_F(WriteProject, WritesEverythingKeepsStrangersAndRebuildsTheIndex) {
  // This id belongs to no card of the project, so the write must neither replace the file nor
  // remove it.
  testing::put_file(at("cards/notes.md"), "---\nid: not-a-card-of-the-project\ntitle: Notes\n---\n");
  model::Project project = model::Project::create("Whole");
  project.boards.push_back(make_board("b1", "Plot", {"c1"}));
  project.filters.push_back({"f1", "Drafts", {}});
  project.cards.push_back(make_card("c1", "Ghost", "The keeper saw a light."));
  ASSERT_TRUE(store_->write_project(root_, project));
  EXPECT_THAT(testing::project_files(root_),
              ElementsAre(".norvi/fields.json", ".norvi/project.json", "boards/Plot.json", "cards/Ghost.md",
                          "cards/notes.md", "filters/Drafts.json"));
  // The fields file is written even when no fields are defined, and its exact layout is pinned,
  // final newline included.
  EXPECT_EQ(text(".norvi/fields.json"), "{\n  \"fields\": []\n}\n");
  // Unlike write_project_with_progress, write_project leaves the index ready, so the search below
  // can run without a load.
  EXPECT_TRUE(store_->index_ready(root_));
  StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, "keeper");
  ASSERT_TRUE(hits) << hits.message();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(hits->front().card, "c1");

  model::Project loaded = load();
  EXPECT_EQ(loaded.cards.size(), 2u);  // the stranger is read as a card of its own
}

// The two cards swap titles, so each one's new file name is the name the other holds. Both names
// exist before and after the undo, so the ids inside the files are compared: Ghost.md must hold c1
// again and Harbor.md c2. Card c3 is not in the earlier project, so writing that project leaves
// Lantern.md in place.
TEST_F(WriteProject, UndoneTitlesGoBackToTheirOldNames) {
  model::Project earlier = model::Project::create("Undo");
  earlier.cards = {make_card("c1", "Ghost", "one"), make_card("c2", "Harbor", "two")};
  ASSERT_TRUE(store_->write_project(root_, earlier));
  model::Project later = earlier;
  later.cards[0].title = "Harbor";
  later.cards[1].title = "Ghost";
  later.cards.push_back(make_card("c3", "Lantern", "three"));
  ASSERT_TRUE(store_->save_changes(root_, earlier, later));

  ASSERT_TRUE(store_->write_project(root_, earlier));  // undo
  EXPECT_EQ(read_card_file_id(at("cards/Ghost.md")), "c1");
  EXPECT_EQ(read_card_file_id(at("cards/Harbor.md")), "c2");
  EXPECT_TRUE(fs::exists(at("cards/Lantern.md")));  // removed separately by the caller
  ASSERT_TRUE(store_->delete_card_files(root_, "c3"));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md", "Harbor.md"));
}

class RemoveFiles : public testing::ProjectFolderTest {
 protected:
  // The base SetUp has to run first, because it sets root_. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    ProjectFolderTest::SetUp();
    project_ = model::Project::create("Removal");
    project_.boards.push_back(make_board("b1", "Plot"));
    project_.filters.push_back({"f1", "Drafts", {}});
    project_.cards.push_back(make_card("c1", "Ghost", "The keeper saw a light."));
    ASSERT_TRUE(store_->write_project(root_, project_));
  }
  model::Project project_;
};

TEST_F(RemoveFiles, TrashFindsTheCardByItsIdAndPurgesTheIndex) {
  // The file name no longer matches the title, so only the id inside the file can lead to it.
  fs::rename(at("cards/Ghost.md"), at("cards/renamed by hand.md"));
  ASSERT_TRUE(store_->trash_card_files(root_, "c1"));
  ASSERT_EQ(trash_->given.size(), 1u);
  EXPECT_EQ(trash_->given[0], at("cards/renamed by hand.md"));
  EXPECT_TRUE(trash_->given[0].is_absolute());
  EXPECT_THAT(names_in(at("cards")), IsEmpty());
  StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, "keeper");
  ASSERT_TRUE(hits);
  EXPECT_THAT(*hits, IsEmpty());

  // With the file gone, trashing and deleting must both fail with the same message, which names
  // the cards folder and the id.
  EXPECT_EQ(store_->trash_card_files(root_, "c1").message(),
            "cannot access " + at("cards").string() + ": card c1 has no markdown file");
  EXPECT_EQ(store_->delete_card_files(root_, "c1").message(),
            "cannot access " + at("cards").string() + ": card c1 has no markdown file");
}

TEST_F(RemoveFiles, BoardsAndFiltersByTheirKindWord) {
  struct Case {
    // A pointer to a const member function lets one loop drive both calls. It is called through
    // (*store_).* because shared_ptr has no ->* operator.
    StoreStatus (ProjectStore::*remove)(const fs::path&, std::string_view) const;
    const char* id;
    const char* folder;
    const char* message;
    bool trashed;
  };
  const Case cases[] = {
      {&ProjectStore::trash_board_file, "b1", "boards", "board b1 has no file", true},
      {&ProjectStore::delete_filter_file, "f1", "filters", "filter f1 has no file", false},
  };
  for (const Case& c : cases) {
    // The trash is shared by both cases, so each compares with its own starting count: trashing
    // the board goes from 0 to 1, and deleting the filter stays at 1.
    const std::size_t trashed_before = trash_->given.size();
    ASSERT_TRUE(((*store_).*c.remove)(root_, c.id));
    EXPECT_THAT(names_in(at(c.folder)), IsEmpty());
    EXPECT_EQ(trash_->given.size(), trashed_before + (c.trashed ? 1 : 0));
    EXPECT_EQ(((*store_).*c.remove)(root_, c.id).message(),
              "cannot access " + at(c.folder).string() + ": " + c.message);
  }
  // The first case already trashed b1, so deleting it must report the same missing file.
  EXPECT_EQ(store_->delete_board_file(root_, "b1").message(),
            "cannot access " + at("boards").string() + ": board b1 has no file");
  EXPECT_TRUE(fs::exists(at("cards/Ghost.md")));
}

// The desktop's own recycle bin is tested with the Qt services (platform/qt/tests).
TEST_F(RemoveFiles, TheTrashReceivesTheWholeCardFile) {
  auto trash = std::make_shared<platform::testing::FolderTrash>(temp_.path() / "desktop-bin");
  // This store did not write the project, so it has to find c1 from what the fixture's store left
  // under root_.
  std::shared_ptr<ProjectStore> store = testing::make_test_store(trash);

  ASSERT_TRUE(store->trash_card_files(root_, "c1"));
  EXPECT_FALSE(fs::exists(at("cards/Ghost.md")));
  EXPECT_THAT(testing::file_text(trash->folder() / "Ghost.md"), HasSubstr("The keeper saw a light."));
}

}  // namespace
}  // namespace norvi::store
