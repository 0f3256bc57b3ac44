// The history browser on real folders whose histories were written by the recorder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/recorder/project_history_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "history/tests/history_test_support.hpp"
#include "history/tests/project_test_support.hpp"

namespace norvi::history {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using records::HistoryEntryCard;

// 1,200,000 ms, the gap `step` leaves by default, so two edits of one card under the same label
// stay separate steps. The timeline test passes 1000 instead to get a merge.
constexpr UnixMillis kLater = 20 * 60 * 1000;  // past the merge window

// Drives the recorder as the application would: `start` opens a history for a project, then each
// `step` moves the clock on and records the change from `state_` to a new project. Tests read the
// result back through `store_`, or write record files beside it by hand. A step needs `start`
// first, since `state_` is its before state.
class HistoryBrowseTest : public HistoryFolderTest {
 protected:
  // The clock goes in after the base fixture is set up and comes out before the base is torn down,
  // so it is in place only while the folder exists.
  void SetUp() override {
    HistoryFolderTest::SetUp();
    scoped_clock_.emplace(clock_);
  }
  void TearDown() override {
    scoped_clock_.reset();
    HistoryFolderTest::TearDown();
  }

  // Records `after` as the next step from the last state, `gap` after the previous step.
  void step(std::string_view label, const model::Project& after, UnixMillis gap = kLater) {
    // The clock moves before the recording, so `gap` separates this step from the last one, and a
    // gap of 0 gives both the same millisecond.
    clock_.set(clock_.now_millis() + gap);
    // A failed ASSERT returns from this helper only: the test body carries on, with `state_` still
    // the project before the step.
    ASSERT_EQ(outcome_text(store_.record_change(root(), label, state_, after)), "ok");
    state_ = after;
  }

  // Opening a history adds no timeline entry; a test that calls this and then `step` twice sees
  // two entries.
  void start(const model::Project& project) {
    state_ = project;
    ASSERT_EQ(outcome_text(store_.ensure_history(root(), project)), "ok");
  }

  // Both dereferences are unchecked, so at least one step must have been recorded. The id changes
  // with the next step: tests that need a particular step's id take it right after recording it.
  std::string head_operation() { return *read_current_cursor(kOrigin, root())->operation_id; }

  // ASSERT cannot be used in a function that returns a value, so a failed listing is reported by
  // EXPECT and comes back as an empty list.
  std::vector<HistoryEntry> timeline() {
    auto entries = store_.list_timeline(root());
    EXPECT_EQ(outcome_text(entries), "ok");
    return entries.ok() ? *entries : std::vector<HistoryEntry>{};
  }

  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& entry : timeline()) out.push_back(entry.label);
    return out;
  }

  FixedClock clock_{kStart};
  // Declared before `store_`, whose initializer takes it: members are initialized in the order
  // they are declared.
  std::shared_ptr<sqlite::ConnectionCache> index_connections_ = std::make_shared<sqlite::ConnectionCache>();
  ProjectHistoryStore store_{kOrigin, HistoryCaching::on, index_connections_};
  // The project as last recorded. Tests copy it, change the copy and hand that to `step`; changing
  // it in place would lose the before state.
  model::Project state_;

 private:
  std::optional<ScopedHistoryClock> scoped_clock_;
};

TEST_F(HistoryBrowseTest, AFolderWithoutHistoryHasAnEmptyTimelineAndNoHits) {
  EXPECT_THAT(timeline(), IsEmpty());
  // Searching with no history is a success with no hits, not an error.
  auto hits = store_.search_history(root(), "card");
  ASSERT_EQ(outcome_text(hits), "ok");
  EXPECT_THAT(*hits, IsEmpty());
}

