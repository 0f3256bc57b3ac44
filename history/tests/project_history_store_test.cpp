#include "history/recorder/project_history_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>

#include <map>
#include <memory>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "core/model/tests/support.hpp"
#include "core/records/history_shell_project.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "history/blobs/blob_archive.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "history/tests/history_test_support.hpp"
#include "history/tests/project_test_support.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::history {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct TwoSteps;

class ProjectHistoryStoreTest : public testing::HistoryFolderTest {
 protected:
  // Records the two steps of TwoSteps in the project's history and answers its states.
  TwoSteps record_two_steps();

  void SetUp() override {
    HistoryFolderTest::SetUp();
    scoped_clock_.emplace(clock_);
  }
  void TearDown() override {
    scoped_clock_.reset();
    HistoryFolderTest::TearDown();
  }

  void ensure(const model::Project& project) { ASSERT_EQ(outcome_text(store_.ensure_history(root(), project)), "ok"); }

  void record(std::string_view label, const model::Project& before, const model::Project& after) {
    auto flags = store_.record_change(root(), label, before, after);
    ASSERT_EQ(outcome_text(flags), "ok");
    EXPECT_EQ(*flags, (HistoryAvailability{true, false}));
  }

  HistoryAvailability status() {
    auto flags = store_.history_status(root());
    EXPECT_EQ(outcome_text(flags), "ok");
    return flags.ok() ? *flags : HistoryAvailability{};
  }

  HistoryCursor cursor() {
    auto current = read_current_cursor(kOrigin, root());
    EXPECT_EQ(outcome_text(current), "ok");
    return current.ok() ? *current : HistoryCursor{};
  }

  HistoryOperation operation(std::string_view id) {
    auto read = read_operation(root(), id);
    EXPECT_EQ(outcome_text(read), "ok");
    return read.ok() ? *read : HistoryOperation{};
  }

  // The operation the cursor stands on.
  HistoryOperation current_operation() { return operation(cursor().operation_id.value_or("none")); }

  std::size_t operation_count() { return list_dir_entries(history_operations_dir(root()))->size(); }

  std::vector<json::Value> checkpoints() {
    std::vector<json::Value> out;
    for (const auto& path : *list_dir_entries(history_checkpoints_dir(root()))) out.push_back(*load_history_json(path));
    return out;
  }

  // The checkpoints' operation ids (empty for null), in creation order.
  std::vector<std::string> checkpoint_operations() {
    auto all = checkpoints();
    std::stable_sort(all.begin(), all.end(), [](const json::Value& a, const json::Value& b) {
      return a.find("createdAt")->as_string() < b.find("createdAt")->as_string();
    });
    std::vector<std::string> ids;
    for (const auto& checkpoint : all) {
      const json::Value* id = checkpoint.find("operationId");
      ids.push_back(id->is_string() ? id->as_string() : "");
    }
    return ids;
  }

  model::Project project_at(const std::string& blob) {
    auto snapshot = materialize_snapshot(root(), blob);
    EXPECT_EQ(outcome_text(snapshot), "ok");
    return snapshot.ok() ? snapshot->project : model::Project{};
  }

  // A sample project, the same with one card's body edited, and that with the board's first two
  // cards swapped.
  static std::array<model::Project, 3> edit_then_move_states() {
    const model::Project p0 = sample_project();
    const model::Project p1 = with_body(p0, "card-a", "Edited once.\n");
    model::Project p2 = p1;
    std::swap(p2.boards[0].columns[0].placements[0], p2.boards[0].columns[0].placements[1]);
    return {p0, p1, p2};
  }

  std::optional<model::Project> undo(const model::Project& current) {
    auto restored = store_.undo(root(), current);
    EXPECT_EQ(outcome_text(restored), "ok");
    return restored.ok() ? *restored : std::nullopt;
  }

  std::optional<model::Project> redo(const model::Project& current) {
    auto restored = store_.redo(root(), current);
    EXPECT_EQ(outcome_text(restored), "ok");
    return restored.ok() ? *restored : std::nullopt;
  }

  std::size_t chain_length(std::string id) {
    for (std::size_t length = 1;; ++length) {
      auto manifest = read_snapshot_manifest(root(), id);
      if (!manifest.ok() || !manifest->base) return length;
      id = *manifest->base;
    }
  }

  // The blob a full snapshot of the project with the side files now on disk is stored as.
  std::string full_blob(const model::Project& project) {
    auto snapshot = store_.snapshot_project(root(), project);
    auto blob = write_snapshot(root(), *snapshot, std::nullopt);
    EXPECT_EQ(outcome_text(blob), "ok");
    return blob.ok() ? *blob : std::string();
  }

  // Stores an operation of another installation between two blobs and answers its id.
  std::string plant_operation(const std::string& id, const std::string& before, const std::string& after) {
    HistoryOperation planted{id, kOther, std::nullopt, "Move card", before, after, "1"};
    EXPECT_TRUE(store_history_operation(*operation_file_path(root(), kOther, id), planted).ok());
    return id;
  }

  FixedClock clock_{kStart};
  // The index connections the store keeps, as the project store's caches hold them for it.
  std::shared_ptr<sqlite::ConnectionCache> index_connections_ = std::make_shared<sqlite::ConnectionCache>();
  ProjectHistoryStore store_{kOrigin, HistoryCaching::on, index_connections_};

 private:
  std::optional<ScopedHistoryClock> scoped_clock_;
};

TEST_F(ProjectHistoryStoreTest, FirstEnsureLaysOutTheFolder) {
  EXPECT_EQ(status(), (HistoryAvailability{false, false}));
  EXPECT_FALSE(fs::exists(history_dir(root())));

  const model::Project project = sample_project();
  ensure(project);
  EXPECT_THAT(names_in(history_dir(root())), ElementsAre("blobs", "checkpoints", "cursors", "format-v3.json",
                                                         "operations"));
  EXPECT_EQ(get(history_dir(root()) / "format-v3.json"), "{\n  \"version\": 3\n}");
  EXPECT_THAT(names_in(history_cursors_dir(root())), IsEmpty());
  ASSERT_THAT(checkpoints(), SizeIs(1));
  const json::Value first = checkpoints()[0];
  EXPECT_TRUE(first.find("operationId")->is_null());
  EXPECT_EQ(first.find("originId")->as_string(), kOrigin);
  EXPECT_EQ(project_at(first.find("projectBlob")->as_string()), project);
  EXPECT_TRUE(fs::exists(history_index_path(root())));
  EXPECT_EQ(status(), (HistoryAvailability{false, false}));

  // Once more: no second checkpoint.
  ensure(project);
  EXPECT_THAT(checkpoints(), SizeIs(1));
}

TEST_F(ProjectHistoryStoreTest, EnsureKeepsAHistoryItCannotRead) {
  struct Case {
    std::string marker;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"{\"version\": 1}", "project history is malformed: unsupported history format version 1"},
      {"{\"vers", "project history is malformed: "},
  };
  for (const auto& c : cases) {
    put(history_dir(root()) / "format-v3.json", c.marker);
    put(history_operations_dir(root()) / "kept.json", "{}");
    put(history_blobs_dir(root()) / "kept.zip", "zip");
    const auto ensured = store_.ensure_history(root(), sample_project());
    EXPECT_THAT(outcome_text(ensured), StartsWith(c.outcome)) << c.marker;
    EXPECT_EQ(get(history_dir(root()) / "format-v3.json"), c.marker);
    EXPECT_TRUE(fs::exists(history_operations_dir(root()) / "kept.json"));
    EXPECT_TRUE(fs::exists(history_blobs_dir(root()) / "kept.zip"));
    // Recording stops with the same error and writes nothing.
    EXPECT_FALSE(store_.record_change(root(), "Move card", sample_project(), sample_project()).ok());
    EXPECT_THAT(names_in(history_cursors_dir(root())), IsEmpty());
  }
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    auto bytes = norvi::platform::testing::read_file(entry.path());
    files[fs::relative(entry.path(), folder).string()] = bytes.ok() ? *bytes : "(unreadable)";
  }
  return files;
}

// A history that a newer version wrote, whichever way it marks its format, is left exactly as it
// is by every call: those that record do nothing and succeed, a tag asked for fails; its status
// names the format.
TEST_F(ProjectHistoryStoreTest, AHistoryOfANewerFormatIsLeftAsItIs) {
  struct Layout {
    const char* what;
    std::map<std::string, std::string> markers;
    std::uint32_t version;
  } layouts[] = {
      {"format-v3.json holding 4", {{"format-v3.json", "{\"version\": 4}"}}, 4},
      {"only format-v4.json", {{"format-v4.json", "{\"version\": 4}"}}, 4},
      {"format-v4.json beside the format-v3.json it kept", {{"format-v3.json", "{\"version\": 3}"}, {"format-v4.json", "{}"}}, 4},
      {"a marker of version 12", {{"format-v2.json", "{\"version\": 2}"}, {"format-v12.json", "{\"version\": 12}"}}, 12},
  };
  const model::Project project = sample_project();
  const auto text = [](const auto& outcome) { return outcome_text(outcome); };
  const std::pair<const char*, std::function<std::string(const fs::path&)>> calls[] = {
      {"ensure_history", [&](const fs::path& at) { return text(store_.ensure_history(at, project)); }},
      {"ensure_loaded_history", [&](const fs::path& at) { return text(store_.ensure_loaded_history(at, project, {})); }},
      {"record_external_changes", [&](const fs::path& at) { return text(store_.record_external_changes(at, project)); }},
      {"record_change", [&](const fs::path& at) { return text(store_.record_change(at, "Move card", project, project)); }},
      {"undo", [&](const fs::path& at) {
         auto undone = store_.undo(at, project);
         return undone.ok() && *undone ? std::string("stepped") : text(undone);
       }},
      {"redo", [&](const fs::path& at) {
         auto redone = store_.redo(at, project);
         return redone.ok() && *redone ? std::string("stepped") : text(redone);
       }},
      {"write_checkpoint", [&](const fs::path& at) { return text(store_.write_checkpoint(at, project)); }},
      {"align_cursor", [&](const fs::path& at) { return text(store_.align_cursor(at, project)); }},
      {"create_snapshot_tag", [&](const fs::path& at) { return text(store_.create_snapshot_tag(at, "Draft", project)); }},
  };
  int n = 0;
  for (const Layout& layout : layouts) {
    const fs::path at = base() / ("newer-" + std::to_string(++n));
    for (const auto& [name, bytes] : layout.markers) put(history_dir(at) / name, bytes);
    put(history_operations_dir(at) / "theirs.json", "{\"newer\": true}");
    put(history_dir(at) / "operations-v4-extra.json", "{}");
    const auto before = files_below(at);
    EXPECT_EQ(newer_history_format(at), layout.version) << layout.what;
    const std::string refused =
        fmt::format("project history is malformed: unsupported history format version {}", layout.version);
    for (const auto& [call, run] : calls) {
      EXPECT_EQ(run(at), std::string_view(call) == "create_snapshot_tag" ? refused : "ok") << layout.what << ": " << call;
      EXPECT_EQ(files_below(at), before) << layout.what << ": " << call;
    }
    const HistoryAvailability newer{false, false, layout.version};
    EXPECT_EQ(*store_.record_change(at, "Move card", project, project), newer) << layout.what;
    EXPECT_EQ(*store_.history_status(at), newer) << layout.what;
    EXPECT_EQ(outcome_text(check_history_format(at)), refused) << layout.what;
  }
  // Version 3 and the format-v2.json it keeps are this version's own.
  put(history_dir(root()) / "format-v2.json", "{\"version\": 2}");
  ensure(project);
  EXPECT_EQ(newer_history_format(root()), std::nullopt);
  EXPECT_EQ(status(), (HistoryAvailability{false, false}));
}

TEST_F(ProjectHistoryStoreTest, EnsureUpgradesFormatTwoAndAdoptsAFolderWithoutMarker) {
  put(history_dir(root()) / "format-v2.json", "{\"version\":2}");
  ensure(sample_project());
  EXPECT_EQ(get(history_dir(root()) / "format-v3.json"), "{\n  \"version\": 3\n}");
  EXPECT_EQ(get(history_dir(root()) / "format-v2.json"), "{\"version\":2}");

  // A folder left without its marker (a first run cut short) keeps its files and gets one.
  const fs::path other = base() / "other";
  put(history_operations_dir(other) / "left.json", "{}");
  fs::create_directories(other);  // a project folder is there before its history
  ASSERT_EQ(outcome_text(store_.ensure_history(other, sample_project())), "ok");
  EXPECT_TRUE(fs::exists(history_dir(other) / "format-v3.json"));
  EXPECT_TRUE(fs::exists(history_operations_dir(other) / "left.json"));
}

