// Timeline boards, their labels, periods, cards and view, timelines from drafts, and saved
// filters through the real workspace, store and history on temporary folders.

#include "workspace/board_ops.hpp"
#include "workspace/filter_ops.hpp"
#include "workspace/tests/board_test_support.hpp"
#include "workspace/timeline_ops.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Opens a project whose only board is Story and which has no cards or fields, so the tests can
// check for exact lists. The helpers read the project again after each command, because a copy
// taken earlier does not follow later changes. The saved filter tests use the same fixture under
// another name.
class TimelineOpsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    fs::create_directories(base_ / "data");  // the recycle bin lives there
    root_ = create("Novel");
    // The id is kept now, while Story is the first and only board; a board made later may sort
    // ahead of it.
    story_ = project_of("main").boards.front().id;
  }

  std::string new_timeline(std::string_view name) {
    // The helper returns a value, so it cannot use ASSERT_EQ, which leaves the function with a
    // plain return.
    EXPECT_EQ(outcome(create_timeline(*workspace_, "main", name)), "ok");
    // The last board is the new one only if its name sorts after "Story", as "Time" does. A
    // timeline named "Act" would stand first and this would return Story's id.
    return project_of("main").boards.back().id;  // no custom order: by name, so look it up
  }
  // Gives an empty id when no board has the name.
  std::string id_of_board(const std::string& name) {
    for (const model::Board& board : project_of("main").boards) {
      if (board.name == name) return board.id;
    }
    return {};
  }
  // A card on the Story board; its id.
  std::string story_card(const std::string& title) {
    EXPECT_EQ(outcome(add_card("main", title, title + " happens.")), "ok");
    return project_of("main").cards.back().id;
  }
  // The items of a timeline as "L:<text>" for labels and the card titles.
  std::vector<std::string> items_of(const std::string& board) {
    // Kept in a variable because the board pointer below points into it.
    const model::Project project = project_of("main");
    std::vector<std::string> items;
    const model::Board* found = project.board_by_id(board);
    // An unknown board and a board without a timeline both read as having no items.
    if (found == nullptr || !found->timeline) return items;
    for (const model::TimelineItem& item : found->timeline->items) {
      if (const auto* label = std::get_if<model::TimelineLabel>(&item)) {
        items.push_back("L:" + label->text);
      } else {
        items.push_back(project.card_by_id(std::get<model::TimelineCardItem>(item).card_id)->title);
      }
    }
    return items;
  }
  // The first label with the text wins, and the id is empty when there is none. The board has to
  // be an existing timeline, as it is used without a check.
  std::string label_id(const std::string& board, const std::string& text) {
    const model::Project project = project_of("main");
    for (const model::TimelineItem& item : project.board_by_id(board)->timeline->items) {
      if (const auto* label = std::get_if<model::TimelineLabel>(&item); label && label->text == text) return label->id;
    }
    return {};
  }

  fs::path root_;
  std::string story_;
};

TEST_F(TimelineOpsTest, ANewTimelineGetsAFreeNameAndTheDefaultState) {
  // The window "nobody" has no project, so this answer shows that the name is checked before the
  // session is looked up.
  EXPECT_EQ(outcome(create_timeline(*workspace_, "nobody", " \t")), "Timeline name is required");
  // Names are trimmed, and a taken one gets the next free number. "plot" is free because case
  // counts, so the last "Plot" finds "Plot" and "Plot 2" taken and becomes "Plot 3".
  for (const char* name : {" Plot ", "Plot", "plot", "Plot"}) {
    ASSERT_EQ(outcome(create_timeline(*workspace_, "main", name)), "ok");
  }
  // Boards sort with capitals before small letters, which puts "plot" after "Story".
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Plot", "Plot 2", "Plot 3", "Story", "plot"));
  const model::Board timeline = project_of("main").boards.front();
  EXPECT_TRUE(timeline.is_timeline());
  EXPECT_TRUE(timeline.columns.empty());
  EXPECT_EQ(timeline.role, std::nullopt);
  ASSERT_TRUE(timeline.timeline.has_value());
  EXPECT_EQ(*timeline.timeline, model::TimelineState{});

  // With a custom order it comes last, in the order too.
  ASSERT_EQ(outcome(reorder_boards(*workspace_, "main", [&] {
              std::vector<std::string> ids;
              for (const model::Board& board : project_of("main").boards) ids.push_back(board.id);
              return ids;
            }())),
            "ok");
  // By name "Act" would stand first. The ids were sent above in the order they already had, and
  // that is enough to give the project an order of its own.
  ASSERT_EQ(outcome(create_timeline(*workspace_, "main", "Act")), "ok");
  const model::Project project = project_of("main");
  EXPECT_EQ(project.boards.back().name, "Act");
  EXPECT_EQ(project.board_order->back(), project.boards.back().id);
}

