#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/base/dispose_later.hpp"
#include "platform/testing/fakes.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using testing::make_board;
using testing::kGhostId;
using testing::kHarborId;
using testing::make_card;

// Two projects read through one store whose folder watches are counted: what the store keeps
// of a folder holds its watch, so a watch still held is a folder still kept.
class ForgetProject : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path& root : {first_, second_}) {
      model::Project project = model::Project::create("Harbor Lights");
      project.boards.push_back(make_board("board-plot", "Plot", {kGhostId, kHarborId}));
      project.cards.push_back(make_card(kGhostId, "Ghost", "The keeper saw a light."));
      project.cards.push_back(make_card(kHarborId, "Harbor", "Boats came in."));
      ASSERT_TRUE(store_->write_project(root, project));
      testing::age_files(root);
      use(root);
    }
  }

  // Reads, puts bodies back and saves a change, as an open window does.
  void use(const fs::path& root) {
    for (const auto& read : store_->read_cards(root, {kGhostId, kHarborId})) ASSERT_TRUE(read) << read.message();
    StoreResult<model::Project> loaded = store_->load_project(root);
    ASSERT_TRUE(loaded) << loaded.message();
    model::Project after = *loaded;
    after.card_by_id(kGhostId)->set_body("The keeper saw two lights.");
    ASSERT_TRUE(store_->save_changes(root, *loaded, after));
    model::Project bare = after;
    for (model::Card& card : bare.cards) card.body = {};
    ASSERT_TRUE(store_->hydrate_card_bodies(root, bare));
  }

  testing::TempFolder temp_;
  fs::path first_ = temp_.path() / "first";
  fs::path second_ = temp_.path() / "second";
  std::shared_ptr<platform::testing::CountingFolderWatcher> watcher_ =
      std::make_shared<platform::testing::CountingFolderWatcher>();
  std::shared_ptr<ProjectStore> store_ =
      testing::make_test_store(std::make_shared<testing::RecordingTrash>(temp_.path() / "bin"), {}, watcher_);
};

// The root as the caller names it: as written, or through a link to the folder.
struct Spelling {
  const char* name;
  bool through_link;
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.name; }

class ForgetProjectSpelled : public ForgetProject, public ::testing::WithParamInterface<Spelling> {};

TEST_P(ForgetProjectSpelled, LeavesNothingOfTheProjectKeptAndTheOtherProjectAsItWas) {
  const bool caching = testing::test_caching() == StoreCaching::on;
  const int second_held = watcher_->held_within(second_);
  if (caching && watcher_->held_within(first_) == 0) GTEST_SKIP() << "the system sets no folder watches here";
  fs::path named = first_;
  if (GetParam().through_link) {
    named = temp_.path() / "link";
    fs::create_directory_symlink(first_, named);
  }

  store_->forget_project(named);
  // What the store kept of the folder, its watch with it, goes on the disposing thread.
  base::wait_for_disposals();
  EXPECT_EQ(watcher_->held_within(first_), 0);
  EXPECT_EQ(watcher_->held_within(second_), second_held);

  // Used again, the project reads as before and is kept again.
  StoreResult<CardDocument> ghost = store_->read_card(first_, kGhostId);
  ASSERT_TRUE(ghost) << ghost.message();
  EXPECT_EQ(std::string(ghost->body), "The keeper saw two lights.");
  EXPECT_EQ(watcher_->held_within(first_) > 0, caching);
}

INSTANTIATE_TEST_SUITE_P(Roots, ForgetProjectSpelled,
                         ::testing::Values(Spelling{"AsWritten", false}, Spelling{"ThroughALink", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvi::store