// The operations index's connection is kept in the connections the store is given, from one
// step to the next; a store given none keeps it nowhere and answers the same.
TEST_F(ProjectHistoryStoreTest, TheIndexConnectionIsKeptWhereTheStoreIsTold) {
  const auto [p0, p1, p2] = edit_then_move_states();
  ensure(p0);
  record("Edit card · First", p0, p1);
  EXPECT_EQ(index_connections_->kept_count(), 1u);

  ProjectHistoryStore keeping_none(kOrigin);
  ASSERT_EQ(outcome_text(keeping_none.record_change(root(), "Move card", p1, p2)), "ok");
  auto back = keeping_none.undo(root(), p2);
  ASSERT_EQ(outcome_text(back), "ok");
  EXPECT_EQ(*back, p1);
  EXPECT_EQ(undo(p1), p0);
  EXPECT_EQ(redo(p0), p1);
  EXPECT_EQ(index_connections_->kept_count(), 1u);
}

TEST_F(ProjectHistoryStoreTest, UndoAndRedoSurviveARestart) {
  const auto [p0, p1, p2] = edit_then_move_states();
  ensure(p0);
  record("Edit card · First", p0, p1);
  EXPECT_FALSE(current_operation().parent_id);
  EXPECT_EQ(cursor().sequence, 1u);
  const std::string first_id = *cursor().operation_id;
  record("Move card", p1, p2);
  EXPECT_EQ(current_operation().parent_id, first_id);

  EXPECT_EQ(undo(p2), p1);
  EXPECT_EQ(status(), (HistoryAvailability{true, true}));
  const std::uint64_t after_undo = cursor().sequence;
  EXPECT_EQ(redo(p1), p2);
  EXPECT_EQ(status(), (HistoryAvailability{true, false}));
  EXPECT_EQ(cursor().sequence, after_undo + 1);
  EXPECT_EQ(undo(p2), p1);

  // Another store object of the same installation continues where this one stopped.
  ProjectHistoryStore restarted(kOrigin);
  EXPECT_EQ(*restarted.history_status(root()), (HistoryAvailability{true, true}));
  auto back = restarted.undo(root(), p1);
  ASSERT_EQ(outcome_text(back), "ok");
  EXPECT_EQ(*back, p0);
  EXPECT_EQ(*restarted.history_status(root()), (HistoryAvailability{false, true}));
  EXPECT_EQ(cursor().redo_operation_ids.size(), 2u);

  // Nothing to undo at the root: none, and no cursor is written.
  const std::vector<std::string> cursor_files = names_in(history_cursors_dir(root()));
  auto nothing = restarted.undo(root(), p0);
  ASSERT_EQ(outcome_text(nothing), "ok");
  EXPECT_FALSE(*nothing);
  EXPECT_EQ(names_in(history_cursors_dir(root())), cursor_files);

  // Another installation has a cursor of its own, at the root.
  ProjectHistoryStore other(kOther);
  EXPECT_EQ(*other.history_status(root()), (HistoryAvailability{false, false}));

  // A new step drops the redo list; redo then has nothing to do.
  EXPECT_EQ(*restarted.redo(root(), p0), p1);
  const model::Project p3 = with_body(p1, "card-b", "A new branch.\n");
  ASSERT_EQ(outcome_text(restarted.record_change(root(), "Edit card · Second", p1, p3)), "ok");
  EXPECT_EQ(*restarted.history_status(root()), (HistoryAvailability{true, false}));
  auto no_redo = restarted.redo(root(), p3);
  ASSERT_EQ(outcome_text(no_redo), "ok");
  EXPECT_FALSE(*no_redo);
}

// A board that a restored state names by the blob it was last written as comes back as the
// board written, its card ids shared with the project's; a board read back from an older blob
// holds what that state held.
TEST_F(ProjectHistoryStoreTest, UndoAndRedoTakeTheBoardWrittenForItsBlob) {
  const auto [p0, p1, p2] = edit_then_move_states();
  ensure(p0);
  record("Edit card · First", p0, p1);
  record("Move card", p1, p2);
  const auto first_card = [](const model::Project& project) -> const base::SharedText& {
    return project.boards.at(0).columns.at(0).placements.at(0).card;
  };

  // Back across the move: the board p1 held, read from its blob (p2's was written last).
  const std::optional<model::Project> back = undo(p2);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p1);
  // Forward again: p2's board as it was written.
  const std::optional<model::Project> forward = redo(*back);
  ASSERT_TRUE(forward);
  EXPECT_EQ(*forward, p2);
  EXPECT_TRUE(first_card(*forward).shares_with(first_card(p2)));

  // A restarted store has written nothing: every board is read back, and still holds the same.
  ProjectHistoryStore restarted(kOrigin);
  auto again = restarted.undo(root(), p2);
  ASSERT_EQ(outcome_text(again), "ok");
  ASSERT_TRUE(*again);
  EXPECT_EQ(**again, p1);
}

// Undo and redo through the cache across steps that keep the card order (a shell of the same
// blob) and steps that change it answer every state in its own order, as a store reading
// afresh does: the places the cache keeps are taken without comparing ids only for a shell of
// the blob they were made for.
TEST_F(ProjectHistoryStoreTest, UndoAndRedoAnswerEachStateInItsOwnCardOrder) {
  model::Project p0 = sample_project();
  model::Card third = model::Card::create("Third");
  third.id = "card-c";
  third.set_body("The third card.\n");
  p0.push_card(std::move(third));
  model::Project reversed = with_body(p0, "card-a", "Moved.\n");
  std::reverse(reversed.cards.begin(), reversed.cards.end());
  const model::Project edited = with_body(reversed, "card-b", "Edited in the reversed order.\n");
  model::Project restored_order = with_body(edited, "card-c", "Back in the first order.\n");
  std::reverse(restored_order.cards.begin(), restored_order.cards.end());
  const std::vector<model::Project> states = {p0, reversed, edited, restored_order};
  ensure(states.front());
  for (std::size_t i = 1; i < states.size(); ++i) record("Move card", states[i - 1], states[i]);

  const auto ids_of = [](const model::Project& project) {
    std::vector<std::string> ids;
    for (const model::Card& card : project.cards) ids.push_back(card.id);
    return ids;
  };
  model::Project current = states.back();
  const auto step_to = [&](std::size_t i, bool forward) {
    SCOPED_TRACE(std::string(forward ? "redo" : "undo") + " to state " + std::to_string(i));
    const std::optional<model::Project> moved = forward ? redo(current) : undo(current);
    ASSERT_TRUE(moved);
    EXPECT_EQ(ids_of(*moved), ids_of(states[i]));
    EXPECT_EQ(*moved, states[i]);
    current = *moved;
  };
  for (std::size_t i = states.size() - 1; i-- > 0;) step_to(i, /*forward=*/false);
  for (std::size_t i = 1; i < states.size(); ++i) step_to(i, /*forward=*/true);
}

TEST_F(ProjectHistoryStoreTest, StepsMergeWithinTheTimeWindow) {
  struct Case {
    std::string first;
    std::string second;
    UnixMillis gap;
    bool merged;
  };
  const std::vector<Case> cases = {
      {"Edit card · First", "Edit card · First", 600'000, true},
      {"Edit card · First", "Edit card · First", 600'001, false},
      {"Create card", "Edit card · First", 1'000, true},
      {"New card", "Edit card field", 1'000, true},
      {"Edit card · First", "Edit card · Second", 1'000, false},
      {"Split card", "Split card", 1'000, true},
      {"Move card", "Move card", 1'000, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string what = c.first + " then " + c.second + " after " + unix_millis_text(c.gap);
    const fs::path folder = base() / ("merge-" + std::to_string(n++));
    const model::Project p0 = sample_project();
    const model::Project p1 = with_body(p0, "card-a", "One.\n");
    const model::Project p2 = with_body(p1, "card-a", "Two.\n");
    clock_.set(kStart);
    fs::create_directories(folder);  // a project folder is there before its history
    ASSERT_TRUE(store_.ensure_history(folder, p0).ok());
    ASSERT_TRUE(store_.record_change(folder, c.first, p0, p1).ok());
    const HistoryOperation first = *read_operation(folder, *read_current_cursor(kOrigin, folder)->operation_id);
    clock_.set(kStart + c.gap);
    ASSERT_TRUE(store_.record_change(folder, c.second, p1, p2).ok());
    const HistoryOperation second = *read_operation(folder, *read_current_cursor(kOrigin, folder)->operation_id);

    EXPECT_EQ(second.label, c.second) << what;
    EXPECT_EQ(list_dir_entries(history_operations_dir(folder))->size(), 2u) << what;
    if (c.merged) {
      EXPECT_EQ(second.before_blob, first.before_blob) << what;
      EXPECT_EQ(second.parent_id, first.parent_id) << what;
      EXPECT_EQ(*store_.undo(folder, p2), p0) << what;
    } else {
      EXPECT_EQ(second.parent_id, first.id) << what;
      EXPECT_EQ(*store_.undo(folder, p2), p1) << what;
    }
    // Only the time gap writes a checkpoint here, of the state before the second step.
    const auto written = list_dir_entries(history_checkpoints_dir(folder))->size();
    EXPECT_EQ(written, c.gap > 600'000 ? 2u : 1u) << what;
  }
}

TEST_F(ProjectHistoryStoreTest, ATimeThatIsNotANumberOpensNoGap) {
  const model::Project p0 = sample_project();
  ensure(p0);
  const std::string state = full_blob(p0);
  HistoryOperation dated{"dated", kOrigin, std::nullopt, "Edit card · First", state, state, "2023-11-14T22:13:20Z"};
  ASSERT_TRUE(store_history_operation(*operation_file_path(root(), kOrigin, "dated"), dated).ok());
  ASSERT_TRUE(write_cursor(kOrigin, root(), 0, std::string("dated"), {}, std::nullopt).ok());
  clock_.set(kStart + 3'600'000);
  record("Edit card · First", p0, with_body(p0, "card-a", "Later.\n"));
  EXPECT_EQ(current_operation().before_blob, state);  // merged
  EXPECT_THAT(checkpoints(), SizeIs(1));
}

TEST_F(ProjectHistoryStoreTest, ASizeJumpWritesACheckpointOfTheStateBefore) {
  const model::Project p = sample_project();
  ensure(p);
  for (const std::size_t grown : {std::size_t{1'000'000}, std::size_t{1'000'001}}) {
    const std::string standing_on = cursor().operation_id.value_or("");
    const ProjectSnapshot before{p, {}};
    const ProjectSnapshot after{p, {{"attachments/big.bin", std::string(grown, 'x')}}};
    ASSERT_EQ(outcome_text(store_.record_operation(root(), "Attach file", before, after)), "ok");
    if (grown == 1'000'000) {
      EXPECT_THAT(checkpoints(), SizeIs(1));
    } else {
      // The checkpoint names the operation the cursor stood on while it was written.
      EXPECT_THAT(checkpoint_operations(), ElementsAre("", standing_on));
    }
    clock_.set(clock_.now_millis() + 1);
  }
}

TEST_F(ProjectHistoryStoreTest, EveryHundredthOperationFileWritesACheckpoint) {
  const model::Project p0 = sample_project();
  ensure(p0);
  const std::string state = full_blob(p0);
  for (int i = 0; i < 98; ++i) plant_operation("planted" + std::to_string(i), state, state);
  const model::Project p1 = with_body(p0, "card-a", "Ninety-nine.\n");
  record("Move card", p0, p1);
  EXPECT_THAT(checkpoints(), SizeIs(1));
  clock_.set(kStart + 1);
  const model::Project p2 = with_body(p1, "card-a", "One hundred.\n");
  record("Move card", p1, p2);
  EXPECT_EQ(operation_count(), 100u);
  const std::string hundredth = *cursor().operation_id;
  EXPECT_THAT(checkpoint_operations(), ElementsAre("", hundredth));
  for (const auto& checkpoint : checkpoints()) {
    if (checkpoint.find("operationId")->is_string()) {
      EXPECT_EQ(project_at(checkpoint.find("projectBlob")->as_string()), p2);
    }
  }
}

TEST_F(ProjectHistoryStoreTest, MergedEditsKeepManifestChainsWithinThirtyTwo) {
  const model::Project p0 = sample_project();
  ensure(p0);
  model::Project previous = p0;
  std::vector<std::size_t> lengths;
  for (int i = 1; i <= 40; ++i) {
    const model::Project next = with_body(previous, "card-a", "Revision " + std::to_string(i) + ".\n");
    record("Edit card · First", previous, next);
    lengths.push_back(chain_length(current_operation().after_blob));
    previous = next;
  }
  std::vector<std::size_t> expected;
  for (std::size_t l = 2; l <= 32; ++l) expected.push_back(l);
  for (std::size_t l = 1; l <= 9; ++l) expected.push_back(l);
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(project_at(current_operation().after_blob), previous);
  EXPECT_EQ(undo(previous), p0);
}

// Steps of alternating cards, none merged, each standing on the state the step before left.
TEST_F(ProjectHistoryStoreTest, AStepNamesItsStateBeforeByTheStepBeforeIt) {
  for (const HistoryCaching caching : {HistoryCaching::on, HistoryCaching::none}) {
    SCOPED_TRACE(caching == HistoryCaching::on ? "cache" : "none");
    fs::remove_all(root() / ".norvi");
    ProjectHistoryStore store(kOrigin, caching);
    std::vector<model::Project> states{sample_project()};
    ASSERT_EQ(outcome_text(store.ensure_history(root(), states[0])), "ok");
    const std::vector<std::string> blobs_before = names_in(history_blobs_dir(root()));
    std::vector<std::size_t> lengths;
    std::optional<HistoryOperation> previous;
    for (int i = 1; i <= 40; ++i) {
      const bool first = i % 2 == 1;
      states.push_back(with_body(states.back(), first ? "card-a" : "card-b", "Revision " + std::to_string(i) + ".\n"));
      ASSERT_EQ(outcome_text(store.record_change(root(), first ? "Edit card · First" : "Edit card · Second",
                                                 states[states.size() - 2], states.back())),
                "ok");
      const HistoryOperation step = current_operation();
      if (previous) {
        EXPECT_EQ(step.before_blob, previous->after_blob) << i;
        EXPECT_EQ(step.parent_id, previous->id) << i;
      }
      lengths.push_back(chain_length(step.after_blob));
      previous = step;
    }
    std::vector<std::size_t> expected;
    for (std::size_t l = 2; l <= 32; ++l) expected.push_back(l);
    for (std::size_t l = 1; l <= 9; ++l) expected.push_back(l);
    EXPECT_EQ(lengths, expected);
    // Of the manifests the steps wrote, one is full: where the chain rule starts anew.
    std::size_t full = 0;
    for (const std::string& name : names_in(history_blobs_dir(root()))) {
      if (std::find(blobs_before.begin(), blobs_before.end(), name) != blobs_before.end()) continue;
      const std::string id = fs::path(name).stem().string();
      auto manifest = read_snapshot_manifest(root(), id);
      if (manifest.ok() && !manifest->base) ++full;
    }
    EXPECT_EQ(full, 1u);
    // Undo walks every state back, and redo forward again, in a store that starts afresh.
    ProjectHistoryStore restarted(kOrigin, caching);
    for (std::size_t at = states.size() - 1; at > 0; --at) {
      auto back = restarted.undo(root(), states[at]);
      ASSERT_EQ(outcome_text(back), "ok");
      ASSERT_TRUE(*back);
      EXPECT_EQ(**back, states[at - 1]) << at;
    }
    for (std::size_t at = 1; at < states.size(); ++at) {
      auto forward = restarted.redo(root(), states[at - 1]);
      ASSERT_EQ(outcome_text(forward), "ok");
      ASSERT_TRUE(*forward);
      EXPECT_EQ(**forward, states[at]) << at;
    }
  }
}

// A history laid down as earlier versions of the recorder wrote it: every step's state before
// stored in full, its state after as a delta against it.
TEST_F(ProjectHistoryStoreTest, AHistoryWithEveryStateBeforeInFullStillReadsAndGoesOn) {
  std::vector<model::Project> states{sample_project()};
  ensure(states[0]);
  std::optional<std::string> parent;
  std::uint64_t sequence = 0;
  for (int i = 1; i <= 3; ++i) {
    states.push_back(with_body(states.back(), "card-a", "Old revision " + std::to_string(i) + ".\n"));
    auto before = write_snapshot(root(), *store_.snapshot_project(root(), states[states.size() - 2]), std::nullopt);
    ASSERT_EQ(outcome_text(before), "ok");
    auto after = write_snapshot(root(), *store_.snapshot_project(root(), states.back()), *before);
    ASSERT_EQ(outcome_text(after), "ok");
    const std::string id = "old-step-" + std::to_string(i) + "-AAAAAAAAAA";
    HistoryOperation old{id, kOrigin, parent, "Move card", *before, *after, unix_millis_text(kStart + i)};
    ASSERT_TRUE(store_history_operation(*operation_file_path(root(), kOrigin, id), old).ok());
    auto moved = write_cursor(kOrigin, root(), sequence, id, {}, std::nullopt);
    ASSERT_EQ(outcome_text(moved), "ok");
    sequence = moved->sequence;
    parent = id;
  }
  ProjectHistoryStore reopened(kOrigin);
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), states.back())), "ok");
  states.push_back(with_body(states.back(), "card-b", "A new step.\n"));
  ASSERT_EQ(outcome_text(reopened.record_change(root(), "Edit card · Second", states[states.size() - 2],
                                                states.back())),
            "ok");
  EXPECT_EQ(current_operation().before_blob, operation(*parent).after_blob);
  EXPECT_EQ(current_operation().parent_id, parent);
  for (std::size_t at = states.size() - 1; at > 0; --at) {
    auto back = reopened.undo(root(), states[at]);
    ASSERT_EQ(outcome_text(back), "ok");
    ASSERT_TRUE(*back);
    EXPECT_EQ(**back, states[at - 1]) << at;
  }
  auto forward = reopened.redo(root(), states[0]);
  ASSERT_EQ(outcome_text(forward), "ok");
  EXPECT_EQ(*forward, states[1]);
}

TEST_F(ProjectHistoryStoreTest, AnOutsideEditIsRecordedOnOpen) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "Saved by the program.\n");
  ensure(p0);
  record("Edit card · First", p0, p1);
  const std::string recorded_id = *cursor().operation_id;

  // Reopened unchanged: the after-state is a delta, so the cursor learns the full blob of it.
  ProjectHistoryStore reopened(kOrigin);
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), p1)), "ok");
  ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), p1)), "ok");
  EXPECT_EQ(operation_count(), 1u);
  EXPECT_EQ(cursor().operation_id, recorded_id);
  EXPECT_EQ(cursor().aligned_blob, full_blob(p1));
  const std::uint64_t aligned_at = cursor().sequence;
  ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), p1)), "ok");
  EXPECT_EQ(cursor().sequence, aligned_at);

  // Edited by another program: one step from the cursor's state to the disk state.
  const model::Project outside = with_body(p1, "card-b", "Typed in another editor.\n");
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), outside)), "ok");
  ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), outside)), "ok");
  EXPECT_EQ(operation_count(), 2u);
  const HistoryOperation external = current_operation();
  EXPECT_EQ(external.label, "External project changes");
  EXPECT_EQ(external.parent_id, recorded_id);
  EXPECT_EQ(project_at(external.before_blob), p1);
  EXPECT_EQ(project_at(external.after_blob), outside);
  EXPECT_EQ(status(), (HistoryAvailability{true, false}));
  EXPECT_EQ(undo(outside), p1);
}