// A period is a label with the cards after it, up to the next label or the end. Moving a period
// takes its cards along.
TEST_F(TimelineOpsTest, LabelsAndPeriods) {
  const std::string t = new_timeline("Time");
  const std::string a = story_card("a");
  const std::string b = story_card("b");
  const std::string c = story_card("c");
  // The blank text is reported although Story is no timeline either: the text is checked before
  // the board.
  EXPECT_EQ(outcome(add_timeline_label(*workspace_, "main", story_, "   ", std::nullopt)),
            "timeline label text is required");
  EXPECT_EQ(outcome(add_timeline_label(*workspace_, "main", story_, "L1", std::nullopt)), "board is not a timeline");
  EXPECT_EQ(outcome(add_timeline_label(*workspace_, "main", "nope", "L1", std::nullopt)), "board not found");
  ASSERT_EQ(outcome(add_timeline_label(*workspace_, "main", t, "  L2 ", std::nullopt)), "ok");
  // Each card goes directly before L2, so a and then b end up as a, b, L2.
  for (const std::string& card : {a, b}) {
    ASSERT_EQ(outcome(place_card_on_timeline(*workspace_, "main", t, card, label_id(t, "L2"))), "ok");
  }
  // The anchor may be a card as well as a label; here the label goes before a. With no anchor, as
  // for c below, the item goes to the end.
  ASSERT_EQ(outcome(add_timeline_label(*workspace_, "main", t, "L1", a)), "ok");
  ASSERT_EQ(outcome(place_card_on_timeline(*workspace_, "main", t, c, std::nullopt)), "ok");
  ASSERT_THAT(items_of(t), ElementsAre("L:L1", "a", "b", "L:L2", "c"));
  EXPECT_EQ(outcome(add_timeline_label(*workspace_, "main", t, "X", std::string("nope"))), "timeline item not found");
  const std::string l1 = label_id(t, "L1");
  const std::string l2 = label_id(t, "L2");
  EXPECT_EQ(l1.size(), 21u);
  EXPECT_NE(l1, l2);

  // The id is that of a card on this timeline, which is an item but not a label.
  EXPECT_EQ(outcome(rename_timeline_label(*workspace_, "main", t, a, "A")), "timeline label not found");
  EXPECT_EQ(outcome(rename_timeline_label(*workspace_, "main", t, l1, "")), "timeline label text is required");
  const auto files = folder_files(root_);
  // The text trims to what the label already says, so no file may change.
  ASSERT_EQ(outcome(rename_timeline_label(*workspace_, "main", t, l1, " L1  ")), "ok");
  EXPECT_EQ(folder_files(root_), files);

  struct Move {
    std::string label;
    std::optional<std::string> before;
    std::string answer;
    std::vector<std::string> items;  // after the move; the move is undone before the next one
  };
  // From L1 a b, L2 c, moving L1 to the end gives L2 c, L1 a b, and moving L2 before L1 gives the
  // same. A period cannot go before its own label or one of its own cards, since these move with
  // it and leave no place to aim at.
  const std::vector<Move> moves{
      {l1, std::nullopt, "ok", {"L:L2", "c", "L:L1", "a", "b"}},
      {l2, l1, "ok", {"L:L2", "c", "L:L1", "a", "b"}},
      {l1, l2, "ok", {"L:L1", "a", "b", "L:L2", "c"}},  // where it stands: no change
      {l1, a, "timeline item not found", {"L:L1", "a", "b", "L:L2", "c"}},
      {l1, l1, "timeline item not found", {"L:L1", "a", "b", "L:L2", "c"}},
      {a, std::nullopt, "timeline label not found", {"L:L1", "a", "b", "L:L2", "c"}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.label + " before " + m.before.value_or("the end"));
    const auto unmoved = folder_files(root_);
    EXPECT_EQ(outcome(move_timeline_period(*workspace_, "main", t, m.label, m.before)), m.answer);
    EXPECT_THAT(items_of(t), ElementsAreArray(m.items));
    // Undo runs only when the move wrote something. After a refused or empty move there is no step
    // for it, and an undo would take back the placing of c instead.
    if (folder_files(root_) != unmoved) {
      ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    }
    // Every row starts from the same files, which is why the expected lists can all be traced from
    // one order.
    EXPECT_EQ(folder_files(root_), unmoved);
  }

  // A card before the first label belongs to no period.
  ASSERT_EQ(outcome(move_timeline_card(*workspace_, "main", t, c, l1)), "ok");
  ASSERT_THAT(items_of(t), ElementsAre("c", "L:L1", "a", "b", "L:L2"));
  // Taking out L1 a b leaves c, L2. Put before c, the period is followed by c, which now belongs
  // to L1.
  ASSERT_EQ(outcome(move_timeline_period(*workspace_, "main", t, l1, c)), "ok");
  EXPECT_THAT(items_of(t), ElementsAre("L:L1", "a", "b", "c", "L:L2"));
  // A label followed by a label is a period of its own.
  ASSERT_EQ(outcome(move_timeline_period(*workspace_, "main", t, l2, l1)), "ok");
  // L2 had no cards after it, so it moves alone and L1 keeps a, b and c.
  EXPECT_THAT(items_of(t), ElementsAre("L:L2", "L:L1", "a", "b", "c"));
  EXPECT_EQ(project_of("main").board_by_id(t)->timeline->zoom, 1.0);
}