TEST_F(HistoryBrowseTest, TheTimelineListsEveryStepNewestFirstWithWhatItChanged) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "Draft one.\n"));
  // A second draft within the window merges: the first operation file stays, abandoned.
  step("Edit card · First", with_body(state_, "card-a", "Draft   two\nlines.\n"), 1000);
  model::Project renamed = state_;
  renamed.boards[0].name = "Plot, revised";
  step("Rename board", renamed);
  model::Project fewer = state_;
  fewer.cards.erase(fewer.cards.begin());  // "card-b" deleted
  // Taking the placement out changes the board too, which is why this step is expected to list
  // board-1 beside the deleted card.
  fewer.boards[0].columns[0].placements.erase(fewer.boards[0].columns[0].placements.begin());
  step("Trash card", fewer);
  model::Project field_only = state_;
  // A schema change touches neither a card nor a board, so its entry has a label and two empty
  // lists.
  field_only.fields.push_back(model::FieldSchema{"place", "Place", model::FieldKind::text()});
  step("Create field", field_only);

  const auto entries = timeline();
  // Five steps give five entries although the second merged into the first: the abandoned
  // operation is still listed.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].label, "Create field");
  EXPECT_THAT(entries[0].cards, IsEmpty());
  EXPECT_THAT(entries[0].boards, IsEmpty());
  EXPECT_EQ(entries[1].label, "Trash card");
  // A deleted card is shown as it was before the step, there being no later text to show.
  EXPECT_THAT(entries[1].cards, ElementsAre(HistoryEntryCard{"card-b", "Second", "The second card."}));
  EXPECT_THAT(entries[1].boards, ElementsAre(records::HistoryEntryBoard{"board-1", "Plot, revised"}));
  EXPECT_EQ(entries[2].label, "Rename board");
  EXPECT_THAT(entries[2].cards, IsEmpty());
  EXPECT_EQ(entries[3].label, "Edit card · First");
  // The excerpt puts runs of spaces and line breaks down to one space and drops the last: "Draft
  // two\nlines.\n" reads "Draft two lines."
  EXPECT_THAT(entries[3].cards, ElementsAre(HistoryEntryCard{"card-a", "First", "Draft two lines."}));
  EXPECT_EQ(entries[4].label, "Edit card · First");
  EXPECT_THAT(entries[4].cards, ElementsAre(HistoryEntryCard{"card-a", "First", "Draft one."}));
  for (const auto& entry : entries) EXPECT_FALSE(entry.snapshot);

  // After a restart (a new store that keeps nothing of this one's reading) the timeline and a
  // search read the same.
  ProjectHistoryStore restarted(kOrigin);
  auto again = restarted.list_timeline(root());
  ASSERT_EQ(outcome_text(again), "ok");
  EXPECT_EQ(*again, entries);
  EXPECT_EQ(outcome_text(restarted.search_history(root(), "draft")), "ok");
  EXPECT_EQ(*restarted.search_history(root(), "draft"), *store_.search_history(root(), "draft"));
}

// Steps recorded within one millisecond list in the order they were taken, whatever their ids.
TEST_F(HistoryBrowseTest, StepsOfOneMillisecondListNewestFirstAlongTheirParents) {
  // The first step moves the clock by the default gap and the four after it by 0, so all five
  // carry one time and only their parent links can order them.
  start(sample_project());
  step("Rename board", [&] {
    model::Project renamed = state_;
    renamed.boards[0].name = "One";
    return renamed;
  }());
  for (const char* name : {"Two", "Three", "Four", "Five"}) {
    model::Project renamed = state_;
    renamed.boards[0].name = name;
    step(std::string("Rename board · ") + name, renamed, 0);
  }
  EXPECT_THAT(labels(), ElementsAre("Rename board · Five", "Rename board · Four", "Rename board · Three",
                                    "Rename board · Two", "Rename board"));
}

TEST_F(HistoryBrowseTest, TagsOtherOriginsAndOddTimesSortAsStoredTimes) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  const std::string edit = head_operation();
  // Its blobs are reused below, so the hand-written operations name states that exist in this
  // folder.
  const HistoryOperation recorded = *read_operation(root(), edit);
  // A tag made at the same millisecond lists after the operation.
  auto tag = store_.create_snapshot_tag(root(), "  Before the rewrite \n", state_);
  ASSERT_EQ(outcome_text(tag), "ok");
  // Blanks and line breaks around the name are dropped before it is kept.
  EXPECT_EQ(tag->label, "Before the rewrite");
  EXPECT_TRUE(tag->snapshot);
  EXPECT_TRUE(tag->id.starts_with("tag:"));
  // Another installation's step, and one whose time is not a number.
  HistoryOperation other{"other-op", kOther, std::nullopt, "Move card", recorded.before_blob, recorded.after_blob,
                         unix_millis_text(clock_.now_millis() + 5)};
  // Written straight to the other origin's file, past `store_`, as if that installation had
  // recorded it.
  ASSERT_TRUE(store_history_operation(*operation_file_path(root(), kOther, other.id), other).ok());
  HistoryOperation odd = other;
  odd.id = "odd-op";
  odd.label = "Odd";
  odd.created_at = "12ab";
  ASSERT_TRUE(store_history_operation(*operation_file_path(root(), kOther, odd.id), odd).ok());

  // The other origin's step is 5 ms newer and comes first; the edit and the tag share a time, the
  // operation going ahead; "12ab" has no time to sort by and goes last.
  EXPECT_THAT(labels(), ElementsAre("Move card", "Edit card · First", "Before the rewrite", "Odd"));
}