// The history of another project copied into this folder, found by this installation (its
// cursor there) or by another: no step is recorded from the other project's state, nothing is
// offered to undo, and this project's first step undoes to the folder as it was found.
TEST_F(ProjectHistoryStoreTest, TheHistoryOfAnotherProjectLeadsToNoStepOfThisOne) {
  for (const std::string_view origin : {std::string_view(kOrigin), std::string_view("origin_TTTTTTTTTTTTTT")}) {
    SCOPED_TRACE(std::string(origin));
    fs::remove_all(root() / ".norvi");
    const model::Project other = sample_project();
    ensure(other);
    record("Edit card · First", other, with_body(other, "card-a", "The other project's text.\n"));
    const std::size_t steps = operation_count();

    model::Project mine = with_body(sample_project(), "card-b", "This project's own text.\n");
    mine.id = "this-project-id-aaaaa";
    ASSERT_NE(mine.id, other.id);
    ProjectHistoryStore opened{std::string(origin)};
    ASSERT_EQ(outcome_text(opened.ensure_history(root(), mine)), "ok");
    ASSERT_EQ(outcome_text(opened.record_external_changes(root(), mine)), "ok");
    EXPECT_EQ(operation_count(), steps);
    EXPECT_EQ(outcome_text(opened.undo(root(), mine)), "ok");
    EXPECT_FALSE(*opened.undo(root(), mine));
    EXPECT_EQ(read_current_cursor(std::string(origin), root())->operation_id, std::nullopt);

    const model::Project edited = with_body(mine, "card-a", "Edited here.\n");
    ASSERT_EQ(outcome_text(opened.record_change(root(), "Edit card · First", mine, edited)), "ok");
    auto back = opened.undo(root(), edited);
    ASSERT_EQ(outcome_text(back), "ok");
    ASSERT_TRUE(*back);
    EXPECT_EQ(**back, mine);
    // Opened again as it is now: nothing more to record.
    ASSERT_EQ(outcome_text(opened.record_external_changes(root(), mine)), "ok");
    EXPECT_EQ(operation_count(), steps + 1);
  }
}

// The project with no cards, as before its first step.
model::Project without_cards(model::Project project) {
  project.cards.clear();
  project.boards[0].columns[0].placements.clear();
  return project;
}

// The three states of a history that starts at an empty project: the cards came with the
// first step, an edit with the second.
struct TwoSteps {
  model::Project empty, p1, p2;
};

TwoSteps ProjectHistoryStoreTest::record_two_steps() {
  TwoSteps states{without_cards(sample_project()), sample_project(), {}};
  states.p2 = with_body(states.p1, "card-a", "Edited.\n");
  ensure(states.empty);
  record("Add cards", states.empty, states.p1);
  record("Edit card · First", states.p1, states.p2);
  return states;
}

TEST_F(ProjectHistoryStoreTest, AnInstallationWithoutACursorHereContinuesFromTheNewestStep) {
  const auto [empty, p1, p2] = record_two_steps();
  const std::string newest = *cursor().operation_id;

  // Found unchanged: the cursor stands on the newest step and nothing is recorded.
  ProjectHistoryStore other(kOther);
  ASSERT_EQ(outcome_text(other.ensure_history(root(), p2)), "ok");
  ASSERT_EQ(outcome_text(other.record_external_changes(root(), p2)), "ok");
  EXPECT_EQ(operation_count(), 2u);
  EXPECT_EQ(read_current_cursor(kOther, root())->operation_id, newest);
  EXPECT_EQ(other.undo(root(), p2)->value_or(model::Project{}), p1);

  // Changed outside and found by a third installation: one step after the newest.
  const std::string third_origin = "origin_TTTTTTTTTTTTTT";
  const model::Project outside = with_body(p2, "card-b", "Elsewhere.\n");
  ProjectHistoryStore third(third_origin);
  ASSERT_EQ(outcome_text(third.ensure_history(root(), outside)), "ok");
  ASSERT_EQ(outcome_text(third.record_external_changes(root(), outside)), "ok");
  EXPECT_EQ(operation_count(), 3u);
  const HistoryOperation external = operation(*read_current_cursor(third_origin, root())->operation_id);
  EXPECT_EQ(external.label, "External project changes");
  EXPECT_EQ(external.parent_id, newest);
  EXPECT_EQ(project_at(external.before_blob), p2);
  EXPECT_EQ(third.undo(root(), outside)->value_or(model::Project{}), p2);
  EXPECT_EQ(third.undo(root(), p2)->value_or(model::Project{}), p1);
}

TEST_F(ProjectHistoryStoreTest, AProjectUndoneToItsStartReopensThereWhicheverCheckpointTheFolderListsFirst) {
  // Checkpoints of every state the project was closed in, most of them after a step: the folder
  // lists them in its own order (a copy or a synced folder in yet another).
  const auto [empty, p1, p2] = record_two_steps();
  for (int reopening = 0; reopening < 6; ++reopening) {
    ProjectHistoryStore reopened(kOrigin);
    ASSERT_EQ(outcome_text(reopened.write_checkpoint(root(), p2)), "ok");
  }
  EXPECT_EQ(undo(p2), p1);
  for (int reopening = 0; reopening < 6; ++reopening) {
    ProjectHistoryStore reopened(kOrigin);
    ASSERT_EQ(outcome_text(reopened.write_checkpoint(root(), p1)), "ok");
  }
  EXPECT_EQ(undo(p1), empty);
  ASSERT_EQ(outcome_text(ProjectHistoryStore(kOrigin).write_checkpoint(root(), empty)), "ok");

  // Opened as it was left: nothing happened outside, so nothing is recorded and both steps can
  // be taken again.
  ProjectHistoryStore reopened(kOrigin);
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), empty)), "ok");
  ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), empty)), "ok");
  EXPECT_EQ(operation_count(), 2u);
  EXPECT_EQ(cursor().operation_id, std::nullopt);
  EXPECT_EQ(cursor().redo_operation_ids.size(), 2u);
  EXPECT_EQ(reopened.redo(root(), empty)->value_or(model::Project{}), p1);
  EXPECT_EQ(reopened.redo(root(), p1)->value_or(model::Project{}), p2);
}

TEST_F(ProjectHistoryStoreTest, WithoutAReadableStepTheFolderAsFoundIsTheFirstState) {
  const model::Project empty = without_cards(sample_project());
  const model::Project p1 = sample_project();
  ensure(empty);
  record("Add cards", empty, p1);
  const fs::path step = (*list_dir_entries(history_operations_dir(root())))[0];
  put(step, "{\"id\": ");

  ProjectHistoryStore other(kOther);
  ASSERT_EQ(outcome_text(other.ensure_history(root(), p1)), "ok");
  ASSERT_EQ(outcome_text(other.record_external_changes(root(), p1)), "ok");
  EXPECT_EQ(operation_count(), 1u);
  const HistoryCursor found = *read_current_cursor(kOther, root());
  EXPECT_FALSE(found.operation_id);
  EXPECT_EQ(found.aligned_blob, full_blob(p1));
  EXPECT_EQ(other.undo(root(), p1)->has_value(), false);

  // A later outside change is recorded from the state found.
  const model::Project outside = with_body(p1, "card-b", "Elsewhere.\n");
  ASSERT_EQ(outcome_text(other.record_external_changes(root(), outside)), "ok");
  const HistoryOperation external = operation(*read_current_cursor(kOther, root())->operation_id);
  EXPECT_EQ(project_at(external.before_blob), p1);
}