TEST_F(TimelineOpsTest, PlacingACardGivesItAStoryDateOnce) {
  const std::string t = new_timeline("Time");
  const std::string a = story_card("a");
  const std::string b = story_card("b");
  // These four calls fix the order of the checks: card, board, kind of board, anchor. With both
  // ids unknown, the card is the one reported.
  EXPECT_EQ(outcome(place_card_on_timeline(*workspace_, "main", "nope", "nope", std::nullopt)), "card not found");
  EXPECT_EQ(outcome(place_card_on_timeline(*workspace_, "main", "nope", a, std::nullopt)), "board not found");
  EXPECT_EQ(outcome(place_card_on_timeline(*workspace_, "main", story_, a, std::nullopt)), "board is not a timeline");
  // A card that is not yet on the timeline cannot be its own anchor.
  EXPECT_EQ(outcome(place_card_on_timeline(*workspace_, "main", t, a, a)), "timeline item not found");
  // Refused placements must not leave the story date field behind.
  EXPECT_TRUE(project_of("main").fields.empty());

  const auto files = folder_files(root_);
  ASSERT_EQ(outcome(place_card_on_timeline(*workspace_, "main", t, a, std::nullopt)), "ok");
  model::Project project = project_of("main");
  ASSERT_EQ(project.fields.size(), 1u);
  EXPECT_EQ(project.fields.front().label, "Story date");
  EXPECT_EQ(project.fields.front().key, "storydate");
  // The card gets an empty value rather than none, so the field is there to be filled in.
  EXPECT_EQ(project.card_by_id(a)->fields.at("storydate"), model::FieldValue(std::string()));

  // The undo takes back the field and the card's value with the placement, file for file.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(folder_files(root_), files);
  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");

  // A card that has a date keeps it; a placed card moves and stands once.
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& p) -> WorkspaceStatus {
              p.card_by_id(b)->fields.insert_or_assign("storydate", model::FieldValue(std::string("Spring")));
              return {};
            }, ChangeOptions::recorded("Date"))),
            "ok");
  // Placing b before a gives b, a; moving a before b then gives a, b, with each card listed once.
  ASSERT_EQ(outcome(place_card_on_timeline(*workspace_, "main", t, b, a)), "ok");
  ASSERT_EQ(outcome(move_timeline_card(*workspace_, "main", t, a, b)), "ok");
  EXPECT_THAT(items_of(t), ElementsAre("a", "b"));
  project = project_of("main");
  EXPECT_EQ(project.card_by_id(b)->fields.at("storydate"), model::FieldValue(std::string("Spring")));
  // The field made by the first placement is used again, not added a second time.
  EXPECT_EQ(project.fields.size(), 1u);
}

