// The search-index status, the rebuild (also while a save lands), the index queries and card
// bodies.

#include <future>
#include <thread>

#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Turns a failed lookup into its message, so a mismatch prints the reason instead of reading a
// status that is not there. Any value other than Ready reads as "building".
std::string status_text(const WorkspaceResult<SearchIndexStatus>& status) {
  if (!status) return status.message();
  return *status == SearchIndexStatus::Ready ? "ready" : "building";
}

TEST_F(WorkspaceTest, TheIndexStatusGoesFromBuildingToReady) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Lighthouse", "A keeper climbs the stairs.")), "ok");
  // Opens the folder of "main" under a second session id. The checks below use both ids to show
  // that the status belongs to the folder: set by path, or rebuilt through one session, it is seen
  // through the other.
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");
  // A project opened with a complete index is ready at once.
  EXPECT_EQ(status_text(search_index_status(*workspace_, "project-bbbbbbbbbb")), "ready");

  // As after an import: the index is marked as being built.
  workspace_->index_states().set_status(root, SearchIndexStatus::Building);
  EXPECT_EQ(status_text(search_index_status(*workspace_, "main")), "building");
  EXPECT_EQ(status_text(search_index_status(*workspace_, "project-bbbbbbbbbb")), "building");
  const std::string card = project_of("main").cards.front().id;
  // All three index queries must refuse while the index is being built, rather than answer from
  // incomplete rows.
  EXPECT_EQ(outcome(workspace::search_cards(*workspace_, "main", "keeper")), "INDEX_NOT_READY");
  EXPECT_EQ(outcome(workspace::mentions_for_source(*workspace_, "main", card)), "INDEX_NOT_READY");
  EXPECT_EQ(outcome(workspace::appears_in(*workspace_, "main", card)), "INDEX_NOT_READY");
  // Reading bodies needs no index.
  EXPECT_EQ(outcome(workspace::load_card_body(*workspace_, "main", card)), "ok");

  // A failed rebuild leaves the status building.
  store_->fail_rebuilds = true;
  EXPECT_EQ(outcome(rebuild_search_index(*workspace_, "main")),
            "cannot access " + (root / ".norvi/search.sqlite").string() + ": database is locked");
  store_->fail_rebuilds = false;
  EXPECT_EQ(status_text(search_index_status(*workspace_, "main")), "building");

  ASSERT_EQ(outcome(rebuild_search_index(*workspace_, "main")), "ok");
  // The rebuild went through "main", yet the other session on the same folder reports ready too.
  EXPECT_EQ(status_text(search_index_status(*workspace_, "project-bbbbbbbbbb")), "ready");
  WorkspaceResult<std::vector<CardSearchHit>> hits = workspace::search_cards(*workspace_, "main", "keeper");
  ASSERT_EQ(outcome(hits), "ok");
  // This has to be an assertion that stops the test, because front() on an empty list is
  // undefined.
  ASSERT_THAT(*hits, SizeIs(1));
  EXPECT_EQ(hits->front().card, card);
  EXPECT_EQ(outcome(workspace::mentions_for_source(*workspace_, "main", card)), "ok");
}

// The worker rebuilds from a copy taken before a change was saved; the change's rows survive.
TEST_F(WorkspaceTest, ARebuildRacingASaveKeepsTheNewerRows) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Original", "Ancient words about a castle.")), "ok");

  // Two promises fix the order of the race: "started" tells the test that the worker is inside its
  // first rebuild, and "resume" holds it there until the change is saved.
  std::promise<void> started;
  std::promise<void> resume;
  std::shared_future<void> resumed = resume.get_future().share();
  std::atomic<int> rebuilds{0};
  store_->before_rebuild = [&] {
    // Only the first rebuild waits. The repeated one must pass straight through, since setting the
    // same promise twice throws.
    if (rebuilds++ == 0) {
      started.set_value();
      resumed.wait();
    }
  };
  std::thread worker([&] { EXPECT_EQ(outcome(rebuild_search_index(*workspace_, "main")), "ok"); });
  // Without this wait the change could be saved before the worker took its copy, and there would
  // be no race to test.
  started.get_future().wait();
  // Replaces title and body while the rebuild is held, so the worker's copy still says "Original"
  // and "castle" while the project says "Zeppelin" and "airship".
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
                                             project.cards.front().title = "Zeppelin";
                                             project.cards.front().set_body("An airship over the harbour.");
                                             return {};
                                           }, ChangeOptions::recorded("Edit card \u00b7 Zeppelin"))),
            "ok");
  resume.set_value();
  // The hook refers to locals of this test and runs on the worker, so the thread must end before
  // the hook is cleared and the counts are read.
  worker.join();
  store_->before_rebuild = nullptr;

  // The first pass worked from the outdated copy, so exactly one more is expected.
  EXPECT_EQ(rebuilds.load(), 2);
  EXPECT_EQ(status_text(search_index_status(*workspace_, "main")), "ready");
  EXPECT_THAT(*workspace::search_cards(*workspace_, "main", "airship"), SizeIs(1));
  EXPECT_THAT(*workspace::search_cards(*workspace_, "main", "Zeppelin"), SizeIs(1));
  // "castle" occurs only in the replaced body, so a hit would mean that the old rows had
  // overwritten the newer ones.
  EXPECT_THAT(*workspace::search_cards(*workspace_, "main", "castle"), IsEmpty());
}