TEST_F(ProjectHistoryStoreTest, OpeningOnAKnownStateMovesTheCursorThere) {
  const model::Project p0 = sample_project();
  const model::Project known = with_body(p0, "card-a", "Known.\n");
  ensure(p0);
  plant_operation("known", full_blob(p0), full_blob(known));
  ASSERT_EQ(outcome_text(store_.record_external_changes(root(), known)), "ok");
  EXPECT_EQ(operation_count(), 1u);
  EXPECT_EQ(cursor().operation_id, "known");
  EXPECT_THAT(cursor().redo_operation_ids, IsEmpty());
  EXPECT_FALSE(cursor().aligned_blob);

  // At the root, a settings-only difference from the first checkpoint aligns the cursor.
  const fs::path fresh = base() / "fresh";
  fs::create_directories(fresh);  // a project folder is there before its history
  ASSERT_TRUE(store_.ensure_history(fresh, p0).ok());
  model::Project themed = p0;
  themed.color_theme_id = "dusk";
  ASSERT_EQ(outcome_text(store_.record_external_changes(fresh, themed)), "ok");
  const HistoryCursor at_root = *read_current_cursor(kOrigin, fresh);
  EXPECT_FALSE(at_root.operation_id);
  EXPECT_TRUE(at_root.aligned_blob);
  EXPECT_THAT(*list_dir_entries(history_operations_dir(fresh)), IsEmpty());
}

TEST_F(ProjectHistoryStoreTest, SettingsChangesAlignTheCursorAndSurviveUndo) {
  const model::Project p0 = sample_project();
  model::Project p1 = p0;
  p1.boards[0].name = "Plot, renamed";
  ensure(p0);

  // At the root nothing is aligned.
  model::Project themed = p0;
  themed.color_theme_id = "dusk";
  ASSERT_EQ(outcome_text(store_.align_cursor(root(), themed)), "ok");
  EXPECT_THAT(names_in(history_cursors_dir(root())), IsEmpty());

  record("Rename board", p0, p1);
  model::Project current = p1;
  current.color_theme_id = "dusk";
  current.boards[0].settings.card_face_fields = {"mood"};
  ASSERT_EQ(outcome_text(store_.align_cursor(root(), current)), "ok");
  EXPECT_EQ(cursor().aligned_blob, full_blob(current));
  const std::uint64_t aligned_at = cursor().sequence;
  ASSERT_EQ(outcome_text(store_.align_cursor(root(), current)), "ok");
  EXPECT_EQ(cursor().sequence, aligned_at);

  // A change beyond settings is left for the check on opening.
  const model::Project edited = with_body(current, "card-a", "Not a setting.\n");
  ASSERT_EQ(outcome_text(store_.align_cursor(root(), edited)), "ok");
  EXPECT_EQ(cursor().sequence, aligned_at);

  const auto restored = undo(current);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->boards[0].name, "Plot");
  EXPECT_EQ(restored->color_theme_id, "dusk");
  EXPECT_EQ(restored->boards[0].settings.card_face_fields, std::vector<std::string>{"mood"});
  EXPECT_FALSE(cursor().aligned_blob);
}

TEST_F(ProjectHistoryStoreTest, UndoRestoresSideFilesAndLeavesHandAddedOnes) {
  const model::Project p0 = sample_project();
  put(root() / ".norvi" / "comments" / "card-a.json", "[\"before\"]");
  ensure(p0);
  auto before = store_.snapshot_project(root(), p0);
  ASSERT_TRUE(before.ok());
  put(root() / "attachments" / "photo.png", "photo");
  put(root() / ".norvi" / "comments" / "card-a.json", "[\"after\"]");
  const model::Project p1 = with_body(p0, "card-a", "![](attachments/photo.png)\n");
  auto after = store_.snapshot_project(root(), p1);
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(outcome_text(store_.record_operation(root(), "Attach file", *before, *after)), "ok");

  put(root() / "attachments" / "by-hand.txt", "added by hand");
  EXPECT_EQ(undo(p1), p0);
  EXPECT_THAT(names_in(root() / "attachments"), ElementsAre("by-hand.txt"));
  EXPECT_EQ(get(root() / ".norvi" / "comments" / "card-a.json"), "[\"before\"]");

  EXPECT_EQ(redo(p0), p1);
  EXPECT_THAT(names_in(root() / "attachments"), ElementsAre("by-hand.txt", "photo.png"));
  EXPECT_EQ(get(root() / "attachments" / "photo.png"), "photo");
  EXPECT_EQ(get(root() / ".norvi" / "comments" / "card-a.json"), "[\"after\"]");
}

TEST_F(ProjectHistoryStoreTest, UndoRefusesASideFileKeyOutsideItsArea) {
  const model::Project p0 = sample_project();
  ensure(p0);
  SnapshotObjects objects = snapshot_objects({p0, {}});
  objects.emplace("aux/attachments/../../escape.txt", "planted");
  auto bad = write_snapshot_objects(root(), objects, std::nullopt);
  ASSERT_TRUE(bad.ok());
  plant_operation("planted", *bad, full_blob(p0));
  ASSERT_TRUE(write_cursor(kOrigin, root(), 0, std::string("planted"), {}, std::nullopt).ok());

  const auto refused = store_.undo(root(), p0);
  EXPECT_EQ(outcome_text(refused),
            "project history is malformed: invalid side file key \"attachments/../../escape.txt\"");
  EXPECT_FALSE(fs::exists(base() / "escape.txt"));
  EXPECT_EQ(cursor().operation_id, "planted");
  EXPECT_EQ(cursor().sequence, 1u);
}

TEST_F(ProjectHistoryStoreTest, LinksInsideTheAttachmentsAreNeverWalkedSnapshottedOrDeletedThrough) {
  const model::Project p0 = sample_project();
  put(root() / ".norvi" / "word-count.json", "{\"words\":1}");
  put(root() / ".norvi" / "ui-session.json", "{}");
  put(root() / "attachments" / "photo.png", "photo");
  fs::create_directory_symlink("..", root() / "attachments" / "up");         // back up to the project
  fs::create_directory_symlink(".", root() / "attachments" / "loop");        // a loop onto itself
  fs::create_symlink("../.norvi/word-count.json", root() / "attachments" / "counts.json");  // to a file
  fs::create_directory_symlink(base(), root() / ".norvi" / "comments");     // a whole area elsewhere
  put(base() / "card-x.json", "not the project's");
  ensure(p0);

  auto taken = store_.snapshot_project(root(), p0);
  ASSERT_EQ(outcome_text(taken), "ok");
  std::vector<std::string> keys;
  for (const auto& [key, bytes] : taken->side_files) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("attachments/photo.png"));
  EXPECT_THAT(notices(), Contains(HasSubstr("symbolic link")));

  // A step that adds an attachment, undone and redone: only that file moves.
  put(root() / "attachments" / "map.png", "map");
  const model::Project p1 = with_body(p0, "card-a", "![](attachments/map.png)\n");
  ASSERT_EQ(outcome_text(store_.record_operation(root(), "Attach file", *taken, *store_.snapshot_project(root(), p1))),
            "ok");
  EXPECT_EQ(undo(p1), p0);
  EXPECT_FALSE(fs::exists(root() / "attachments" / "map.png"));
  for (const char* kept : {".norvi/word-count.json", ".norvi/ui-session.json", ".norvi/history/format-v3.json",
                           "attachments/photo.png"}) {
    EXPECT_TRUE(fs::is_regular_file(root() / kept)) << kept;
  }
  for (const char* link : {"attachments/up", "attachments/loop", "attachments/counts.json", ".norvi/comments"}) {
    EXPECT_TRUE(fs::is_symlink(root() / link)) << link;
  }
  EXPECT_EQ(get(base() / "card-x.json"), "not the project's");
  EXPECT_EQ(redo(p0), p1);
  EXPECT_EQ(get(root() / "attachments" / "map.png"), "map");
}

TEST_F(ProjectHistoryStoreTest, AStepRecordedThroughALinkIsNotRestoredThroughIt) {
  // A history written while a link was followed holds keys below it; restoring them neither
  // deletes nor overwrites what the link reaches, and a link is never deleted as a file.
  const model::Project p0 = sample_project();
  put(root() / ".norvi" / "word-count.json", "counts");
  put(root() / ".norvi" / "ui-session.json", "session");
  put(root() / "attachments" / "plain.png", "plain");
  ensure(p0);
  fs::create_directory_symlink("..", root() / "attachments" / "up");
  fs::create_symlink("../.norvi/word-count.json", root() / "attachments" / "counts.json");

  SnapshotObjects left = snapshot_objects({p0, {}});
  for (const char* key : {"attachments/up/.norvi/word-count.json", "attachments/up/.norvi/history/format-v3.json",
                          "attachments/counts.json", "attachments/plain.png"}) {
    left.emplace(std::string("aux/") + key, "recorded");
  }
  SnapshotObjects target = snapshot_objects({p0, {}});
  target.emplace("aux/attachments/up/.norvi/ui-session.json", "overwritten");
  auto left_blob = write_snapshot_objects(root(), left, std::nullopt);
  auto target_blob = write_snapshot_objects(root(), target, std::nullopt);
  ASSERT_TRUE(left_blob.ok() && target_blob.ok());
  plant_operation("planted", *target_blob, *left_blob);
  ASSERT_TRUE(write_cursor(kOrigin, root(), 0, std::string("planted"), {}, std::nullopt).ok());

  EXPECT_EQ(undo(p0), p0);
  EXPECT_EQ(get(root() / ".norvi" / "word-count.json"), "counts");
  EXPECT_EQ(get(root() / ".norvi" / "ui-session.json"), "session");
  EXPECT_TRUE(fs::is_regular_file(history_dir(root()) / "format-v3.json"));
  EXPECT_TRUE(fs::is_symlink(root() / "attachments" / "counts.json"));
  EXPECT_FALSE(fs::exists(root() / "attachments" / "plain.png")) << "a plain file the left state held goes";
}

TEST_F(ProjectHistoryStoreTest, ABlobDeclaringMoreThanTheContentLimitIsRefusedBeforeAnythingIsWritten) {
  const model::Project p0 = sample_project();
  put(root() / "attachments" / "scan.bin", "small");
  ensure(p0);
  auto before = store_.snapshot_project(root(), p0);
  put(root() / "attachments" / "scan.bin", "changed");
  auto after = store_.snapshot_project(root(), p0);
  ASSERT_EQ(outcome_text(store_.record_operation(root(), "Replace file", *before, *after)), "ok");
  const HistoryCursor standing = cursor();

  // The before-state's attachment blob is swapped for a small archive whose entry declares
  // 2 GiB, past what the writer stores.
  auto objects = load_manifest_chain(root(), current_operation().before_blob);
  ASSERT_TRUE(objects.ok());
  const std::string blob = objects->at("aux/attachments/scan.bin");
  std::string bomb = *encode_blob_archive(std::string(std::size_t{1} << 20, '\0'));
  for (std::size_t at = 0; (at = bomb.find("PK", at)) != std::string::npos; ++at) {
    if (bomb.compare(at, 4, "PK\x03\x04", 4) == 0) std::memcpy(&bomb[at + 22], "\xff\xff\xff\x7f", 4);
    if (bomb.compare(at, 4, "PK\x01\x02", 4) == 0) std::memcpy(&bomb[at + 24], "\xff\xff\xff\x7f", 4);
  }
  put(blob_file_path(root(), blob), bomb);

  const auto refused = store_.undo(root(), p0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), HistoryErrorKind::read);
  EXPECT_THAT(refused.error().message(), HasSubstr("exceeds the limit"));
  EXPECT_THAT(refused.error().message(), HasSubstr(path_text(blob_file_path(root(), blob))));
  EXPECT_EQ(get(root() / "attachments" / "scan.bin"), "changed");
  EXPECT_EQ(cursor().sequence, standing.sequence);
}