TEST_F(TimelineOpsTest, ACardMadeOnATimelineStandsLast) {
  const std::string t = new_timeline("Time");
  // As with timelines, a blank name is reported before the missing session.
  EXPECT_EQ(outcome(create_card_on_timeline(*workspace_, "nobody", t, "  ")), "Card name is required");
  EXPECT_EQ(outcome(create_card_on_timeline(*workspace_, "main", "nope", "Lost")), "board not found");
  EXPECT_EQ(outcome(create_card_on_timeline(*workspace_, "main", story_, "Lost")), "board is not a timeline");
  // The command makes a card and places it. When the board is refused, no card may remain without
  // a place.
  EXPECT_TRUE(project_of("main").cards.empty());
  ASSERT_EQ(outcome(create_card_on_timeline(*workspace_, "main", t, " First ")), "ok");
  ASSERT_EQ(outcome(create_card_on_timeline(*workspace_, "main", t, "Second")), "ok");
  EXPECT_THAT(items_of(t), ElementsAre("First", "Second"));
  // Read from disk, so the cards are saved as well as placed, and the name is stored trimmed.
  EXPECT_THAT(card_titles(on_disk(root_)), ElementsAre("First", "Second"));
}

TEST_F(TimelineOpsTest, TheViewIsSavedWithoutAnUndoStep) {
  const std::string t = new_timeline("Time");
  // Story exists but is no timeline; this command gives one answer for that, unlike the commands
  // above with their two.
  EXPECT_EQ(outcome(update_timeline_view(*workspace_, "main", story_, model::TimelineOrientation::Horizontal, 1.0,
                                         std::nullopt)),
            "timeline board not found");
  const auto files = folder_files(root_);
  // These are the values a new timeline already has, so nothing is written.
  ASSERT_EQ(outcome(update_timeline_view(*workspace_, "main", t, model::TimelineOrientation::Vertical, 1.0,
                                         std::nullopt)),
            "ok");
  EXPECT_EQ(folder_files(root_), files);

  const model::TimelineFieldFilter filter{"storydate", {"Spring"}};
  ASSERT_EQ(outcome(update_timeline_view(*workspace_, "main", t, model::TimelineOrientation::Horizontal, 7.5, filter)),
            "ok");
  const model::TimelineState state = *on_disk(root_).board_by_id(t)->timeline;
  EXPECT_EQ(state.orientation, model::TimelineOrientation::Horizontal);
  EXPECT_EQ(state.zoom, 7.5);
  EXPECT_EQ(state.field_filter, filter);
  // Looks for the board's file by the id inside it, so the test does not depend on how board files
  // are named. The result is empty when no file matches.
  const auto board_file = [&] {
    for (const auto& [path, text] : folder_files(root_)) {
      if (path.starts_with("boards/") && text.find(t) != std::string::npos) return text;
    }
    return std::string();
  };
  EXPECT_THAT(board_file(), HasSubstr("\"fieldFilter\""));
  ASSERT_EQ(outcome(update_timeline_view(*workspace_, "main", t, model::TimelineOrientation::Horizontal, 7.5,
                                         std::nullopt)),
            "ok");
  // Without a filter the key is left out of the file altogether. The check for its presence above
  // shows that the lambda finds the right file, as an empty text would pass here too.
  EXPECT_THAT(board_file(), ::testing::Not(HasSubstr("fieldFilter")));

  // The one undo step is the timeline's creation.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // One undo removes the whole timeline: had the view changes been recorded, it would have taken
  // back only the last of them.
  EXPECT_EQ(project_of("main").board_by_id(t), nullptr);
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(TimelineOpsTest, ADraftBecomesANewTimeline) {
  const std::string a = story_card("a");
  const std::string b = story_card("b");
  // The draft holds the awkward cases: a card listed twice with different dates, a date of blanks,
  // and an issue without a message.
  const model::TimelineDraft draft{
      {model::TimelineDraftLabel{"Spring"}, model::TimelineDraftCard{a, std::string("March"), std::nullopt},
       model::TimelineDraftCard{b, std::string("  "), std::nullopt},
       model::TimelineDraftCard{a, std::string("April"), std::nullopt}},
      {model::TimelineIssue{"  ", {a}}, model::TimelineIssue{"b is late", {b}}}};

  WorkspaceResult<records::TimelineApplyResult> first = apply_generated_timeline(*workspace_, "main", story_, draft);
  ASSERT_EQ(outcome(first), "ok");
  EXPECT_EQ(first->board_id, id_of_board("Timeline"));
  EXPECT_EQ(open_state(first->state).project().board_by_id(first->board_id)->name, "Timeline");
  // The second entry for a is dropped, so the card stands once, at its first place.
  EXPECT_THAT(items_of(first->board_id), ElementsAre("L:Spring", "a", "b"));
  // The issue with the blank message is kept, along with its card.
  ASSERT_EQ(first->issues.size(), 2u);
  EXPECT_THAT(first->issues[0].card_ids, ElementsAre(a));
  EXPECT_EQ(first->issues[1].message, "b is late");

  WorkspaceResult<records::TimelineApplyResult> second = apply_generated_timeline(*workspace_, "main", story_, draft);
  ASSERT_EQ(outcome(second), "ok");
  // The same draft can be applied again. It makes another board and, with "Timeline" taken, gets
  // the next free name.
  EXPECT_EQ(project_of("main").board_by_id(second->board_id)->name, "Timeline 2");

  // Refusals make no board.
  const auto files = folder_files(root_);
  // The draft is refused as a whole when one card is not on the source board.
  const model::TimelineDraft foreign{{model::TimelineDraftCard{"nope", std::nullopt, std::nullopt}}, {}};
  EXPECT_EQ(outcome(apply_generated_timeline(*workspace_, "main", story_, foreign)),
            "Timeline draft card nope is not on the source Story board.");
  EXPECT_EQ(outcome(apply_generated_timeline(*workspace_, "main", "nope", draft)), "Source Story board was not found.");
  // The source given here is the timeline made above, which has no Story role and is no kanban
  // board.
  EXPECT_EQ(outcome(apply_generated_timeline(*workspace_, "main", first->board_id, draft)),
            "Source board must be a Story-role kanban board.");
  EXPECT_EQ(folder_files(root_), files);

  // One undo step per timeline.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // The newest timeline goes and the first stays, so the refused drafts in between left no undo
  // step.
  EXPECT_EQ(project_of("main").board_by_id(second->board_id), nullptr);
  EXPECT_NE(project_of("main").board_by_id(first->board_id), nullptr);
}

TEST_F(TimelineOpsTest, ADraftOfLabelsAddsNoStoryDateField) {
  WorkspaceResult<records::TimelineApplyResult> applied =
      apply_generated_timeline(*workspace_, "main", story_, {{model::TimelineDraftLabel{"Only"}}, {}});
  ASSERT_EQ(outcome(applied), "ok");
  EXPECT_THAT(items_of(applied->board_id), ElementsAre("L:Only"));
  // The field comes with the first placed card; a timeline of labels alone has no use for it.
  EXPECT_TRUE(project_of("main").fields.empty());
}

// ---- Saved filters

using FilterOpsTest = TimelineOpsTest;

// Criteria are not checked against the project: an unknown field, an unknown board and a repeated
// criterion are all stored in the order given.
TEST_F(FilterOpsTest, FiltersAreStoredAsGiven) {
  const std::vector<model::FilterCriterion> criteria{
      model::criterion::FieldMatch{"no-such-field", model::FieldMatchKind::StartsWith, "Sp"},
      model::criterion::OnBoard{"no-such-board"}, model::criterion::NotOnAnyBoard{},
      model::criterion::NotOnAnyBoard{}};
  EXPECT_EQ(outcome(create_filter(*workspace_, "nobody", "   ", criteria)), "Filter name is required");
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "  Act One  ", criteria)), "ok");
  // Filters may share a name and are told apart by id, whereas a second timeline of the same name
  // would be numbered.
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "Act One", {})), "ok");
  const model::Project project = on_disk(root_);
  ASSERT_EQ(project.filters.size(), 2u);
  EXPECT_EQ(project.filters[0].name, "Act One");
  EXPECT_EQ(project.filters[0].criteria, criteria);
  EXPECT_TRUE(project.filters[1].criteria.empty());
  EXPECT_NE(project.filters[0].id, project.filters[1].id);
  EXPECT_EQ(project.filters, project_of("main").filters);
}

