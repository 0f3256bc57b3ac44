/*
 * Copies the shipped tutorial into a temporary folder and reads it back through the real project
 * store, then checks its content in detail. The seed is found through environment variables: the
 * source folder given by the test runner leads to the resources folder, and that to the seed.
 * Seeding gets its loader from the store, so both tests go through project_loader. The expected
 * counts, names and orders repeat the shipped tutorial, so a change to its cards, boards or fields
 * has to be made here as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/project_store.hpp"
#include "store/tests/store_test_support.hpp"
#include "workspace/project_seed.hpp"

namespace norvi::workspace {
namespace {

namespace fs = std::filesystem;
using store::make_project_store;
using store::project_loader;
using store::ProjectStore;
using store::StoreResult;
namespace store_testing = store::testing;

TEST(TutorialSeeding, TheShippedTutorialSeedsAndLoadsWithTheRealStore) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  // The check must stop the test here, because a path cannot be built from a null pointer.
  ASSERT_NE(source, nullptr) << "run through ctest";
  ::setenv("NORVI_RESOURCES_DIR", (fs::path(source) / "resources").c_str(), 1);
  // The resource folder is asked for only after the variable above is set, so the seed comes from
  // the source tree and not from an installed copy.
  const fs::path seed = tutorial_seed_path(default_resource_dir());
  ASSERT_TRUE(has_project_manifest(seed)) << seed;

  store_testing::TempFolder parent;
  const fs::path target = parent.path() / suggest_tutorial_folder_name(parent.path());
  std::shared_ptr<ProjectStore> store = make_project_store(std::make_shared<store_testing::RecordingTrash>(parent.path() / "bin"));
  // The loader reads the new folder after it is filled, so the project checked below is what the
  // store made of the files, under the new name.
  Result<model::Project> seeded = seed_tutorial_project(seed, target, "My Tour", project_loader(store));
  ASSERT_TRUE(seeded) << seeded.message();
  EXPECT_EQ(seeded->name, "My Tour");
  EXPECT_FALSE(seeded->cards.empty());
  ASSERT_FALSE(seeded->boards.empty());

  // The boards listed below hold 37 + 2 + 1 placements, which add up to the same 40.
  EXPECT_EQ(seeded->cards.size(), 40u);
  EXPECT_EQ(seeded->line_breaks, "hard");
  EXPECT_TRUE(seeded->paragraph_indent);
  EXPECT_EQ(seeded->page_width, "wide");
  EXPECT_FALSE(seeded->screenplay_mode);
  EXPECT_TRUE(seeded->industry_screenplay_typography);

  struct ShippedBoard {
    std::string name;
    std::vector<std::string> columns;
    std::size_t cards;
  };
  const std::vector<ShippedBoard> boards{
      {"Getting Started Tutorial",
       {"Start Here", "Planning", "Drafting", "Revising", "Publishing", "Other Operations", "Optional AI"}, 37},
      {"Outline", {"Exposition", "Rising Action", "Climax", "Falling Action", "Denouement"}, 2},
      {"Characters", {"Main", "Supporting", "Minor / Mentioned"}, 1},
  };
  // The loop indexes both lists by the same number, so unequal sizes have to end the test first.
  ASSERT_EQ(seeded->boards.size(), boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const model::Board& board = seeded->boards[b];
    EXPECT_EQ(board.name, boards[b].name);
    std::vector<std::string> columns;
    std::size_t cards = 0;
    for (const model::Column& column : board.columns) {
      columns.push_back(column.name);
      cards += column.placements.size();
      for (const model::Placement& placement : column.placements) {
        // A placement holds only a card's id; one that finds no card would be an empty place on
        // the board.
        EXPECT_NE(seeded->card_by_id(placement.card), nullptr) << board.name << ": " << placement.card;
      }
    }
    EXPECT_EQ(columns, boards[b].columns) << board.name;
    EXPECT_EQ(cards, boards[b].cards) << board.name;
  }
  EXPECT_EQ(seeded->default_board_id, seeded->boards[0].id);

  std::vector<std::string> keys;
  for (const model::FieldSchema& field : seeded->fields) keys.push_back(field.key);
  // ElementsAre checks the order as well as the keys.
  EXPECT_THAT(keys, ::testing::ElementsAre("completedtutorialstep", "tutorialnotes", "role", "goal", "want", "wound",
                                           "flaw", "belief", "secret", "occupation", "arc", "aliases"));

  // The character card's image is shipped with the project.
  const model::Column& main_characters = seeded->boards[2].columns[0];
  ASSERT_EQ(main_characters.placements.size(), 1u);
  const model::Card* character = seeded->card_by_id(main_characters.placements[0].card);
  ASSERT_NE(character, nullptr);
  ASSERT_TRUE(character->card_image.has_value());
  // The image path is relative to the project, so finding the file under the target shows that
  // seeding copied it along with the cards.
  EXPECT_TRUE(fs::is_regular_file(target / character->card_image->str())) << *character->card_image;

  // A second load from disk shows that the new name was saved and not merely set on the returned
  // project.
  StoreResult<model::Project> reloaded = store->load_project(target);
  ASSERT_TRUE(reloaded) << reloaded.message();
  EXPECT_EQ(reloaded->name, "My Tour");
  EXPECT_EQ(reloaded->cards.size(), seeded->cards.size());
  EXPECT_TRUE(store->index_ready(target));
  ::unsetenv("NORVI_RESOURCES_DIR");
}

TEST(TutorialSeeding, TheLoaderReportsTheStoreErrorWithItsKind) {
  store_testing::TempFolder empty;
  std::shared_ptr<ProjectStore> store = make_project_store(std::make_shared<store_testing::RecordingTrash>(empty.path() / "bin"));
  auto loaded = project_loader(store)(empty.path());
  // The loader returns either a project or an error. The kind and the text are both checked, since
  // the kind lets a caller tell this case apart without reading the message.
  const auto* failure = std::get_if<model::ProjectOpenError>(&loaded);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(std::holds_alternative<model::open_error::NotAProject>(failure->reason));
  EXPECT_EQ(failure->text(), empty.path().string() + " is not a Norvi project (no .norvi/project.json)");
}

}  // namespace
}  // namespace norvi::workspace