TEST_F(ProjectHistoryStoreTest, StatesThatCompressFarAreRestoredByUndoAfterARestart) {
  // A card body of 2 MB of one word, and a board of 300,000 placements of one card.
  std::string word;
  while (word.size() < 2'000'000) word += "again ";
  const model::Project p0 = sample_project();
  const model::Project long_body = with_body(p0, "card-a", word);
  model::Project many_placements = p0;
  model::Column& column = many_placements.boards[0].columns[0];
  column.placements.assign(300'000, model::Placement{"card-a"});
  for (const auto& [what, large] : {std::pair{"a body of one word", long_body}, {"many placements", many_placements}}) {
    const fs::path folder = base() / what;
    ProjectHistoryStore writer(kOrigin, HistoryCaching::none);
    fs::create_directories(folder);  // a project folder is there before its history
    ASSERT_EQ(outcome_text(writer.ensure_history(folder, p0)), "ok") << what;
    ASSERT_EQ(outcome_text(writer.record_change(folder, "Paste", p0, large)), "ok") << what;
    ASSERT_EQ(outcome_text(writer.record_change(folder, "Clear", large, p0)), "ok") << what;

    // A new store reads every state from its files.
    ProjectHistoryStore reader(kOrigin, HistoryCaching::none);
    auto undone = reader.undo(folder, p0);
    ASSERT_EQ(outcome_text(undone), "ok") << what;
    ASSERT_TRUE(undone->has_value()) << what;
    EXPECT_TRUE(**undone == large) << what;
  }
}

// Scripted ids and a fixed clock at kStart, for as long as it lives.
struct ScriptedRun {
  model::testing::ScriptedIds ids;
  model::ScopedIdSource scoped_ids{ids};
  FixedClock clock{kStart};
  ScopedHistoryClock scoped_clock{clock};
};

// The project with `count` more cards, "card-0000" on, each titled and written with its number.
model::Project with_numbered_cards(model::Project project, int count) {
  for (int i = 0; i < count; ++i) {
    model::Card card = model::Card::create(fmt::format("Card {}", i));
    card.id = fmt::format("card-{:04d}", i);
    card.set_body(fmt::format("Body {}.\n", i));
    project.push_card(std::move(card));
  }
  return project;
}

// A project large enough that its full manifests are compressed in runs, recorded through the
// cache with edits far apart, a card added and one removed, undo and redo: every archive the
// history writes reads through the ZIP library and through Python's own ZIP reader as the
// content its id names, and a store reading the files afresh undoes to the same states.
TEST_F(ProjectHistoryStoreTest, EveryArchiveTheHistoryWritesReadsInTwoZipReaders) {
  const model::Project p0 = with_numbered_cards(sample_project(), 600);
  const model::Project p1 = with_body(p0, "card-0300", "Changed.\n");
  const model::Project p2 = with_body(with_body(p1, "card-0010", "Early.\n"), "card-0590", "Late.\n");
  model::Project p3 = p2;
  model::Card added = model::Card::create("Added");
  added.id = "card-0450x";
  p3.push_card(std::move(added));
  model::Project p4 = p3;
  model::remove_card_by_id(p4.cards, "card-0500");
  {
    ProjectHistoryStore writer(kOrigin, HistoryCaching::on);
    ASSERT_EQ(outcome_text(writer.ensure_history(root(), p0)), "ok");
    ASSERT_EQ(outcome_text(writer.write_checkpoint(root(), p0)), "ok");
    const std::vector<model::Project> states = {p0, p1, p2, p3, p4};
    for (std::size_t i = 1; i < states.size(); ++i) {
      ASSERT_EQ(outcome_text(writer.write_checkpoint(root(), states[i - 1])), "ok");
      ASSERT_EQ(outcome_text(writer.record_change(root(), "Edit", states[i - 1], states[i])), "ok");
    }
    auto undone = writer.undo(root(), p4);
    ASSERT_EQ(outcome_text(undone), "ok");
    ASSERT_EQ(outcome_text(writer.redo(root(), **undone)), "ok");
  }

  std::size_t archives = 0;
  std::size_t run_manifests = 0;
  for (const auto& entry : fs::directory_iterator(history_blobs_dir(root()))) {
    const std::string id = entry.path().stem().string();
    auto content = read_blob(root(), id);
    ASSERT_EQ(outcome_text(content), "ok") << id;
    EXPECT_EQ(sha256_hex(*content), id);
    if (content->size() >= 2 * RunBlobEncoder::kRunBytes && records::snapshot_manifest_from_json(*content).ok()) {
      ++run_manifests;
    }
    ++archives;
  }
  EXPECT_GE(run_manifests, 3u);
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  const fs::path script = fs::path(source) / "history" / "tests" / "read_archives.py";
  const fs::path out = base() / "python.out";
  const std::string command = fmt::format("python3 '{}' '{}' > '{}'", script.string(),
                                          history_blobs_dir(root()).string(), out.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(*platform::testing::read_file(out), fmt::format("{}\n", archives));

  ProjectHistoryStore reader(kOrigin, HistoryCaching::none);
  auto undone = reader.undo(root(), p4);
  ASSERT_EQ(outcome_text(undone), "ok");
  ASSERT_TRUE(undone->has_value());
  EXPECT_TRUE(**undone == p3);
}

TEST_F(ProjectHistoryStoreTest, TheIndexIsRebuiltFromTheFolder) {
  const model::Project p0 = sample_project();
  ensure(p0);
  const model::Project p1 = with_body(p0, "card-a", "One.\n");
  const model::Project p2 = with_body(p1, "card-b", "Two.\n");
  record("Move card", p0, p1);
  record("Move card", p1, p2);

  auto index_rows = [&] {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(history_index_path(root()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM operations", -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        rows = sqlite3_column_int(stmt, 0);
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
  };
  EXPECT_EQ(index_rows(), 2);
  fs::remove(history_index_path(root()));
  ProjectHistoryStore reopened(kOrigin);
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), p2)), "ok");
  EXPECT_EQ(index_rows(), 2);
  EXPECT_EQ(*reopened.undo(root(), p2), p1);
}

TEST_F(ProjectHistoryStoreTest, ATornOperationFileBlocksNeitherSavingNorOpening) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "One.\n");
  const model::Project p2 = with_body(p1, "card-a", "Two.\n");
  ensure(p0);
  record("Edit card · First", p0, p1);
  const std::string torn_id = *cursor().operation_id;
  const fs::path torn = (*list_dir_entries(history_operations_dir(root())))[0];
  const std::string whole = get(torn);
  put(torn, whole.substr(0, whole.size() / 2));

  // Opening: the torn file is reported and skipped; nothing is recorded.
  ASSERT_EQ(outcome_text(store_.record_external_changes(root(), p1)), "ok");
  EXPECT_THAT(notices(), Contains(HasSubstr("unreadable")));

  // Saving: a new step whose parent is the torn operation (not merged with it).
  record("Edit card · First", p1, p2);
  const HistoryOperation second = current_operation();
  EXPECT_EQ(second.parent_id, torn_id);
  EXPECT_EQ(project_at(second.before_blob), p1);
  EXPECT_EQ(undo(p2), p1);
  // The undo after it needs the torn operation and says so.
  const auto blocked = store_.undo(root(), p1);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().kind(), HistoryErrorKind::malformed);
}

// Every file below ".norvi/history": relative path -> bytes, except that a manifest blob stands
// for its content: the id names the content, and a large full manifest's archive holds it in
// runs whose bytes need not be the ZIP writer's.
std::map<std::string, std::string> history_files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(history_dir(root))) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = *platform::testing::read_file(entry.path());
    if (entry.path().parent_path() == history_blobs_dir(root) && entry.path().extension() == ".zip") {
      auto content = read_blob(root, entry.path().stem().string());
      EXPECT_TRUE(content.ok()) << entry.path();
      if (content.ok() && records::snapshot_manifest_from_json(*content).ok()) bytes = "manifest " + *content;
    }
    files.emplace(fs::relative(entry.path(), history_dir(root)).generic_string(), std::move(bytes));
  }
  return files;
}

// One session of edits, merges, a checkpoint, undo and redo, an attachment, an outside edit,
// a step of another installation, a restart, a time gap, a large change, cards added and
// removed, a number field of -0 after 0 and an attachment removed through record_operation, run
// with the given caching in `root`. The projects undo and redo answer are added to `answers`.
void run_scripted_session(const fs::path& root, HistoryCaching caching, std::vector<model::Project>& answers) {
  fs::create_directories(root);  // a project folder is there before its history
  model::testing::ScriptedIds ids;
  model::ScopedIdSource scoped_ids(ids);
  FixedClock clock(kStart);
  ScopedHistoryClock scoped_clock(clock);
  auto ok = [](const auto& result) { ASSERT_EQ(outcome_text(result), "ok"); };
  auto answer = [&](const auto& result) {
    ASSERT_EQ(outcome_text(result), "ok");
    ASSERT_TRUE(result->has_value());
    answers.push_back(**result);
  };

  auto store = std::make_unique<ProjectHistoryStore>(kOrigin, caching);
  const model::Project p0 = sample_project();
  ok(store->ensure_history(root, p0));
  const model::Project p1 = with_body(p0, "card-a", "One.\n");
  const model::Project p2 = with_body(p1, "card-a", "One, two.\n");
  const model::Project p3 = with_body(p2, "card-b", "Other card.\n");
  ok(store->record_change(root, "Edit card · First", p0, p1));
  ok(store->record_change(root, "Edit card · First", p1, p2));
  ok(store->record_change(root, "Edit card · Second", p2, p3));
  ok(store->write_checkpoint(root, p3));
  auto undone = store->undo(root, p3);
  answer(undone);
  auto redone = store->redo(root, **undone);
  answer(redone);

  fs::create_directories(root / "attachments");
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "note.txt", "attached").ok());
  model::Project p4 = with_body(p3, "card-b", "Other card, attached.\n");
  ok(store->record_change(root, "Attach file", p3, p4));

  // Another installation steps in the same folder; then an outside edit is found on open.
  ProjectHistoryStore other(kOther, caching);
  const model::Project p5 = with_body(p4, "card-a", "From the other window.\n");
  ok(other.record_change(root, "Edit card · First", p4, p5));
  clock.set(kStart + 3'600'000);
  const model::Project outside = with_body(p5, "card-b", "Typed elsewhere.\n");
  ok(store->ensure_history(root, outside));
  ok(store->record_external_changes(root, outside));
  ok(store->align_cursor(root, outside));

  // A restart, one more edit and its undo.
  store = std::make_unique<ProjectHistoryStore>(kOrigin, caching);
  ok(store->ensure_history(root, outside));
  ok(store->record_external_changes(root, outside));
  const model::Project p6 = with_body(outside, "card-a", "After the restart.\n");
  ok(store->record_change(root, "Edit card · First", outside, p6));
  answer(store->undo(root, p6));
  answer(store->redo(root, outside));

  // A restart on the state a step left, and that step undone and redone from there.
  store = std::make_unique<ProjectHistoryStore>(kOrigin, caching);
  ok(store->ensure_history(root, p6));
  ok(store->record_external_changes(root, p6));
  answer(store->undo(root, p6));
  answer(store->redo(root, outside));

  // After a time gap an edit is not merged and a checkpoint comes first; a change of more than
  // a megabyte gets one too.
  clock.set(kStart + 2 * 3'600'000);
  const model::Project p7 = with_body(p6, "card-a", "After the gap.\n");
  ok(store->record_change(root, "Edit card · First", p6, p7));
  std::string long_body;
  for (std::uint32_t word = 1; long_body.size() < 1'100'000; word = word * 1'103'515'245u + 12'345u) {
    long_body += std::to_string(word % 100'000) + ' ';
  }
  const model::Project p8 = with_body(p7, "card-b", long_body);
  ok(store->record_change(root, "Edit card · Second", p7, p8));

  // A card added, one removed, a number field of 0 and then of -0 (written apart).
  model::Project p9 = p8;
  model::Card added = model::Card::create("Third");
  added.set_body("Added.\n");
  p9.push_card(std::move(added));
  p9.card_by_id("card-a")->fields.insert_or_assign("count", 0.0);
  ok(store->record_change(root, "New card", p8, p9));
  model::Project p10 = p9;
  p10.card_by_id("card-a")->fields.insert_or_assign("count", -0.0);
  ok(store->record_change(root, "Edit card · First", p9, p10));
  // And back to 0 in a map of its own: the card named with its -0 is not taken for it.
  model::Project p10b = p10;
  p10b.card_by_id("card-a")->fields.insert_or_assign("count", 0.0);
  ok(store->record_change(root, "Edit card · First", p10, p10b));
  model::Project p11 = p10b;
  model::remove_card_by_id(p11.cards, "card-b");
  ok(store->record_change(root, "Delete card", p10b, p11));

  // A file change recorded from two snapshots: the attachment goes.
  auto before = store->snapshot_project(root, p11);
  ok(before);
  ASSERT_TRUE(fs::remove(root / "attachments" / "note.txt"));
  auto after = store->snapshot_project(root, p11);
  ok(after);
  ok(store->record_operation(root, "Remove attachment", std::move(before).value(), std::move(after).value()));
  answer(store->undo(root, p11));
  ASSERT_TRUE(fs::exists(root / "attachments" / "note.txt"));
  answer(store->undo(root, p11));
  answer(store->undo(root, p10b));
  answer(store->redo(root, p9));
  answer(store->redo(root, p10b));
}