TEST_F(HistoryBrowseTest, ADeltaThatRestatesAnUnchangedObjectListsOnlyWhatChanged) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  const HistoryOperation recorded = *read_operation(root(), head_operation());
  // The same step written by another installation whose delta also names "card-b" as it was.
  SnapshotManifest delta = *read_snapshot_manifest(root(), recorded.after_blob);
  // The test rests on the after manifest being a delta over the before state; with a full manifest
  // there would be nothing to restate.
  ASSERT_EQ(delta.base, recorded.before_blob);
  const std::string second = std::string(kCardObjectPrefix) + "card-b";
  // The object is looked up through the before state's whole chain, so the delta names exactly
  // what card-b already was. `emplace` leaves the delta's own entry for card-a alone.
  delta.objects.emplace(second, load_manifest_chain(root(), recorded.before_blob)->at(second));
  const auto restated = write_blob(root(), records::write_snapshot_manifest_compact(delta));
  ASSERT_TRUE(restated.ok());
  HistoryOperation other{"other-op", kOther, std::nullopt, "Edit card · First", recorded.before_blob, *restated,
                         unix_millis_text(clock_.now_millis() + 5)};
  ASSERT_TRUE(store_history_operation(*operation_file_path(root(), kOther, other.id), other).ok());

  const auto entries = timeline();
  ASSERT_EQ(entries.size(), 2u);
  // Both entries must name card-a alone, so being named in a delta is not enough to count as
  // changed.
  for (const auto& entry : entries) {
    EXPECT_THAT(entry.cards, ElementsAre(HistoryEntryCard{"card-a", "First", "One."})) << entry.id;
  }
}

TEST_F(HistoryBrowseTest, APointThatCannotBeReadSaysSoAndTheRestIsListed) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  step("Edit card · Second", with_body(state_, "card-b", "Two.\n"));
  // Read before the next step moves the head on.
  const HistoryOperation middle = *read_operation(root(), head_operation());
  step("Edit card · First", with_body(state_, "card-a", "Three.\n"));
  // The middle step's after manifest is damaged; the step after it names its state through it.
  put(blob_file_path(root(), middle.after_blob), "not a zip archive");

  EXPECT_THAT(labels(), ElementsAre("Edit card · First (this point cannot be read)",
                                    "Edit card · Second (this point cannot be read)", "Edit card · First"));
  EXPECT_FALSE(notices().empty());
}

// What each step changed is kept by the blobs of its states: a timeline listed once lists again
// from that record (here with a state it needs damaged since, which read afresh would not list),
// and a step whose file names other states is read from them again.
TEST_F(HistoryBrowseTest, AListedTimelineIsListedAgainFromTheRecordOfWhatEachStepChanged) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  const HistoryOperation first = *read_operation(root(), head_operation());
  step("Edit card · Second", with_body(state_, "card-b", "Two.\n"));
  const HistoryOperation second = *read_operation(root(), head_operation());
  const auto entries = timeline();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_THAT(entries[0].cards, ElementsAre(HistoryEntryCard{"card-b", "Second", "Two."}));

  put(blob_file_path(root(), second.after_blob), "not a zip archive");
  EXPECT_EQ(timeline(), entries);
  EXPECT_TRUE(notices().empty());
  // A new store lists the same entries, so the record outlives the store that made it.
  ProjectHistoryStore restarted(kOrigin);
  EXPECT_EQ(*restarted.list_timeline(root()), entries);

  // The first step's file rewritten to name one state before and after: it changed nothing.
  HistoryOperation unchanged = first;
  unchanged.after_blob = first.before_blob;
  // The file name has a part before the id, so the file is found by its ending.
  for (const fs::path& path : *list_dir_entries(history_operations_dir(root()))) {
    if (path.filename().string().ends_with("-" + first.id + ".json")) {
      ASSERT_TRUE(store_history_operation(path, unchanged).ok());
    }
  }
  const auto again = timeline();
  ASSERT_EQ(again.size(), 2u);
  // This step's after blob is still damaged; its entry can only come from the record, which the
  // other step's rewritten file leaves valid.
  EXPECT_EQ(again[0], entries[0]);
  EXPECT_EQ(again[1].label, "Edit card · First");
  EXPECT_THAT(again[1].cards, IsEmpty());
}

