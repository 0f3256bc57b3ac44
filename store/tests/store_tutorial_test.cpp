/*
 * Seeds the shipped tutorial into a temporary folder with a real project store, loads it again,
 * and checks the error given for a folder that is no project. Both tests go through
 * project_loader, which wraps the store as the callable the model's seeding code takes. The
 * seeding test needs NORVI_SOURCE_DIR in the environment and points NORVI_RESOURCES_DIR at that
 * tree's resources before it looks for the seed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/model/project_folder.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;

TEST(TutorialSeeding, TheShippedTutorialSeedsAndLoadsWithTheRealStore) {
  // getenv gives null for an unset variable, and a path must not be built from null, so the test
  // stops first.
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  ::setenv("NORVI_RESOURCES_DIR", (fs::path(source) / "resources").c_str(), 1);
  const fs::path seed = model::tutorial_seed_path(model::default_resource_dir());
  ASSERT_TRUE(model::has_project_manifest(seed)) << seed;

  testing::TempFolder parent;
  const fs::path target = parent.path() / model::suggest_tutorial_folder_name(parent.path());
  std::shared_ptr<ProjectStore> store = make_project_store(std::make_shared<testing::RecordingTrash>(parent.path() / "bin"));
  Result<model::Project> seeded = model::seed_tutorial_project(seed, target, "My Tour", project_loader(store));
  ASSERT_TRUE(seeded) << seeded.message();
  EXPECT_EQ(seeded->name, "My Tour");
  EXPECT_FALSE(seeded->cards.empty());
  ASSERT_FALSE(seeded->boards.empty());
  // A placement holds just a card id, so a card missing from the seed shows here as a null lookup.
  for (const model::Placement& placement : seeded->boards[0].columns[0].placements) {
    EXPECT_NE(seeded->card_by_id(placement.card), nullptr) << placement.card;
  }

  StoreResult<model::Project> reloaded = store->load_project(target);
  ASSERT_TRUE(reloaded) << reloaded.message();
  EXPECT_EQ(reloaded->name, "My Tour");
  EXPECT_EQ(reloaded->cards.size(), seeded->cards.size());
  EXPECT_TRUE(store->index_ready(target));
  ::unsetenv("NORVI_RESOURCES_DIR");
}

TEST(TutorialSeeding, TheLoaderReportsTheStoreErrorWithItsKind) {
  testing::TempFolder empty;
  std::shared_ptr<ProjectStore> store = make_project_store(std::make_shared<testing::RecordingTrash>(empty.path() / "bin"));
  auto loaded = project_loader(store)(empty.path());
  // get_if gives null if a project was loaded, so this must be checked before failure is
  // dereferenced.
  const auto* failure = std::get_if<model::ProjectOpenError>(&loaded);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(std::holds_alternative<model::open_error::NotAProject>(failure->reason));
  EXPECT_EQ(failure->text(), empty.path().string() + " is not a Norvi project (no .norvi/project.json)");
}

}  // namespace
}  // namespace norvi::store