TEST_F(ProjectHistoryStoreTest, CachingStoresWriteTheSameFilesAsReadingAfresh) {
  const fs::path afresh = base() / "afresh";
  const fs::path cache = base() / "cache";
  std::vector<model::Project> afresh_answers;
  std::vector<model::Project> cache_answers;
  ASSERT_NO_FATAL_FAILURE(run_scripted_session(afresh, HistoryCaching::none, afresh_answers));
  ASSERT_NO_FATAL_FAILURE(run_scripted_session(cache, HistoryCaching::on, cache_answers));
  const auto expected = history_files(afresh);
  EXPECT_GT(expected.size(), 20u);
  EXPECT_EQ(history_files(cache), expected);
  EXPECT_EQ(cache_answers, afresh_answers);
}

// A project long enough that its objects lie in many runs: cards edited at its start, in its
// middle and at its end, one added and one removed, then every step undone and redone, and an
// undo after a restart. Through the cache, where a state read back shares all but a few runs
// with the one read before, every answer is the one read afresh.
void run_long_project_session(const fs::path& root, HistoryCaching caching, std::vector<model::Project>& answers) {
  model::testing::ScriptedIds ids;
  model::ScopedIdSource scoped_ids(ids);
  FixedClock clock(kStart);
  ScopedHistoryClock scoped_clock(clock);
  model::Project p0 = sample_project();
  for (int n = 0; n < 300; ++n) {
    model::Card card = model::Card::create(fmt::format("Scene {}", n));
    card.id = fmt::format("card-{:03}", n);
    card.set_body(fmt::format("Scene {} as first written.\n", n));
    p0.push_card(std::move(card));
  }
  std::vector<model::Project> states = {p0};
  for (const char* id : {"card-000", "card-150", "card-299", "card-151"}) {
    states.push_back(with_body(states.back(), id, fmt::format("{} rewritten.\n", id)));
  }
  model::Project added = states.back();
  model::Card extra = model::Card::create("Scene extra");
  extra.id = "card-150a";
  extra.set_body("Between two scenes.\n");
  added.push_card(std::move(extra));
  states.push_back(std::move(added));
  model::Project removed = states.back();
  model::remove_card_by_id(removed.cards, "card-010");
  states.push_back(std::move(removed));

  fs::create_directories(root);  // a project folder is there before its history
  auto store = std::make_unique<ProjectHistoryStore>(kOrigin, caching);
  ASSERT_EQ(outcome_text(store->ensure_history(root, states.front())), "ok");
  for (std::size_t i = 1; i < states.size(); ++i) {
    // An hour between steps: none merges into the one before.
    clock.set(kStart + static_cast<std::int64_t>(i) * 3'600'000);
    ASSERT_EQ(outcome_text(store->record_change(root, "Edit card", states[i - 1], states[i])), "ok");
  }
  model::Project current = states.back();
  auto step = [&](bool back) {
    auto moved = back ? store->undo(root, current) : store->redo(root, current);
    ASSERT_EQ(outcome_text(moved), "ok");
    ASSERT_TRUE(moved->has_value());
    current = **moved;
    answers.push_back(current);
  };
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NO_FATAL_FAILURE(step(true));
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NO_FATAL_FAILURE(step(false));
  store = std::make_unique<ProjectHistoryStore>(kOrigin, caching);
  ASSERT_EQ(outcome_text(store->ensure_history(root, current)), "ok");
  ASSERT_EQ(outcome_text(store->record_external_changes(root, current)), "ok");
  ASSERT_NO_FATAL_FAILURE(step(true));
  ASSERT_NO_FATAL_FAILURE(step(true));
}

TEST_F(ProjectHistoryStoreTest, UndoAndRedoOfALongProjectThroughTheCacheAnswerWhatIsReadAfresh) {
  std::vector<model::Project> afresh;
  std::vector<model::Project> cached;
  ASSERT_NO_FATAL_FAILURE(run_long_project_session(base() / "afresh", HistoryCaching::none, afresh));
  ASSERT_NO_FATAL_FAILURE(run_long_project_session(base() / "cache", HistoryCaching::on, cached));
  ASSERT_EQ(cached.size(), afresh.size());
  for (std::size_t i = 0; i < afresh.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(cached[i] == afresh[i]);
  }
  // The undos went back to the first state, the redos forward to the last.
  EXPECT_EQ(afresh[5].card_by_id("card-000")->body, "Scene 0 as first written.\n");
  EXPECT_EQ(afresh[11].card_by_id("card-151")->body, "card-151 rewritten.\n");
  EXPECT_EQ(afresh[11].card_by_id("card-010"), nullptr);
}

// A first history of a project of many cards, which the cache's store writes several cards at a
// time, holds the files of one written card after card; a card whose blob cannot be written makes
// it fail, with no manifest written, and the next try writes it whole.
TEST_F(ProjectHistoryStoreTest, AFirstHistoryOfManyCardsHoldsEveryCardOrFailsOnTheOneNotWritten) {
  const model::Project project = with_numbered_cards(sample_project(), 200);
  const model::Project edited = with_body(project, "card-0100", "Body 100 rewritten.\n");
  // The first history, then (when it was written) an edit of one card recorded and undone by the
  // same store: its cache then names the cards stored at first.
  model::Project undone;
  auto first_history = [&](const fs::path& folder, HistoryCaching caching) {
    ScriptedRun run;
    ProjectHistoryStore store(kOrigin, caching);
    fs::create_directories(folder);  // a project folder is there before its history
    const std::string ensured = outcome_text(store.ensure_history(folder, project));
    if (ensured != "ok") return ensured;
    run.clock.set(kStart + 3'600'000);
    if (std::string recorded = outcome_text(store.record_change(folder, "Edit card", project, edited));
        recorded != "ok") {
      return recorded;
    }
    auto moved = store.undo(folder, edited);
    if (!moved || !moved->has_value()) return std::string("no undo");
    undone = **moved;
    return ensured;
  };
  const fs::path one_by_one = base() / "one-by-one";
  const fs::path cached = base() / "cached";
  ASSERT_EQ(first_history(one_by_one, HistoryCaching::none), "ok");
  const model::Project undone_afresh = undone;
  ASSERT_EQ(first_history(cached, HistoryCaching::on), "ok");
  const auto expected = history_files(one_by_one);
  EXPECT_GT(expected.size(), 200u);
  EXPECT_EQ(history_files(cached), expected);
  EXPECT_TRUE(undone == undone_afresh);
  EXPECT_TRUE(undone == project);

  // A folder where one card's blob would go stands in its way.
  const fs::path blocked = base() / "blocked";
  const fs::path in_the_way =
      blob_file_path(blocked, sha256_hex(json::to_compact(*project.card_by_id("card-0137"))));
  fs::create_directories(in_the_way / "inside");
  EXPECT_NE(first_history(blocked, HistoryCaching::on), "ok");
  for (const auto& [name, bytes] : history_files(blocked)) {
    EXPECT_FALSE(bytes.starts_with("manifest ")) << name;
  }
  fs::remove_all(in_the_way);
  ASSERT_EQ(first_history(blocked, HistoryCaching::on), "ok");
  EXPECT_EQ(history_files(blocked), expected);
}

// Records each state as a change from the one before, the first ensured, by a store of the
// given caching on scripted ids and a fixed clock.
void record_states_in(const fs::path& folder, HistoryCaching caching, const std::vector<model::Project>& states,
                      std::string_view label) {
  model::testing::ScriptedIds ids;
  model::ScopedIdSource scoped_ids(ids);
  FixedClock clock(kStart);
  ScopedHistoryClock scoped_clock(clock);
  ProjectHistoryStore store(kOrigin, caching);
  fs::create_directories(folder);  // a project folder is there before its history
  ASSERT_EQ(outcome_text(store.ensure_history(folder, states.front())), "ok");
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_EQ(outcome_text(store.record_change(folder, label, states[i - 1], states[i])), "ok");
  }
}

// Steps whose card lists are reordered, hold two cards of one id (the later one counts), lose
// a card and get it back write the same files through the cache as read afresh.
// The names of the blobs folder's files opened, and those made or written, while `run` runs,
// as inotify reports them.
struct BlobFolderUse {
  std::set<std::string> opened;
  std::set<std::string> written;
};

BlobFolderUse blob_folder_use(const fs::path& root, const std::function<void()>& run) {
  BlobFolderUse use;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_GE(::inotify_add_watch(fd, history_blobs_dir(root).c_str(), IN_OPEN | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  run();
  alignas(inotify_event) char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u);
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      if ((event->mask & IN_OPEN) != 0) use.opened.insert(name);
      if ((event->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)) != 0) use.written.insert(name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(fd);
  return use;
}

// An application that opens the folder again (a fresh store, as after closing the project or a
// restart) finds the unchanged project in what the history records: no object blob is opened,
// no history file is written, and the next step and its undo work from there. Once the folder
// changed behind the store's back, what it learnt is not trusted any more.
TEST_F(ProjectHistoryStoreTest, AReopenedUnchangedFolderOpensNoObjectBlobAndWritesNothing) {
  const model::Project project = with_numbered_cards(sample_project(), 200);
  const model::Project edited = with_body(project, "card-0100", "Body 100 rewritten.\n");
  const model::Project again = with_body(edited, "card-0007", "Body 7 rewritten.\n");
  {
    ProjectHistoryStore first(kOrigin);
    ASSERT_EQ(outcome_text(first.ensure_history(root(), project)), "ok");
    ASSERT_EQ(outcome_text(first.record_change(root(), "Edit card", project, edited)), "ok");
  }
  // The state after the step is the one on disk: the first opening after it aligns the cursor
  // with the state stored in full; the openings after that find it so.
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    const auto files_before = history_files(root());
    ProjectHistoryStore reopened(kOrigin);
    const BlobFolderUse use = blob_folder_use(root(), [&] {
      ASSERT_EQ(outcome_text(reopened.ensure_history(root(), edited)), "ok");
      ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), edited)), "ok");
    });
    // The manifests the cursor's state is read from, and none of the objects they name.
    auto head = read_current_cursor(kOrigin, root());
    ASSERT_TRUE(head.ok());
    std::set<std::string> objects;
    for (const auto& [name, blob] : *load_manifest_chain(root(), head->aligned_blob.value_or(current_operation().after_blob))) {
      objects.insert(blob + ".zip");
    }
    for (const std::string& name : use.opened) EXPECT_FALSE(objects.contains(name)) << name;
    if (opening > 0) {
      EXPECT_THAT(use.written, IsEmpty());
      EXPECT_EQ(history_files(root()), files_before);
    }
    ASSERT_EQ(outcome_text(reopened.record_change(root(), "Move card", edited, again)), "ok");
    auto undone = reopened.undo(root(), again);
    ASSERT_EQ(outcome_text(undone), "ok");
    ASSERT_TRUE(undone->has_value());
    EXPECT_TRUE(**undone == edited);
    ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), edited)), "ok");
  }
  // A card blob removed behind the store's back after its records were read: the folder's
  // change empties what the store learnt, and the next state that names the card writes it anew.
  ProjectHistoryStore reopened(kOrigin);
  ASSERT_EQ(outcome_text(reopened.ensure_history(root(), edited)), "ok");
  const std::string card_blob = load_manifest_chain(root(), cursor().aligned_blob.value())->find("card/card-0007")->second;
  fs::remove(blob_file_path(root(), card_blob));
  put(history_blobs_dir(root()) / "unrelated.tmp", "x");
  ASSERT_EQ(outcome_text(reopened.record_change(root(), "Move card", edited, again)), "ok");
  auto undone = reopened.undo(root(), again);
  ASSERT_EQ(outcome_text(undone), "ok");
  ASSERT_TRUE(undone->has_value());
  EXPECT_TRUE(**undone == edited);
  EXPECT_TRUE(read_blob(root(), card_blob).ok());
}

// The stamps a store hands for the card files of `project`, one per card, made up.
CardFileStamps stamps_of(const model::Project& project) {
  CardFileStamps stamps;
  for (std::size_t place = 0; place < project.cards.size(); ++place) {
    const std::int64_t written = 1'700'000'000'000'000'000 + static_cast<std::int64_t>(place);
    stamps.push_back(CardFileStamp{project.cards[place].id.str() + ".md", 2049, 5000 + place, 120, written, written});
  }
  return stamps;
}