TEST_F(HistoryBrowseTest, SearchReportsEachTextAroundThePhraseOnceAtItsNewestChange) {
  start(sample_project());
  // The text around the phrase reaches 40 bytes past it: what follows the first line is outside.
  const std::string line = "The lighthouse keeper waited on the rocks for a long, long time.\n";
  step("Edit card · First", with_body(state_, "card-a", line));
  step("Edit card · Second", with_body(state_, "card-b", "Nothing to see.\n"));
  step("Edit card · First", with_body(state_, "card-a", line + "More text.\n"));
  const std::string newest_same = head_operation();
  step("Edit card · First", with_body(state_, "card-a", "A new lighthouse keeper came.\n"));
  const std::string newest = head_operation();

  // The phrase is matched without its outer blanks and without regard to case.
  auto hits = store_.search_history(root(), "  LIGHTHOUSE Keeper ");
  ASSERT_EQ(outcome_text(hits), "ok");
  // Three steps on card-a contain the phrase, but the first and third have the same text around it
  // and count as one hit, under the later step.
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].entry_id, newest);
  // The line break shows as a space and stays at the end, unlike in the timeline's excerpts.
  EXPECT_EQ((*hits)[0].card, (HistoryEntryCard{"card-a", "First", "A new lighthouse keeper came. "}));
  EXPECT_EQ((*hits)[1].entry_id, newest_same);
  // 4 bytes before the phrase, 17 of the phrase and 40 after it make 61 of the line's 65, so the
  // text added on the next line never reaches the excerpt.
  EXPECT_EQ((*hits)[1].card.excerpt, line.substr(0, 4 + 17 + 40));

  auto none = store_.search_history(root(), "   ");
  ASSERT_EQ(outcome_text(none), "ok");
  EXPECT_THAT(*none, IsEmpty());
}

TEST_F(HistoryBrowseTest, SnapshotTagsNeedANameAndRebuildTheirState) {
  const model::Project project = sample_project();
  const std::vector<std::pair<std::string, std::string>> refused = {
      {" \t ", "cannot write project history: a snapshot needs a name"},
      {" " + std::string(1001, 't') + " ",
       "cannot write project history: a snapshot name is too long (at most 1000 characters)"},
  };
  for (const auto& [name, answer] : refused) {
    EXPECT_EQ(outcome_text(store_.create_snapshot_tag(root(), name, project)), answer);
  }
  // A refused name leaves nothing behind, not even the history folder.
  EXPECT_FALSE(fs::exists(history_dir(root())));

  // No operation yet: the tag targets a fresh full snapshot with every body.
  auto tag = store_.create_snapshot_tag(root(), "First light", project);
  ASSERT_EQ(outcome_text(tag), "ok");
  auto rebuilt = store_.project_at_history_point(root(), tag->id);
  ASSERT_EQ(outcome_text(rebuilt), "ok");
  EXPECT_EQ(rebuilt->project, project);

  // The "tag:" prefix marks the id as a tag's; the message names what follows it.
  auto unknown = store_.project_at_history_point(root(), "tag:nope");
  EXPECT_EQ(outcome_text(unknown), "project history is malformed: snapshot nope is missing");
}