// The counterpart to the race above: with no save in between, a second pass would be wasted work.
TEST_F(WorkspaceTest, ARebuildWithoutARaceRunsOnce) {
  create("Novel");
  std::atomic<int> rebuilds{0};
  store_->before_rebuild = [&] { ++rebuilds; };
  ASSERT_EQ(outcome(rebuild_search_index(*workspace_, "main")), "ok");
  store_->before_rebuild = nullptr;
  EXPECT_EQ(rebuilds.load(), 1);
}

TEST_F(WorkspaceTest, CardBodiesComeFromMemoryOrFromTheirFiles) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "First", "The first body.")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Second", "The second body.")), "ok");
  const model::Project project = project_of("main");
  const std::string first = project.cards[0].id;
  const std::string second = project.cards[1].id;

  // The ids are out of project order and one is repeated. The answer must have one entry per
  // requested id, in request order, so the second card appears twice.
  WorkspaceResult<std::vector<CardBodyEntry>> bodies =
      workspace::load_card_bodies(*workspace_, "main", {second, first, second});
  ASSERT_EQ(outcome(bodies), "ok");
  EXPECT_THAT(*bodies, ElementsAre(CardBodyEntry{second, "The second body."}, CardBodyEntry{first, "The first body."},
                                   CardBodyEntry{second, "The second body."}));
  // One unknown id fails the whole request, even with known ids on either side; no partial list
  // comes back.
  EXPECT_EQ(outcome(workspace::load_card_bodies(*workspace_, "main", {first, "missing", second})), "card not found");
  // An empty request is valid and gives an empty list, not an error.
  EXPECT_THAT(*workspace::load_card_bodies(*workspace_, "main", {}), IsEmpty());
  EXPECT_EQ(outcome(workspace::load_card_body(*workspace_, "main", "missing")), "card not found");
}

// The window's card places are kept from one read to the next: reads after the project changed
// (a card removed, one put in front of the rest) answer the cards the project holds now.
TEST_F(WorkspaceTest, CardBodiesFollowTheProjectBetweenReads) {
  create("Novel");
  for (const char* title : {"First", "Second", "Third"}) ASSERT_EQ(outcome(add_card("main", title, std::string(title) + " body.")), "ok");
  const model::Project project = project_of("main");
  const std::string first = project.cards[0].id;
  const std::string second = project.cards[1].id;
  const std::string third = project.cards[2].id;
  // This first read matters only for its side effect: it lets places be remembered, with First at
  // 0 and Third at 2, before the project changes.
  ASSERT_EQ(outcome(workspace::load_card_bodies(*workspace_, "main", {third, first})), "ok");

  model::Card front = model::Card::with_title("Front");
  front.set_body("Front body.");
  const std::string added = front.id;
  // The cards go from First, Second, Third to Front, Second, Third. The length stays at three and
  // place 0 now holds another card, so neither the count nor a range check reveals the change.
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& changed) -> WorkspaceStatus {
    changed.remove_cards_everywhere({first});
    model::Board& board = changed.boards.front();
    board.append_card_to_column(front.id, board.columns.front().id);
    changed.cards.insert(changed.cards.begin(), front);
    return {};
  }, ChangeOptions::recorded("Change cards"))), "ok");

  WorkspaceResult<std::vector<CardBodyEntry>> bodies = workspace::load_card_bodies(*workspace_, "main", {third, added, second});
  ASSERT_EQ(outcome(bodies), "ok");
  EXPECT_THAT(*bodies, ElementsAre(CardBodyEntry{third, "Third body."}, CardBodyEntry{added, "Front body."},
                                   CardBodyEntry{second, "Second body."}));
  // Place 0 used to be First and is now Front. Trusting the remembered place without comparing ids
  // would return Front's body instead of this error.
  EXPECT_EQ(outcome(workspace::load_card_bodies(*workspace_, "main", {first})), "card not found");
  EXPECT_EQ(outcome(workspace::load_card_body(*workspace_, "main", third)), "ok");
}

}  // namespace
}  // namespace norvi::workspace