// Opening with the stamps of the card files: a reopening whose files show the stamps recorded
// names their cards as recorded, and writes nothing; a card whose file shows any other stamp, or
// was read on another field catalogue, is named from its content, so that the change is seen,
// and the record takes its new stamp.
TEST_F(ProjectHistoryStoreTest, ACardFileWhoseStampIsNotTheRecordedOneIsNamedFromItsContent) {
  const model::Project first = with_numbered_cards(sample_project(), 40);
  model::Project current = with_body(first, "card-0003", "Body 3 rewritten.\n");
  {
    ProjectHistoryStore recorder(kOrigin);
    ASSERT_EQ(outcome_text(recorder.ensure_history(root(), first)), "ok");
    ASSERT_EQ(outcome_text(recorder.record_change(root(), "Edit card", first, current)), "ok");
  }
  const CardFileStamps stamps = stamps_of(current);
  const auto open = [&](const model::Project& project, const CardFileStamps& given) {
    ProjectHistoryStore reopened(kOrigin);
    ASSERT_EQ(outcome_text(reopened.ensure_loaded_history(root(), project, given)), "ok");
    ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), project)), "ok");
  };
  ASSERT_NO_FATAL_FAILURE(open(current, stamps));
  auto recorded = read_card_object_record(root());
  ASSERT_EQ(outcome_text(recorded), "ok");
  EXPECT_EQ(recorded->size(), current.cards.size());
  {
    const auto files_before = history_files(root());
    const BlobFolderUse use = blob_folder_use(root(), [&] { open(current, stamps); });
    EXPECT_THAT(use.written, IsEmpty());
    EXPECT_EQ(history_files(root()), files_before);
    EXPECT_EQ(*read_card_object_record(root()), *recorded);
  }

  const std::size_t place = 10;
  const std::string id = current.cards[place].id.str();
  struct Case {
    std::string what;
    std::function<void(CardFileStamp&, model::Project&)> change;
  };
  const std::vector<Case> cases = {
      {"its size", [](CardFileStamp& stamp, model::Project&) { stamp.size += 1; }},
      {"its modification time", [](CardFileStamp& stamp, model::Project&) { stamp.modified_ns += 1; }},
      {"its change time alone", [](CardFileStamp& stamp, model::Project&) { stamp.changed_ns += 1; }},
      {"another file in its place", [](CardFileStamp& stamp, model::Project&) { stamp.inode += 100000; }},
      {"a copied folder's file", [](CardFileStamp& stamp, model::Project&) { stamp.device += 1; }},
      {"another name", [](CardFileStamp& stamp, model::Project&) { stamp.file = "Renamed.md"; }},
      {"the same stamp on another field catalogue",
       [](CardFileStamp&, model::Project& project) { project.fields.push_back(model::FieldSchema{}); }},
  };
  CardFileStamps given = stamps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model::Project edited = with_body(current, id, "Rewritten behind the program's back: " + c.what + ".\n");
    c.change(*given[place], edited);
    ASSERT_NO_FATAL_FAILURE(open(edited, given));
    const HistoryCursor head = cursor();
    auto state = materialize_snapshot(root(), head.aligned_blob.value_or(current_operation().after_blob));
    ASSERT_EQ(outcome_text(state), "ok");
    EXPECT_EQ(state->project.card_by_id(id)->body, edited.card_by_id(id)->body);
    EXPECT_EQ(current_operation().label, "External project changes");
    auto now = read_card_object_record(root());
    ASSERT_EQ(outcome_text(now), "ok");
    EXPECT_EQ(now->at(id).stamp, *given[place]);
    current = std::move(edited);
  }
}

// What is read before the project loads serves the preparation right after it: an unchanged
// folder is named as recorded and nothing is written; a card whose file shows another stamp is
// named from its content and the record takes the new stamp. A call between the two that keeps
// or writes anything for the folder drops it, so that the preparation reads the record anew.
TEST_F(ProjectHistoryStoreTest, WhatIsReadBeforeLoadingServesOnlyThePreparationRightAfter) {
  const model::Project first = with_numbered_cards(sample_project(), 40);
  const model::Project current = with_body(first, "card-0003", "Body 3 rewritten.\n");
  {
    ProjectHistoryStore recorder(kOrigin);
    ASSERT_EQ(outcome_text(recorder.ensure_history(root(), first)), "ok");
    ASSERT_EQ(outcome_text(recorder.record_change(root(), "Edit card", first, current)), "ok");
  }
  const CardFileStamps stamps = stamps_of(current);
  const auto open = [&](const model::Project& project, const CardFileStamps& given,
                        const std::function<void(ProjectHistoryStore&)>& between) {
    ProjectHistoryStore reopened(kOrigin);
    reopened.read_before_loading(root());
    if (between) between(reopened);
    ASSERT_EQ(outcome_text(reopened.ensure_loaded_history(root(), project, given)), "ok");
    ASSERT_EQ(outcome_text(reopened.record_external_changes(root(), project)), "ok");
  };
  ASSERT_NO_FATAL_FAILURE(open(current, stamps, nullptr));
  auto recorded = read_card_object_record(root());
  ASSERT_EQ(outcome_text(recorded), "ok");
  ASSERT_EQ(recorded->size(), current.cards.size());

  const auto files_before = history_files(root());
  const BlobFolderUse use = blob_folder_use(root(), [&] { open(current, stamps, nullptr); });
  EXPECT_THAT(use.written, IsEmpty());
  EXPECT_EQ(history_files(root()), files_before);
  EXPECT_EQ(*read_card_object_record(root()), *recorded);

  const std::size_t place = 10;
  const std::string id = current.cards[place].id.str();
  CardFileStamps given = stamps;
  given[place]->modified_ns += 1;
  const model::Project edited = with_body(current, id, "Rewritten behind the program's back.\n");
  ASSERT_NO_FATAL_FAILURE(open(edited, given, nullptr));
  auto state = materialize_snapshot(root(), cursor().aligned_blob.value_or(current_operation().after_blob));
  ASSERT_EQ(outcome_text(state), "ok");
  EXPECT_EQ(state->project.card_by_id(id)->body, edited.card_by_id(id)->body);
  EXPECT_EQ(current_operation().label, "External project changes");
  auto now = read_card_object_record(root());
  ASSERT_EQ(outcome_text(now), "ok");
  ASSERT_TRUE(now->contains(id));
  EXPECT_EQ(now->at(id).stamp, *given[place]);

  // The card's row goes behind the recorder's back after the read, and a call that writes for
  // the folder comes between: the preparation reads the record without it, and puts it back.
  ASSERT_NO_FATAL_FAILURE(open(edited, given, [&](ProjectHistoryStore& reopened) {
    CardObjectRecord without = *now;
    without.erase(id);
    ASSERT_EQ(outcome_text(update_card_object_record(root(), *now, without)), "ok");
    ASSERT_EQ(outcome_text(reopened.write_checkpoint(root(), edited)), "ok");
  }));
  auto after = read_card_object_record(root());
  ASSERT_EQ(outcome_text(after), "ok");
  EXPECT_EQ(*after, *now);
}

// An opening whose files all show their recorded stamps, but whose cards stand in another order,
// are fewer, or list an id twice, names the state the cards make: it writes the same files as
// without the history's caches, and the state the cursor names afterwards is that one.
TEST_F(ProjectHistoryStoreTest, AnOpeningOfRecordedFilesNamesTheCardsAsTheyStand) {
  const model::Project first = with_numbered_cards(sample_project(), 40);
  const model::Project recorded = with_body(first, "card-0003", "Body 3 rewritten.\n");
  // The place of the card whose id comes first in the order given.
  const auto by_id = [](const model::Project& project, auto before) {
    std::size_t found = 0;
    for (std::size_t place = 1; place < project.cards.size(); ++place) {
      if (before(project.cards[place].id.str(), project.cards[found].id.str())) found = place;
    }
    return found;
  };
  const auto remove_at = [](model::Project& project, CardFileStamps& stamps, std::size_t place) {
    project.cards.erase(project.cards.begin() + static_cast<std::ptrdiff_t>(place));
    stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(place));
  };
  struct Case {
    std::string what;
    std::function<void(model::Project&, CardFileStamps&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", [](model::Project&, CardFileStamps&) {}},
      {"the cards in another order",
       [](model::Project& project, CardFileStamps& stamps) {
         std::reverse(project.cards.begin(), project.cards.end());
         std::reverse(stamps.begin(), stamps.end());
       }},
      {"the file of the card first by id gone", [&](model::Project& project, CardFileStamps& stamps) {
         remove_at(project, stamps, by_id(project, std::less<>()));
       }},
      {"the file of the card last by id gone", [&](model::Project& project, CardFileStamps& stamps) {
         remove_at(project, stamps, by_id(project, std::greater<>()));
       }},
      {"a card listed twice with one stamp",
       [](model::Project& project, CardFileStamps& stamps) {
         project.cards.push_back(project.cards[5]);
         stamps.push_back(stamps[5]);
       }},
  };
  const CardFileStamps stamps = stamps_of(recorded);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.what);
    model::Project opened = recorded;
    CardFileStamps given = stamps;
    c.change(opened, given);
    // The step, two openings that record the files' stamps, then the opening of the files as
    // the case leaves them.
    const auto run = [&](const fs::path& folder, HistoryCaching caching) {
      model::testing::ScriptedIds ids;
      model::ScopedIdSource scoped_ids(ids);
      FixedClock clock(kStart);
      ScopedHistoryClock scoped_clock(clock);
      fs::create_directories(folder);
      {
        ProjectHistoryStore recorder(kOrigin, caching);
        ASSERT_EQ(outcome_text(recorder.ensure_history(folder, first)), "ok");
        ASSERT_EQ(outcome_text(recorder.record_change(folder, "Edit card", first, recorded)), "ok");
      }
      for (int opening = 0; opening < 3; ++opening) {
        const model::Project& project = opening < 2 ? recorded : opened;
        ProjectHistoryStore reopened(kOrigin, caching);
        reopened.read_before_loading(folder);
        ASSERT_EQ(outcome_text(reopened.ensure_loaded_history(folder, project, opening < 2 ? stamps : given)), "ok");
        ASSERT_EQ(outcome_text(reopened.record_external_changes(folder, project)), "ok");
      }
    };
    const fs::path cached = base() / ("cache-" + std::to_string(n));
    const fs::path afresh = base() / ("afresh-" + std::to_string(n));
    ASSERT_NO_FATAL_FAILURE(run(cached, HistoryCaching::on));
    ASSERT_NO_FATAL_FAILURE(run(afresh, HistoryCaching::none));
    EXPECT_EQ(history_files(cached), history_files(afresh));
    auto head_cursor = read_current_cursor(kOrigin, cached);
    ASSERT_EQ(outcome_text(head_cursor), "ok");
    auto head = cursor_head_blob(cached, *head_cursor);
    ASSERT_EQ(outcome_text(head), "ok");
    ASSERT_TRUE(head->has_value());
    auto state = materialize_snapshot(cached, **head);
    ASSERT_EQ(outcome_text(state), "ok");
    EXPECT_TRUE(files_hold_state(*state, ProjectSnapshot{opened, {}}));
    ASSERT_EQ(state->project.cards.size(), opened.cards.size());
    for (std::size_t place = 0; place < opened.cards.size(); ++place) {
      EXPECT_EQ(state->project.cards[place].id, opened.cards[place].id) << place;
    }
  }
}

TEST_F(ProjectHistoryStoreTest, CachedCardOrderFollowsReorderedAndRepeatedIds) {
  const model::Project p0 = sample_project();
  model::Project reordered = with_body(p0, "card-a", "Moved.\n");
  std::reverse(reordered.cards.begin(), reordered.cards.end());
  model::Project repeated = reordered;
  repeated.cards.push_back(repeated.cards.front());
  repeated.cards.back().set_body("The later one of the id.\n");
  model::Project fewer = repeated;
  fewer.cards.erase(fewer.cards.begin());
  fewer.cards.pop_back();
  const std::vector<model::Project> states = {p0, reordered, repeated, fewer, p0, repeated};
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "afresh", HistoryCaching::none, states, "Move card"));
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "cache", HistoryCaching::on, states, "Move card"));
  EXPECT_EQ(history_files(base() / "cache"), history_files(base() / "afresh"));
}

// Edits put back to a state two or more steps old, steps whose state before is not the one
// recorded last (another card changed in between, unrecorded), and a run of edits longer than a
// manifest chain write the same files through the cache as read afresh.
// Steps around a change of more than a megabyte (a checkpoint of the state before comes first)
// write the same files through the cache as read afresh, and the step after it starts from its
// state after, as without the jump.
TEST_F(ProjectHistoryStoreTest, CachedStatesFollowASizeJumpsCheckpoint) {
  const model::Project p0 = sample_project();
  const model::Project large = with_body(p0, "card-a", std::string(1'100'000, 'x') + "\n");
  const model::Project edited = with_body(large, "card-b", "Other.\n");
  const model::Project again = with_body(edited, "card-b", "Other again.\n");
  const std::vector<model::Project> states = {p0, large, edited, again, p0};
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "afresh", HistoryCaching::none, states, "Paste"));
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "cache", HistoryCaching::on, states, "Paste"));
  EXPECT_EQ(history_files(base() / "cache"), history_files(base() / "afresh"));
  auto operations = list_operations(base() / "cache");
  ASSERT_TRUE(operations);
  for (const HistoryOperation& operation : *operations) {
    if (!operation.parent_id) continue;
    const auto parent = std::find_if(operations->begin(), operations->end(),
                                     [&](const HistoryOperation& other) { return other.id == *operation.parent_id; });
    ASSERT_NE(parent, operations->end());
    EXPECT_EQ(operation.before_blob, parent->after_blob);
  }
}