TEST_F(HistoryBrowseTest, CopyingAHistoryTakesTheChainUpToThePoint) {
  start(sample_project());
  put(root() / "attachments" / "map.png", "picture");
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  const model::Project after_first = state_;
  step("Edit card · Second", with_body(state_, "card-b", "Two.\n"));
  // Taken before the third step, which the copy must leave out.
  const std::string point = head_operation();
  const model::Project at_point = state_;
  auto tag = store_.create_snapshot_tag(root(), "Here", state_);
  ASSERT_EQ(outcome_text(tag), "ok");
  step("Edit card · First", with_body(state_, "card-a", "Three, after the point.\n"));

  // The copy's files hold the point's project under an id and a name of its own.
  const fs::path target = base() / "copy";
  ProjectSnapshot written{at_point, {{"attachments/map.png", "picture"}}};
  // Only the project written to the copy's folder gets the new id and name; the recorded states
  // keep the original ones.
  written.project.id = "copy-id";
  written.project.name = "Copy";
  put(target / "attachments" / "map.png", "picture");
  ASSERT_EQ(outcome_text(store_.copy_history_to_project(root(), point, target, written)), "ok");
  // The two steps up to the point, without the one after it.
  EXPECT_EQ(names_in(history_operations_dir(target)).size(), 2u);
  EXPECT_EQ(names_in(history_tags_dir(target)).size(), 1u);
  ASSERT_EQ(names_in(history_cursors_dir(target)).size(), 1u);
  auto cursor = read_current_cursor(kOrigin, target);
  ASSERT_EQ(outcome_text(cursor), "ok");
  EXPECT_EQ(cursor->operation_id, point);
  EXPECT_TRUE(cursor->aligned_blob.has_value());
  EXPECT_FALSE(store_.remembers(target));
  // Opened on this installation, the copy is what its history recorded.
  {
    ProjectHistoryStore opened(kOrigin);
    ASSERT_EQ(outcome_text(opened.record_external_changes(target, written.project)), "ok");
    // Still two: the new id and name are not taken for an outside edit and recorded as a step.
    EXPECT_EQ(names_in(history_operations_dir(target)).size(), 2u);
  }
  EXPECT_EQ(read_history_format(target), 3u);
  auto rebuilt = store_.project_at_history_point(target, point);
  ASSERT_EQ(outcome_text(rebuilt), "ok");
  // Equal to the source's project, so the rebuilt state carries the original id and name rather
  // than "copy-id" and "Copy".
  EXPECT_EQ(rebuilt->project, at_point);
  EXPECT_EQ(rebuilt->side_files.at("attachments/map.png"), "picture");
  // The copied history undoes as far as the point's chain goes.
  ProjectHistoryStore copy(kOrigin);
  auto undone = copy.undo(target, at_point);
  ASSERT_EQ(outcome_text(undone), "ok");
  // One dereference opens the outcome, the other the optional project within it.
  EXPECT_EQ(**undone, after_first);
}

TEST_F(HistoryBrowseTest, ACraftedRecordNameIsNotCopiedAsAPath) {
  start(sample_project());
  step("Edit card · First", with_body(state_, "card-a", "One.\n"));
  const HistoryOperation recorded = *read_operation(root(), head_operation());
  // A file whose fields would name a path outside the copy's folder.
  HistoryOperation crafted = recorded;
  crafted.id = "crafted";
  crafted.origin_id = "../../../escaped";
  // Hangs the crafted operation on the real step, giving the copy a chain to follow from it.
  crafted.parent_id = recorded.id;
  crafted.created_at = unix_millis_text(clock_.now_millis() + 1);
  // Written by hand under a harmless file name: the path is only in the origin field, and
  // `operation_file_path` is not involved.
  put(history_operations_dir(root()) / "x-1-crafted.json",
      json::to_pretty_text(json::to_value(crafted)));
  // The file was added behind the store's back, so the index is rebuilt to take it in.
  ASSERT_EQ(outcome_text(rebuild_history_index(root())), "ok");

  const fs::path target = base() / "copy";
  auto copied = store_.copy_history_to_project(root(), "crafted", target, ProjectSnapshot{state_, {}});
  EXPECT_EQ(outcome_text(copied),
            "project history is malformed: operation \"crafted\" cannot be copied: invalid record name");
  EXPECT_FALSE(fs::exists(base() / "escaped"));
  // Beyond the one path checked above, everything under the base folder must lie in the source,
  // the target or the cache.
  for (const auto& entry : fs::recursive_directory_iterator(base())) {
    EXPECT_TRUE(entry.path().string().starts_with(root().string()) ||
                entry.path().string().starts_with(target.string()) ||
                entry.path().string().starts_with((base() / "cache").string()))
        << entry.path();
  }
}

}  // namespace
}  // namespace norvi::history