TEST_F(FilterOpsTest, UpdateAndRenameKeepTheIdAndThePlace) {
  const std::vector<model::FilterCriterion> criteria{model::criterion::NotOnAnyBoard{}};
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "First", criteria)), "ok");
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "Second", {})), "ok");
  const std::string first = project_of("main").filters[0].id;

  EXPECT_EQ(outcome(rename_filter(*workspace_, "main", "nope", "X")), "filter not found");
  EXPECT_EQ(outcome(update_filter(*workspace_, "main", "nope", "X", {})), "filter not found");
  EXPECT_EQ(outcome(update_filter(*workspace_, "main", first, " ", {})), "Filter name is required");
  const auto files = folder_files(root_);
  // After trimming, both calls send what the filter already holds, so neither writes a file.
  ASSERT_EQ(outcome(update_filter(*workspace_, "main", first, " First", criteria)), "ok");
  ASSERT_EQ(outcome(rename_filter(*workspace_, "main", first, "First ")), "ok");
  EXPECT_EQ(folder_files(root_), files);

  ASSERT_EQ(outcome(update_filter(*workspace_, "main", first, "Loose", {model::criterion::OnBoard{story_}})), "ok");
  ASSERT_EQ(outcome(rename_filter(*workspace_, "main", first, "Looser")), "ok");
  const model::Project project = project_of("main");
  // The filter keeps its id and its place ahead of "Second" although its name now sorts after it.
  EXPECT_EQ(project.filters[0].id, first);
  EXPECT_EQ(project.filters[0].name, "Looser");
  EXPECT_EQ(project.filters[0].criteria, (std::vector<model::FilterCriterion>{model::criterion::OnBoard{story_}}));
  EXPECT_EQ(project.filters[1].name, "Second");
  // The update and the rename are separate steps, so it takes two undos to get back to the files
  // as they were.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(folder_files(root_), files);
}