TEST_F(ProjectHistoryStoreTest, CachedStatesFollowEditsPutBackAndUnrecordedChanges) {
  const model::Project p0 = sample_project();
  const model::Project a1 = with_body(p0, "card-a", "One.\n");
  const model::Project a2 = with_body(a1, "card-a", "Two.\n");
  const model::Project b1 = with_body(a1, "card-b", "Other.\n");
  const model::Project both = with_body(b1, "card-a", "Two.\n");
  // A card holding -0 is written out on every step (an equal card holding 0 is written apart).
  model::Project negative_zero = p0;
  negative_zero.cards[1].fields.insert_or_assign("mood", -0.0);
  const model::Project beside_negative_zero = with_body(negative_zero, "card-b", "Beside it.\n");
  // A card that changes beside its texts (copies of a project share them), and two cards that
  // trade places in the list.
  model::Project recoloured = p0;
  recoloured.cards[0].face_color_id = "red";
  model::Project swapped = recoloured;
  std::swap(swapped.cards[0], swapped.cards[1]);
  // (label, before, after) of each step after the first state is ensured; a run of edits of
  // one label merges into one operation whose state after is a delta on the one before.
  struct Step {
    std::string label;
    model::Project before;
    model::Project after;
  };
  std::vector<Step> steps = {{"Edit card · First", p0, a1},  {"Edit card · First", a1, a2},
                             {"Edit card · Second", a2, a1}, {"Edit card · First", a1, p0},
                             {"Edit card · Second", p0, a1}, {"Edit card · First", b1, both},
                             {"Edit card · Second", both, b1}, {"Edit card · First", a2, p0},
                             {"Edit card · Second", p0, p0}, {"Edit card · First", p0, negative_zero},
                             {"Edit card · Second", negative_zero, beside_negative_zero},
                             {"Edit card · First", beside_negative_zero, p0},
                             {"Card colour", p0, recoloured}, {"Move card", recoloured, swapped},
                             {"Card colour", swapped, p0}};
  model::Project run = p0;
  for (int i = 0; i < 34; ++i) {
    model::Project next = with_body(run, i % 2 == 0 ? "card-a" : "card-b", "Run " + std::to_string(i) + ".\n");
    steps.push_back({"Edit card · Run", run, next});
    run = std::move(next);
  }
  steps.push_back({"Edit card · Last", run, with_body(run, "card-a", "Last.\n")});
  auto record_in = [&](const fs::path& folder, HistoryCaching caching) {
    ScriptedRun scripted;
    ProjectHistoryStore store(kOrigin, caching);
    fs::create_directories(folder);  // a project folder is there before its history
    ASSERT_EQ(outcome_text(store.ensure_history(folder, p0)), "ok");
    for (const Step& step : steps) {
      ASSERT_EQ(outcome_text(store.record_change(folder, step.label, step.before, step.after)), "ok");
    }
    auto undone = store.undo(folder, steps.back().after);
    ASSERT_TRUE(undone && *undone);
    EXPECT_EQ(**undone, steps.back().before);
  };
  ASSERT_NO_FATAL_FAILURE(record_in(base() / "afresh", HistoryCaching::none));
  ASSERT_NO_FATAL_FAILURE(record_in(base() / "cache", HistoryCaching::on));
  EXPECT_EQ(history_files(base() / "cache"), history_files(base() / "afresh"));
}

// Undo from a project whose card went back, unrecorded, to a version the store named before
// takes that card from the state undone to, not from the project.
TEST_F(ProjectHistoryStoreTest, UndoFromAnUnrecordedRevertTakesTheRecordedCard) {
  const model::Project p0 = sample_project();
  const model::Project a1 = with_body(p0, "card-a", "One.\n");
  const model::Project ab = with_body(a1, "card-b", "Other.\n");
  model::Project reverted = ab;
  *reverted.card_by_id("card-a") = *p0.card_by_id("card-a");
  for (const HistoryCaching caching : {HistoryCaching::none, HistoryCaching::on}) {
    const fs::path folder = base() / (caching == HistoryCaching::on ? "cache" : "afresh");
    ProjectHistoryStore store(kOrigin, caching);
    fs::create_directories(folder);  // a project folder is there before its history
    ASSERT_EQ(outcome_text(store.ensure_history(folder, p0)), "ok");
    ASSERT_EQ(outcome_text(store.record_change(folder, "Edit card · First", p0, a1)), "ok");
    ASSERT_EQ(outcome_text(store.record_change(folder, "Edit card · Second", a1, ab)), "ok");
    auto undone = store.undo(folder, reverted);
    ASSERT_TRUE(undone && *undone);
    EXPECT_EQ(**undone, a1);
  }
}

// Steps that change, put back and remove boards and the shell, and boards holding -0 where an
// equal board held 0 (written apart), write the same files through the cache as read afresh.
TEST_F(ProjectHistoryStoreTest, CachedBoardsAndShellFollowEveryChange) {
  const model::Project p0 = sample_project();
  ASSERT_FALSE(p0.boards.empty());
  auto with_board = [](const model::Project& from, auto change) {
    model::Project next = from;
    change(next.boards.front());
    return next;
  };
  const model::Project renamed = with_board(p0, [](model::Board& board) { board.name = "Renamed"; });
  const model::Project zoom_zero = with_board(p0, [](model::Board& board) {
    board.timeline = model::TimelineState{};
    board.timeline->zoom = 0.0;
  });
  const model::Project zoom_negative_zero =
      with_board(zoom_zero, [](model::Board& board) { board.timeline->zoom = -0.0; });
  const model::Project spacing_zero =
      with_board(p0, [](model::Board& board) { board.settings.publish.theme_line_spacing = 0.0; });
  const model::Project spacing_negative_zero =
      with_board(spacing_zero, [](model::Board& board) { board.settings.publish.theme_line_spacing = -0.0; });
  model::Project without_board = p0;
  without_board.boards.erase(without_board.boards.begin());
  model::Project screenplay = p0;
  screenplay.screenplay_mode = !screenplay.screenplay_mode;
  const std::vector<model::Project> states = {
      p0,           renamed,       p0, zoom_zero, zoom_negative_zero, zoom_zero, spacing_zero, spacing_negative_zero,
      spacing_zero, without_board, p0, screenplay, p0,                renamed};
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "afresh", HistoryCaching::none, states, "Change board"));
  ASSERT_NO_FATAL_FAILURE(record_states_in(base() / "cache", HistoryCaching::on, states, "Change board"));
  EXPECT_EQ(history_files(base() / "cache"), history_files(base() / "afresh"));
}

// Undo and redo unpack only the objects the store does not hold from its own writes: a blob of
// an unchanged card damaged in place after the step is never opened by the caching store,
// while a store reading afresh fails on it. Either way a missing blob is an error.
TEST_F(ProjectHistoryStoreTest, UndoUnpacksOnlyWhatTheStoreDidNotWriteItself) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "Edited.\n");
  ensure(p0);
  record("Edit card · First", p0, p1);
  const fs::path unchanged = blob_file_path(root(), sha256_hex(json::to_compact(*p1.card_by_id("card-b"))));
  put(unchanged, "damaged in place");

  ProjectHistoryStore afresh(kOrigin, HistoryCaching::none);
  EXPECT_FALSE(afresh.undo(root(), p1).ok());
  auto undone = store_.undo(root(), p1);
  ASSERT_TRUE(undone.ok()) << outcome_text(undone);
  EXPECT_EQ(**undone, p0);
  auto redone = store_.redo(root(), p0);
  ASSERT_TRUE(redone.ok()) << outcome_text(redone);
  EXPECT_EQ(**redone, p1);

  // A blob that is gone is not taken from the cache.
  ASSERT_TRUE(fs::remove(unchanged));
  EXPECT_FALSE(store_.undo(root(), p1).ok());
}

// Records that undo and redo took from the cache (an unchanged card, a board, the shell) are not
// taken from it once their blob is gone: the next undo fails as a store reading afresh does.
TEST_F(ProjectHistoryStoreTest, RecordsReadBeforeAreNotTakenOnceTheirBlobIsGone) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "Edited.\n");
  for (const std::string object : {"card/card-b", "board/board-1", "shell"}) {
    SCOPED_TRACE(object);
    const fs::path folder = base() / ("gone-" + std::to_string(std::hash<std::string>{}(object)));
    ProjectHistoryStore store(kOrigin);
    fs::create_directories(folder);  // a project folder is there before its history
    ASSERT_EQ(outcome_text(store.ensure_history(folder, p0)), "ok");
    ASSERT_EQ(outcome_text(store.record_change(folder, "Edit card · First", p0, p1)), "ok");
    auto undone = store.undo(folder, p1);
    ASSERT_EQ(outcome_text(undone), "ok");
    ASSERT_EQ(outcome_text(store.redo(folder, **undone)), "ok");
    auto cursor = read_current_cursor(kOrigin, folder);
    ASSERT_TRUE(cursor.ok());
    auto step = read_operation(folder, *cursor->operation_id);
    ASSERT_TRUE(step.ok());
    auto objects = load_manifest_chain(folder, step->before_blob);
    ASSERT_TRUE(objects.ok());
    ASSERT_TRUE(fs::remove(blob_file_path(folder, objects->at(object))));
    EXPECT_FALSE(store.undo(folder, p1).ok());
  }
}

// A blob removed behind the store's back is written again, as a store reading afresh would.
TEST_F(ProjectHistoryStoreTest, ABlobRemovedBehindTheStoreIsWrittenAgain) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "Edited.\n");
  ensure(p0);
  record("Edit card · First", p0, p1);
  const std::string card_blob = sha256_hex(json::to_compact(*p1.card_by_id("card-a")));
  ASSERT_TRUE(fs::remove(blob_file_path(root(), card_blob)));
  ensure(p1);
  EXPECT_TRUE(fs::exists(blob_file_path(root(), card_blob)));
}

// The board and the shell, whose blobs a store learns once it has stored them, are written again
// when their blobs are removed behind its back, though neither changed.
TEST_F(ProjectHistoryStoreTest, ABoardOrShellBlobRemovedBehindTheStoreIsWrittenAgain) {
  struct Case {
    std::string object;
    std::function<std::string(const model::Project&)> bytes;
  };
  const std::vector<Case> cases{
      {"board", [](const model::Project& p) { return json::to_compact(p.boards.front()); }},
      {"shell",
       [](const model::Project& p) { return records::write_history_shell_compact(records::history_shell_from_project(p)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    fs::remove_all(history_dir(root()));
    ProjectHistoryStore store(kOrigin, HistoryCaching::on, std::make_shared<sqlite::ConnectionCache>());
    const model::Project p0 = sample_project();
    const model::Project p1 = with_body(p0, "card-a", "Edited once.\n");
    const model::Project p2 = with_body(p1, "card-a", "Edited twice.\n");
    const model::Project p3 = with_body(p2, "card-a", "Edited three times.\n");
    ASSERT_TRUE(store.ensure_history(root(), p0).ok());
    ASSERT_TRUE(store.record_change(root(), "Edit card · First", p0, p1).ok());
    ASSERT_TRUE(store.record_change(root(), "Edit card · First", p1, p2).ok());
    const fs::path blob = blob_file_path(root(), sha256_hex(c.bytes(p2)));
    ASSERT_TRUE(fs::remove(blob));
    ASSERT_TRUE(store.record_change(root(), "Edit card · First", p2, p3).ok());
    EXPECT_TRUE(fs::exists(blob));
  }
}

// An operation file another process adds within the same tick of the file system's clock as
// the store's own last file (the folder's time stays as it was) is indexed by the first
// preparation once the store's writes have paused for the settle window; until then an
// unchanged time is taken to show the folder as the store left it.
TEST_F(ProjectHistoryStoreTest, AnOperationAddedWithinTheSameFolderTimeIsIndexedOnceTheWritesPause) {
  const model::Project p0 = sample_project();
  const model::Project p1 = with_body(p0, "card-a", "Edited.\n");
  ensure(p0);
  record("Move card", p0, p1);
  const fs::path folder = history_operations_dir(root());
  const auto folder_time = fs::last_write_time(folder);
  const std::string blob = full_blob(p1);
  plant_operation("planted-2", blob, blob);
  fs::last_write_time(folder, folder_time);
  const auto planted_rows = [&] {
    auto connection = open_history_index(root());
    EXPECT_TRUE(connection.ok());
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection->handle(), "SELECT count(*) FROM operations WHERE id = 'planted-2'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const int rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return rows;
  };
  std::this_thread::sleep_for(OperationsSeen::kSettledAfter + std::chrono::milliseconds(200));
  ensure(p1);
  EXPECT_EQ(planted_rows(), 1);
  // The operation is read through the index as through the folder.
  EXPECT_EQ(read_operation(root(), "planted-2")->id, "planted-2");
}

// An operation file another process adds is indexed by the next ensure.
TEST_F(ProjectHistoryStoreTest, AnOperationAddedBehindTheStoreIsIndexed) {
  const model::Project p0 = sample_project();
  ensure(p0);
  const std::string blob = full_blob(p0);
  plant_operation("planted-1", blob, blob);
  ensure(p0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_index_path(root()).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM operations WHERE id = 'planted-1'", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

}  // namespace
}  // namespace norvi::history