TEST_F(FilterOpsTest, DeletingAFilterMovesItsFileToTheRecycleBin) {
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "Gone", {})), "ok");
  ASSERT_EQ(outcome(create_filter(*workspace_, "main", "Missing", {})), "ok");
  const model::Project project = project_of("main");
  // The filter id is valid, so the missing session is the reason for this refusal.
  EXPECT_EQ(outcome(delete_filter(*workspace_, "nobody", project.filters[0].id)), kNoProjectOpenText);
  EXPECT_EQ(outcome(delete_filter(*workspace_, "main", "nope")), "filter not found");

  const auto files = folder_files(root_);
  ASSERT_EQ(outcome(delete_filter(*workspace_, "main", project.filters[0].id)), "ok");
  EXPECT_EQ(project_of("main").filters.size(), 1u);
  EXPECT_EQ(names_in(root_ / "filters").size(), 1u);
  // The bin lies under the data folder made in SetUp, which keeps the test out of the user's own
  // recycle bin.
  EXPECT_EQ(names_in(base_ / "data" / "Trash" / "files").size(), 1u);
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // The undo has to restore the deleted file under its old name and with the same content.
  EXPECT_EQ(folder_files(root_), files);

  // A filter whose file was removed from outside is read as gone before anything is written.
  for (const std::string& name : names_in(root_ / "filters")) {
    // The file is found by the id in its text, so the test needs no rule for file names.
    if (read_text(root_ / "filters" / name).find(project.filters[1].id) != std::string::npos) {
      fs::remove(root_ / "filters" / name);
    }
  }
  // The session still listed the filter, but its file is gone from disk, so the command answers as
  // for an unknown id.
  EXPECT_EQ(outcome(delete_filter(*workspace_, "main", project.filters[1].id)), "filter not found");
  // The session has taken over the removal, while the other filter and its file are left alone.
  EXPECT_EQ(project_of("main").filters.size(), 1u);
  EXPECT_EQ(names_in(root_ / "filters").size(), 1u);
}

}  // namespace
}  // namespace norvi::workspace
