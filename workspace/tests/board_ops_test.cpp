// Boards, columns, kanban layouts and section trees through the real workspace, store and
// history on temporary folders.

#include <functional>
#include <map>

#include "workspace/board_ops.hpp"
#include "workspace/tests/board_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<std::string> column_names(const model::Board& board) {
  std::vector<std::string> names;
  for (const model::Column& column : board.columns) names.push_back(column.name);
  return names;
}

// Looks each id up on the board, so a test can compare a strip's order by name. An id the board
// lacks shows as "?" and the id, which makes a stale entry readable in the failure instead of
// dereferencing null.
std::vector<std::string> names_of_columns(const model::Board& board, const std::vector<std::string>& ids) {
  std::vector<std::string> names;
  for (const std::string& id : ids) {
    const model::Column* column = board.column_by_id(id);
    names.push_back(column ? column->name : "?" + id);
  }
  return names;
}

// Opens a fresh project "Novel" in window "main" for each test and offers shortcuts that go
// through the real operations. Helpers that change the project leave undo steps behind, which
// tests that count steps must allow for.
class BoardOpsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    fs::create_directories(base_ / "data");  // the recycle bin lives there
    root_ = create("Novel");
    // Tests hold the first board by id, since its index shifts when boards with other names are
    // added.
    story_ = project_of("main").boards.front().id;
  }

  const model::Board& board_of(std::string_view window, std::string_view id) {
    // Returned when the board is missing, so that a failed expectation still yields a valid
    // reference and the test can run on.
    static const model::Board none{};
    // The result points into current_, which the next call overwrites. A test that needs a board
    // across further calls has to copy it, as `const model::Board board = story();` does.
    current_ = project_of(window);
    const model::Board* board = current_.board_by_id(id);
    EXPECT_NE(board, nullptr) << id;
    return board ? *board : none;
  }
  const model::Board& story() { return board_of("main", story_); }

  // The board's columns made to be exactly these names (the first one renamed, the rest added).
  std::vector<std::string> give_columns(const std::string& board, const std::vector<std::string>& names) {
    // A new board already has one column, so the first name goes to that one by renaming, and it
    // keeps its id. The other names are added in order with no section named.
    EXPECT_EQ(outcome(rename_column(*workspace_, "main", board, board_of("main", board).columns.front().id,
                                    names.front())),
              "ok");
    for (std::size_t i = 1; i < names.size(); ++i) {
      EXPECT_EQ(outcome(add_column(*workspace_, "main", board, names[i], std::nullopt)), "ok");
    }
    // Read back in column order, so ids[i] belongs to names[i].
    std::vector<std::string> ids;
    for (const model::Column& column : board_of("main", board).columns) ids.push_back(column.id);
    return ids;
  }

  // Sets the board's tree directly (a change of its own).
  void set_tree(const std::string& board, model::SectionNode tree) {
    ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
                                               // The board must exist, as the lookup is
                                               // dereferenced unchecked. The change is recorded, so
                                               // setting a tree is an undo step like any edit.
                                               project.board_by_id(board)->sections = tree;
                                               return {};
                                             }, ChangeOptions::recorded("Set tree"))),
              "ok");
  }

  std::string new_board(std::string_view name) {
    EXPECT_EQ(outcome(create_board(*workspace_, "main", name, std::nullopt)), "ok");
    const model::Project project = project_of("main");
    // The creation answers with the workspace state, not the new id, so the id is looked up by
    // name. Among boards of equal name the newest stands last, which is why later matches
    // overwrite earlier ones.
    std::string id;
    for (const model::Board& board : project.boards) {
      if (board.name == model::trim_white_space(name)) id = board.id;  // the last of that name
    }
    return id;
  }

  // The project folder on disk; folder snapshots and the on_disk checks read it.
  fs::path root_;
  std::string story_;
  // The latest project copy fetched by board_of, which keeps the returned reference alive.
  model::Project current_;
};

// ---- Boards

TEST_F(BoardOpsTest, ANewBoardHasOneStoryColumnAChartColourAndItsPlaceByName) {
  // The state before the refused calls; it must be equal afterwards.
  const WorkspaceState before = workspace_->session_for_window("main");
  // A no-break space counts as white space here, so a name of blanks, tabs and that character is
  // empty once trimmed.
  EXPECT_EQ(outcome(create_board(*workspace_, "main", " \t\u00a0", std::nullopt)), "Board name is required");
  // The name is checked before the window: an unknown window with a blank name gets the name's
  // error, and only a usable name reaches the missing project.
  EXPECT_EQ(outcome(create_board(*workspace_, "nobody", "   ", std::nullopt)), "Board name is required");
  EXPECT_EQ(outcome(create_board(*workspace_, "nobody", "Plot", std::nullopt)), kNoProjectOpenText);
  EXPECT_EQ(records::workspace_state_response(workspace_->session_for_window("main")),
            records::workspace_state_response(before));

  ASSERT_EQ(outcome(create_board(*workspace_, "main", "  Plot  ", model::BoardRole::Story)), "ok");
  ASSERT_EQ(outcome(create_board(*workspace_, "main", "Plot", model::BoardRole::Notes)), "ok");
  ASSERT_EQ(outcome(create_board(*workspace_, "main", "Aside", std::nullopt)), "ok");
  const model::Project project = project_of("main");
  // Boards are sorted by name. The two called "Plot" stay in order of creation, which the roles
  // below confirm: the first has Story, the second Notes.
  EXPECT_THAT(board_names(project), ElementsAre("Aside", "Plot", "Plot", "Story"));
  const model::Board& first_plot = project.boards[1];
  const model::Board& second_plot = project.boards[2];
  EXPECT_NE(first_plot.id, second_plot.id);
  EXPECT_THAT(column_names(first_plot), ElementsAre("Story"));
  EXPECT_EQ(first_plot.columns.front().id.size(), 21u);
  // A new board carries no section tree; the first column or section edit gives it one.
  EXPECT_FALSE(first_plot.sections.has_value());
  EXPECT_EQ(first_plot.role, model::BoardRole::Story);
  // The Story role switches tabs on at creation, while Notes leaves the setting unset rather than
  // false.
  EXPECT_EQ(first_plot.settings.always_open_cards_as_tabs, true);
  EXPECT_EQ(second_plot.settings.always_open_cards_as_tabs, std::nullopt);
  EXPECT_EQ(project.boards[0].role, std::nullopt);
  EXPECT_TRUE(project.boards[0].settings.show_associated_images);
  // The project had one board before the first of these.
  EXPECT_EQ(first_plot.settings.mention_highlight_color, "var(--color-chart-2)");
  EXPECT_EQ(second_plot.settings.mention_highlight_color, "var(--color-chart-3)");
  EXPECT_EQ(project.boards[0].settings.mention_highlight_color, "var(--color-chart-4)");
  EXPECT_THAT(board_names(on_disk(root_)), ElementsAre("Aside", "Plot", "Plot", "Story"));

  // The colours go round after six.
  std::vector<std::string> colours;
  // Four boards exist by now, so the loop starts at 5. The board made with six present starts
  // again at 1, and the next one gets 2.
  for (int i = 0; i < 4; ++i) {
    const std::string id = new_board("More");
    colours.push_back(*board_of("main", id).settings.mention_highlight_color);
  }
  EXPECT_THAT(colours, ElementsAre("var(--color-chart-5)", "var(--color-chart-6)", "var(--color-chart-1)",
                                   "var(--color-chart-2)"));
}

TEST_F(BoardOpsTest, WithACustomOrderANewBoardGoesLastAndAResetSortsByName) {
  const std::string beta = new_board("beta");
  const std::string alpha = new_board("Alpha");
  // The sort goes by character code, not by alphabet: capitals come before small letters, so
  // "beta" follows "Story".
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Alpha", "Story", "beta"));

  ASSERT_EQ(outcome(reorder_boards(*workspace_, "main", {beta, story_, alpha})), "ok");
  const std::string gamma = new_board("Gamma");
  model::Project project = project_of("main");
  EXPECT_THAT(board_names(project), ElementsAre("beta", "Story", "Alpha", "Gamma"));
  // The new board's id is appended to the stored order as well, so the list still names every
  // board once.
  EXPECT_THAT(*project.board_order, ElementsAre(beta, story_, alpha, gamma));

  ASSERT_EQ(outcome(reset_board_order(*workspace_, "main")), "ok");
  project = project_of("main");
  EXPECT_THAT(board_names(project), ElementsAre("Alpha", "Gamma", "Story", "beta"));
  // A reset removes the order altogether instead of storing the sorted one, so boards added later
  // are placed by name again.
  EXPECT_FALSE(project.board_order.has_value());
  EXPECT_FALSE(on_disk(root_).board_order.has_value());
}

TEST_F(BoardOpsTest, ReorderingChecksTheListInOrder) {
  const std::string a = new_board("A");
  const std::string b = new_board("B");
  struct Case {
    std::vector<std::string> ids;
    std::string answer;
  };
  // The project has three boards. Lists of two and four ids fail on their length alone. With three
  // ids, each is looked up and checked for repetition: {a, a, b} is a duplicate, while {"nope", a,
  // a} has both faults and reports the unknown board it meets first.
  const std::vector<Case> cases{
      {{a, b}, "board order must include every board once"},
      {{a, b, story_, story_}, "board order must include every board once"},
      {{a, b, "nope"}, "board not found"},
      {{a, a, b}, "board order contains a duplicate"},
      {{"nope", a, a}, "board not found"},
  };
  // Equal snapshots before and after show that no refusal wrote anything into the project folder.
  const auto files = folder_files(root_);
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(reorder_boards(*workspace_, "main", c.ids)), c.answer);
  }
  EXPECT_EQ(folder_files(root_), files);

  // The first custom order is a step even when the boards keep their places; the same order
  // again is none. (An undo keeps the project's settings, the board order among them.)
  const std::vector<std::string> shown{a, b, story_};
  ASSERT_EQ(outcome(reorder_boards(*workspace_, "main", shown)), "ok");
  EXPECT_THAT(*project_of("main").board_order, ElementsAreArray(shown));
  EXPECT_THAT(*on_disk(root_).board_order, ElementsAreArray(shown));
  ASSERT_EQ(outcome(reorder_boards(*workspace_, "main", shown)), "ok");
  // Exactly three steps must exist. Had the repeated order been recorded too, a fourth would
  // remain and the check below would fail.
  for (int step = 0; step < 3; ++step) ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");  // order, B, A
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(BoardOpsTest, RenamingKeepsThePlaceAndTheSameNameIsNoChange) {
  const std::string alpha = new_board("Alpha");
  ASSERT_EQ(outcome(rename_board(*workspace_, "main", alpha, "  Zulu ")), "ok");
  // Sorting by name would put "Zulu" after "Story"; a rename leaves the board where it was.
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Zulu", "Story"));
  EXPECT_EQ(outcome(rename_board(*workspace_, "main", "nope", "X")), "board not found");
  EXPECT_EQ(outcome(rename_board(*workspace_, "main", alpha, " ")), "Board name is required");
  // One character over the limit, so the boundary itself is tested from above.
  EXPECT_EQ(outcome(rename_board(*workspace_, "main", alpha, std::string(1001, 'z'))),
            "Board name is too long (at most 1000 characters)");

  const auto files = folder_files(root_);
  // The name trims to the one the board already has, so the call succeeds without writing.
  ASSERT_EQ(outcome(rename_board(*workspace_, "main", alpha, "Zulu  ")), "ok");
  EXPECT_EQ(folder_files(root_), files);
  // A single undo gets back to "Alpha", which shows that the call with the unchanged name left no
  // step.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Alpha", "Story"));
}

TEST_F(BoardOpsTest, RoleAndSettingsAreSavedWithoutAnUndoStep) {
  const std::string notes = new_board("Notes");
  ASSERT_EQ(outcome(update_board_role(*workspace_, "main", notes, model::BoardRole::Notes)), "ok");
  model::BoardSettings settings = board_of("main", notes).settings;
  settings.always_open_cards_as_tabs = false;
  // A field name that nothing defines is stored and returned as it is; the settings are not
  // filtered against known fields.
  settings.card_face_fields = {"no-such-field"};
  ASSERT_EQ(outcome(update_board_settings(*workspace_, "main", notes, settings)), "ok");

  // Notes -> Story turns tabs on; back to Notes keeps them.
  ASSERT_EQ(outcome(update_board_role(*workspace_, "main", notes, model::BoardRole::Story)), "ok");
  // The setting was false just before, so the change of role overwrote an explicit choice and not
  // merely an unset value.
  EXPECT_EQ(board_of("main", notes).settings.always_open_cards_as_tabs, true);
  ASSERT_EQ(outcome(update_board_role(*workspace_, "main", notes, model::BoardRole::Notes)), "ok");
  EXPECT_EQ(board_of("main", notes).settings.always_open_cards_as_tabs, true);
  EXPECT_EQ(board_of("main", notes).settings.card_face_fields, std::vector<std::string>{"no-such-field"});

  // Story -> Story touches nothing, not even tabs that were turned off.
  settings.always_open_cards_as_tabs = false;
  // The settings object came from the other board; clearing the colour gives the Story board a
  // value that differs from what it had, so the saved copy proves that unset is stored as unset.
  settings.mention_highlight_color.reset();
  ASSERT_EQ(outcome(update_board_settings(*workspace_, "main", story_, settings)), "ok");
  ASSERT_EQ(outcome(update_board_role(*workspace_, "main", story_, model::BoardRole::Story)), "ok");
  EXPECT_EQ(story().settings.always_open_cards_as_tabs, false);
  EXPECT_EQ(story().settings.mention_highlight_color, std::nullopt);
  // Compares all settings at once with what the folder holds, so these changes reach the disk even
  // though they are no undo steps.
  EXPECT_EQ(on_disk(root_).board_by_id(story_)->settings, settings);

  EXPECT_EQ(outcome(update_board_role(*workspace_, "main", "nope", model::BoardRole::Tasks)), "board not found");
  EXPECT_EQ(outcome(update_board_settings(*workspace_, "main", "nope", settings)), "board not found");

  // Only the creation of the board is an undo step.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // One undo goes past every role and settings change straight to the creation of "Notes", and
  // nothing is left to undo after it.
  EXPECT_EQ(project_of("main").board_by_id(notes), nullptr);
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(BoardOpsTest, DeletingABoardKeepsItsCardsUnlessAsked) {
  ASSERT_EQ(outcome(add_card("main", "Opening", "Words.")), "ok");
  const std::string other = new_board("Other");
  // The default is set directly on the project, so that deleting the board later has a default to
  // clear.
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
              project.default_board_id = other;
              return {};
            }, ChangeOptions::recorded("Set default"))),
            "ok");
  // A custom order is needed here, since the test follows how deletions shorten it.
  ASSERT_EQ(outcome(reorder_boards(*workspace_, "main", {other, story_})), "ok");
  ASSERT_EQ(outcome(delete_board(*workspace_, "main", "nope", true)), "board not found");

  // With false the card stays in the project, on no board: its file remains while the board's file
  // goes.
  ASSERT_EQ(outcome(delete_board(*workspace_, "main", story_, false)), "ok");
  model::Project project = project_of("main");
  EXPECT_THAT(board_names(project), ElementsAre("Other"));
  EXPECT_THAT(card_titles(project), ElementsAre("Opening"));
  EXPECT_EQ(project.default_board_id, other);
  // Only the deleted board's id leaves the order; the custom order itself stays in force.
  EXPECT_THAT(*project.board_order, ElementsAre(other));
  EXPECT_EQ(names_in(root_ / "boards").size(), 1u);
  EXPECT_EQ(names_in(root_ / "cards").size(), 1u);

  // The default board and the last entry of the order go with the board.
  ASSERT_EQ(outcome(delete_board(*workspace_, "main", other, true)), "ok");
  project = project_of("main");
  EXPECT_TRUE(project.boards.empty());
  EXPECT_EQ(project.default_board_id, std::nullopt);
  // An order that would become empty is removed, so the project is back to having no custom order.
  EXPECT_EQ(project.board_order, std::nullopt);
  EXPECT_EQ(on_disk(root_).board_order, std::nullopt);
  EXPECT_THAT(card_titles(project), ElementsAre("Opening"));  // it was on no board of `other`
}

TEST_F(BoardOpsTest, DeletingWithCardsTrashesEachCardOnceAndTakesItOffOtherBoards) {
  const std::vector<std::string> columns = give_columns(story_, {"One", "Two", "Unlisted"});
  ASSERT_EQ(outcome(add_card("main", "Twice", "Placed twice.")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Kept", "In a column no section lists.")), "ok");
  const std::string other = new_board("Other");
  // The default board is a setting, which an undo keeps as it is: make it one that stays.
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
              project.default_board_id = other;
              return {};
            }, ChangeOptions::recorded("Set default"))),
            "ok");
  model::Project project = project_of("main");
  const std::string twice = project.cards[0].id;
  const std::string kept = project.cards[1].id;
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& p) -> WorkspaceStatus {
              model::Board& board = *p.board_by_id(story_);
              // Puts the card into a second column of the same board, so that a deletion walking
              // the columns meets it twice.
              board.columns[1].placements.push_back({twice});
              board.place_card_in_column(kept, columns[2], 0);
              // The column stays on the board with its card but leaves the tree. Deleting with
              // cards goes by the columns the tree lists, which is why "Kept" is expected to
              // survive.
              board.sections->remove_column_id(columns[2]);
              model::Board& elsewhere = *p.board_by_id(other);
              // A placement on another board, which must vanish together with the card or it would
              // point to nothing.
              elsewhere.append_card_to_column(twice, elsewhere.columns.front().id);
              return {};
            }, ChangeOptions::recorded("Place"))),
            "ok");
  const auto files = folder_files(root_);
  // Counted beforehand so that only the difference matters, whatever the bin already holds.
  const std::size_t trashed_before = names_in(base_ / "data" / "Trash" / "files").size();

  ASSERT_EQ(outcome(delete_board(*workspace_, "main", story_, true)), "ok");
  project = project_of("main");
  EXPECT_THAT(card_titles(project), ElementsAre("Kept"));
  // The other board loses its placement in memory, and the saved project below shows the same on
  // disk.
  EXPECT_TRUE(project.board_by_id(other)->columns.front().placements.empty());
  const model::Project saved = on_disk(root_);
  EXPECT_THAT(card_titles(saved), ElementsAre("Kept"));
  EXPECT_THAT(board_names(saved), ElementsAre("Other"));
  EXPECT_TRUE(saved.boards.front().columns.front().placements.empty());
  // The board's file and the one card's file went to the recycle bin.
  EXPECT_EQ(names_in(base_ / "data" / "Trash" / "files").size(), trashed_before + 2);

  // One undo puts back every file as it was.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // The deletion touched the board's file, the card's file and the other board's file, yet it was
  // a single step, so one undo has to restore them all.
  EXPECT_EQ(folder_files(root_), files);
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Twice", "Kept"));
}

TEST_F(BoardOpsTest, ABoardWhoseFileWasRemovedFromOutsideIsReadAsGoneBeforeItIsDeleted) {
  const std::string other = new_board("Other");
  for (const std::string& name : names_in(root_ / "boards")) {
    // The file is found by the id in its text, so the test does not depend on how board files are
    // named.
    if (read_text(root_ / "boards" / name).find(other) != std::string::npos) fs::remove(root_ / "boards" / name);
  }
  const auto files = folder_files(root_);
  // The window still held the board when the call was made. The answer shows that the folder's
  // state is taken in before the deletion looks for the board.
  EXPECT_EQ(outcome(delete_board(*workspace_, "main", other, false)), "board not found");
  EXPECT_EQ(project_of("main").board_by_id(other), nullptr);
  // The refused deletion leaves the folder exactly as the outside removal left it.
  EXPECT_EQ(folder_files(root_), files);
}

TEST_F(BoardOpsTest, AFailedCardMoveWritesBackWhatWasMoved) {
  ASSERT_EQ(outcome(add_card("main", "First", "One.")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Second", "Two.")), "ok");
  const model::Project project = project_of("main");
  // The second card's file is gone, so moving it to the recycle bin fails after the first.
  for (const std::string& name : names_in(root_ / "cards")) {
    // Finds the second card's file by its id, as file names are not relied on.
    if (read_text(root_ / "cards" / name).find(project.cards[1].id) != std::string::npos) {
      fs::remove(root_ / "cards" / name);
    }
  }
  // Taken after the removal, so the expected end state has the first card's file and lacks the
  // second's.
  const auto files = folder_files(root_);
  // Only part of the message is compared, which leaves room for text around it.
  EXPECT_THAT(outcome(delete_board(*workspace_, "main", story_, true)),
              HasSubstr("card " + project.cards[1].id + " has no markdown file"));
  // Equality here means that the first card's file, already moved when the second failed, is back
  // in place and that the board's file is unchanged.
  EXPECT_EQ(folder_files(root_), files);
  // The window shows the folder as it is: the card whose file was removed from outside is gone.
  EXPECT_EQ(project_of("main").card_by_id(project.cards[1].id), nullptr);
  EXPECT_NE(project_of("main").card_by_id(project.cards[0].id), nullptr);
}

// ---- Columns

TEST_F(BoardOpsTest, ColumnsAreAddedToTheNamedSectionOrTheFirstThatHoldsColumns) {
  const std::string other = new_board("Other");
  const std::string first = board_of("main", other).columns.front().id;
  // As with boards, the name is checked before the window or the board is looked up.
  EXPECT_EQ(outcome(add_column(*workspace_, "nobody", other, " ", std::nullopt)), "Column name is required");
  EXPECT_EQ(outcome(add_column(*workspace_, "main", "nope", "Act", std::nullopt)), "board not found");

  // A board without a tree gets one that lists its columns, then the new one.
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "  Act 1  ", std::nullopt)), "ok");
  // Column names need not be unique; columns are told apart by id.
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "Act 1", std::nullopt)), "ok");
  const model::Board board = board_of("main", other);
  EXPECT_THAT(column_names(board), ElementsAre("Story", "Act 1", "Act 1"));
  ASSERT_TRUE(board.sections.has_value());
  // The strip made for a board without a tree starts with the column it already had, so no
  // existing column drops out of the tree.
  EXPECT_THAT(board.sections->strip()->column_ids,
              ElementsAre(first, board.columns[1].id, board.columns[2].id));

  // A tree [[], [Story...]]: named sections take it, unknown ones and section holders do not.
  model::SectionNode empty = model::SectionNode::new_columns("Empty", {});
  model::SectionNode full = model::SectionNode::new_columns("Full", board.sections->strip()->column_ids);
  // Copying a node keeps its id, so the section can still be found after it is built into the
  // tree.
  const std::string empty_id = empty.id;
  const model::SectionNode root = model::SectionNode::new_sections("", {empty, full});
  set_tree(other, root);
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "Into empty", empty_id)), "ok");
  // Goes into "Empty", the first strip in the tree, not into the fuller one behind it.
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "First strip", std::nullopt)), "ok");
  // An unknown section is no error: the column is added to the board but listed nowhere. The same
  // happens below when the id is that of a node holding sections.
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "Nowhere", std::string("nope"))), "ok");
  ASSERT_EQ(outcome(add_column(*workspace_, "main", other, "Holder", root.id)), "ok");
  const model::Board after = board_of("main", other);
  // Three columns were there and four were added, so all seven are on the board. The tree lists
  // only five: the three in "Full" and the two in "Empty".
  EXPECT_EQ(after.columns.size(), 7u);
  EXPECT_THAT(names_of_columns(after, after.sections->find(empty_id)->strip()->column_ids),
              ElementsAre("Into empty", "First strip"));
  EXPECT_EQ(after.sections->collect_column_ids().size(), 5u);  // "Nowhere" and "Holder" are unlisted
}

TEST_F(BoardOpsTest, RenamingAndDeletingColumns) {
  const std::vector<std::string> ids = give_columns(story_, {"One", "Two"});
  // A rename on an unknown board answers "column not found", whereas the deletion at the end of
  // the test names the board instead.
  EXPECT_EQ(outcome(rename_column(*workspace_, "main", "nope", ids[0], "X")), "column not found");
  EXPECT_EQ(outcome(rename_column(*workspace_, "main", story_, "nope", "X")), "column not found");
  EXPECT_EQ(outcome(rename_column(*workspace_, "main", "nope", ids[0], "\n")), "Column name is required");

  ASSERT_EQ(outcome(add_card("main", "Opening", "Words.")), "ok");  // into "One"
  // Snapshot for two calls that succeed without effect: a rename to the same trimmed name, and the
  // deletion of an unknown column while the board has two.
  const auto files = folder_files(root_);
  ASSERT_EQ(outcome(rename_column(*workspace_, "main", story_, ids[0], " One ")), "ok");
  ASSERT_EQ(outcome(delete_column(*workspace_, "main", story_, "nope")), "ok");
  EXPECT_EQ(folder_files(root_), files);

  // Deleting a column removes it from the board and from the tree, but its card stays in the
  // project.
  ASSERT_EQ(outcome(delete_column(*workspace_, "main", story_, ids[0])), "ok");
  const model::Board board = story();
  EXPECT_THAT(column_names(board), ElementsAre("Two"));
  EXPECT_THAT(board.sections->collect_column_ids(), ElementsAre(ids[1]));
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Opening"));
  // With one column left, the minimum is checked before the id is looked up, so even an unknown id
  // gets this answer and not the quiet "ok" of before.
  EXPECT_EQ(outcome(delete_column(*workspace_, "main", story_, "nope")), "every board must keep at least one column");
  EXPECT_EQ(outcome(delete_column(*workspace_, "main", story_, ids[1])), "every board must keep at least one column");
  EXPECT_EQ(outcome(delete_column(*workspace_, "main", "nope", ids[1])), "board not found");
}

TEST_F(BoardOpsTest, AMovedColumnMovesInItsSectionStripToo) {
  const std::vector<std::string> ids = give_columns(story_, {"A", "B", "C", "D"});
  EXPECT_EQ(outcome(reorder_column(*workspace_, "main", "nope", ids[0], 1)), "board not found");
  EXPECT_EQ(outcome(reorder_column(*workspace_, "main", story_, "nope", 1)), "column not found");

  struct Case {
    std::string column;
    std::uint64_t index;
    std::vector<std::string> order;
  };
  // The cases build on each other. The index is the final place, counted after the column is taken
  // out: from C A B D, moving C to 1 leaves A B D and inserts it after A, giving A C B D. An index
  // past the end means last, so 99 puts A at the end. D already stands at 2, so the last case
  // changes nothing.
  const std::vector<Case> cases{
      {ids[2], 0, {"C", "A", "B", "D"}},
      {ids[2], 1, {"A", "C", "B", "D"}},
      {ids[0], 99, {"C", "B", "D", "A"}},
      {ids[3], 2, {"C", "B", "D", "A"}},  // already there
  };
  for (const Case& c : cases) {
    ASSERT_EQ(outcome(reorder_column(*workspace_, "main", story_, c.column, c.index)), "ok");
    const model::Board board = story();
    EXPECT_THAT(column_names(board), ElementsAreArray(c.order));
    EXPECT_THAT(names_of_columns(board, board.sections->strip()->column_ids), ElementsAreArray(c.order));
  }
  // Three moves, three steps.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(column_names(story()), ElementsAre("A", "B", "C", "D"));

  // In a tree of two strips the column moves within its own strip.
  model::SectionNode left = model::SectionNode::new_columns("Left", {ids[0], ids[1]});
  model::SectionNode right = model::SectionNode::new_columns("Right", {ids[2], ids[3]});
  // The tree is replaced while the board's columns stay, so the strips divide A B and C D between
  // them.
  set_tree(story_, model::SectionNode::new_sections("", {left, right}));
  // Index 0 is first on the whole board, yet D only moves ahead of C in its own strip; the left
  // strip keeps A and B.
  ASSERT_EQ(outcome(reorder_column(*workspace_, "main", story_, ids[3], 0)), "ok");
  const model::Board board = story();
  EXPECT_THAT(names_of_columns(board, board.sections->find(right.id)->strip()->column_ids), ElementsAre("D", "C"));
  EXPECT_THAT(names_of_columns(board, board.sections->find(left.id)->strip()->column_ids), ElementsAre("A", "B"));
}

// ---- Layouts

TEST_F(BoardOpsTest, LayoutRefusalsAndResults) {
  using Layout = std::vector<model::KanbanLayoutSection>;
  const std::string other = new_board("Other");
  struct Refusal {
    Layout layout;
    std::string answer;
  };
  // A layout whose sections are all empty is refused as a whole, while one empty section beside a
  // filled one has its own message. Column names are trimmed before the check, so blanks count as
  // missing.
  const std::vector<Refusal> refusals{
      {{}, "layout has no columns"},
      {{{"Act 1", {}}}, "layout has no columns"},
      {{{"Act 1", {}}, {"Act 2", {"Midpoint"}}}, "layout section has no columns"},
      {{{"", {"Opening", "   "}}}, "Column name is required"},
  };
  const auto files = folder_files(root_);
  for (const Refusal& r : refusals) EXPECT_EQ(outcome(apply_kanban_layout(*workspace_, "main", other, r.layout)), r.answer);
  // The layout is empty as well, so the answer shows that the board is looked up before the layout
  // is judged.
  EXPECT_EQ(outcome(apply_kanban_layout(*workspace_, "main", "nope", {})), "board not found");
  EXPECT_EQ(folder_files(root_), files);

  // Two named sections under an unnamed root, names trimmed, old columns gone.
  const std::string old_column = board_of("main", other).columns.front().id;
  ASSERT_EQ(outcome(apply_kanban_layout(*workspace_, "main", other,
                                        {{"  Act 1 ", {" Opening Image", "Catalyst"}}, {"Act 2", {"Midpoint"}}})),
            "ok");
  model::Board board = board_of("main", other);
  EXPECT_THAT(column_names(board), ElementsAre("Opening Image", "Catalyst", "Midpoint"));
  // The layout replaces the board's columns instead of adding to them, so the id of the original
  // column no longer resolves.
  EXPECT_EQ(board.column_by_id(old_column), nullptr);
  ASSERT_NE(board.sections->sections(), nullptr);
  EXPECT_EQ(board.sections->name, "");
  const auto& acts = board.sections->sections()->items;
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_EQ(acts[0].name, "Act 1");
  EXPECT_THAT(names_of_columns(board, acts[0].strip()->column_ids), ElementsAre("Opening Image", "Catalyst"));

  // One unnamed section is the root itself; a name of blanks still wraps it.
  ASSERT_EQ(outcome(apply_kanban_layout(*workspace_, "main", other, {{"", {"Exposition", "Climax"}}})), "ok");
  board = board_of("main", other);
  ASSERT_TRUE(board.sections->is_column_strip());
  EXPECT_THAT(names_of_columns(board, board.sections->strip()->column_ids), ElementsAre("Exposition", "Climax"));
  // The name is tested for being empty before it is trimmed. Three blanks pass as a name, so the
  // strip is wrapped under a root, and only then does the name shrink to "".
  ASSERT_EQ(outcome(apply_kanban_layout(*workspace_, "main", other, {{"   ", {"Exposition"}}})), "ok");
  board = board_of("main", other);
  ASSERT_NE(board.sections->sections(), nullptr);
  EXPECT_EQ(board.sections->sections()->items.front().name, "");

  // A board with a card, and a timeline board, refuse.
  ASSERT_EQ(outcome(add_card("main", "Opening", "Words.")), "ok");
  // Confirms what the next check needs: "Other" sorts before "Story", so the card landed on the
  // board the layout is applied to.
  ASSERT_EQ(project_of("main").boards.front().id, other);  // the card went to its first column
  EXPECT_EQ(outcome(apply_kanban_layout(*workspace_, "main", other, {{"", {"X"}}})), "board already has cards");
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.push_board(model::Board::new_timeline("Time"));
              return {};
            }, ChangeOptions::recorded("Timeline"))),
            "ok");
  // "Time" sorts after "Other" and "Story", so the timeline is the last board.
  const std::string timeline = project_of("main").boards.back().id;
  // An empty layout would be refused too; the kind of board is checked first.
  EXPECT_EQ(outcome(apply_kanban_layout(*workspace_, "main", timeline, {})), "layout applies to kanban boards only");
}

// ---- Sections

// The tree of the section tests: root -> [s1 -> [s2 -> [s3 (columns A)]], t (columns B)].
class SectionOpsTest : public BoardOpsTest {
 protected:
  void SetUp() override {
    BoardOpsTest::SetUp();
    // Changes the board through recorded operations, so every section test starts with steps in
    // its history.
    columns_ = give_columns(story_, {"A", "B"});
    s3_ = model::SectionNode::new_columns("s3", {columns_[0]});
    // Each parent takes a copy of its child. The members therefore serve to supply ids and do not
    // follow later edits, so tests read the current tree from the project.
    s2_ = model::SectionNode::new_sections("s2", {s3_});
    s1_ = model::SectionNode::new_sections("s1", {s2_});
    t_ = model::SectionNode::new_columns("t", {columns_[1]});
    root_node_ = model::SectionNode::new_sections("", {s1_, t_});
    set_tree(story_, root_node_);
  }

  // The tree as names, nested: "(name: children)" with columns as [A B].
  static std::string shape(const model::SectionNode& node, const model::Board& board) {
    std::string text = "(" + node.name + ":";
    if (const model::ColumnStrip* strip = node.strip()) {
      text += " [";
      for (std::size_t i = 0; i < strip->column_ids.size(); ++i) {
        text += (i ? " " : "") + board.column_by_id(strip->column_ids[i])->name;
      }
      text += "]";
    } else {
      for (const model::SectionNode& item : node.sections()->items) text += " " + shape(item, board);
    }
    return text + ")";
  }
  std::string story_shape() {
    // The copy keeps the tree and the columns it names from the same state.
    const model::Board board = story();
    return shape(*board.sections, board);
  }

  // Columns A and B in that order, as ids.
  std::vector<std::string> columns_;
  model::SectionNode s1_, s2_, s3_, t_, root_node_;
};

TEST_F(SectionOpsTest, EditsOfTheTree) {
  using Edit = std::function<WorkspaceResult<WorkspaceState>()>;
  struct Case {
    std::string what;
    Edit edit;
    std::string shape;  // empty: the tree stays as it was
  };
  Workspace& w = *workspace_;
  // Counting the root as level 1, s3 stands at level 4, the deepest allowed. A sibling of s3 or a
  // child of s2 fits; a child of s3 or a root wrapped once more would make five levels and is
  // quietly refused. Deleting s1 lifts s2 into its place. Deleting s3, an only child, hands column
  // A to s2, which becomes a strip. But t has a column and a sibling, so its deletion is refused,
  // as a column would lose its section.
  const std::vector<Case> cases{
      {"a sibling above the first", [&] { return insert_section(w, "main", story_, s1_.id, true); },
       "(: (: []) (s1: (s2: (s3: [A]))) (t: [B]))"},
      {"a sibling below the last", [&] { return insert_section(w, "main", story_, t_.id, false); },
       "(: (s1: (s2: (s3: [A]))) (t: [B]) (: []))"},
      {"a sibling at depth 4", [&] { return insert_section(w, "main", story_, s3_.id, false); },
       "(: (s1: (s2: (s3: [A]) (: []))) (t: [B]))"},
      {"wrapping a tree four levels high", [&] { return insert_section(w, "main", story_, root_node_.id, true); }, ""},
      {"a child at depth 4", [&] { return insert_child_section(w, "main", story_, s2_.id); },
       "(: (s1: (s2: (s3: [A]) (: []))) (t: [B]))"},
      {"a child below depth 4", [&] { return insert_child_section(w, "main", story_, s3_.id); }, ""},
      {"a child of a strip with columns", [&] { return insert_child_section(w, "main", story_, t_.id); }, ""},
      {"a top-level section", [&] { return add_section(w, "main", story_); },
       "(: (s1: (s2: (s3: [A]))) (t: [B]) (: []))"},
      {"renaming with blanks kept", [&] { return rename_section(w, "main", story_, t_.id, "  Part "); },
       "(: (s1: (s2: (s3: [A]))) (  Part : [B]))"},
      {"renaming an unknown section", [&] { return rename_section(w, "main", story_, "nope", "X"); }, ""},
      {"deleting a holder lifts its children", [&] { return delete_section(w, "main", story_, s1_.id); },
       "(: (s2: (s3: [A])) (t: [B]))"},
      {"deleting an only child with columns", [&] { return delete_section(w, "main", story_, s3_.id); },
       "(: (s1: (s2: [A])) (t: [B]))"},
      {"deleting a strip with columns and a sibling", [&] { return delete_section(w, "main", story_, t_.id); }, ""},
      {"deleting a root with two children", [&] { return delete_section(w, "main", story_, root_node_.id); }, ""},
  };
  // Every case starts from this tree: a refused edit leaves it alone and a successful one is
  // undone at the end of its round.
  const std::string initial = story_shape();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto files = folder_files(root_);
    const bool could_undo = history_of("main").can_undo;
    // Refused edits answer "ok" as well, so the outcome alone proves nothing; the shape and the
    // files decide.
    ASSERT_EQ(outcome(c.edit()), "ok");
    // An empty shape marks a refusal, which must leave the tree and every file as they were.
    if (c.shape.empty()) {
      EXPECT_EQ(story_shape(), initial);
      EXPECT_EQ(folder_files(root_), files);
      continue;
    }
    EXPECT_EQ(story_shape(), c.shape);
    // Section edits rearrange the tree only; the board's own list of columns keeps its content and
    // order.
    EXPECT_THAT(column_names(story()), ElementsAre("A", "B"));
    ASSERT_TRUE(could_undo);
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(story_shape(), initial);
    // The undo has to restore the files too, not just the tree shown in the window.
    EXPECT_EQ(folder_files(root_), files);
  }
}

TEST_F(SectionOpsTest, TheRootWithOneChildGivesWayAndAnEmptyOnlyChildGoes) {
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, t_.id)), "ok");  // refused: it has a sibling
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, s3_.id)), "ok");  // s2 takes [A]
  ASSERT_EQ(outcome(add_section(*workspace_, "main", story_)), "ok");
  // The new section is added at the end of the root's children, and its id is known only by
  // reading the tree back.
  const std::string added = story().sections->sections()->items.back().id;
  // It has siblings, as t does, but no columns, so nothing would be lost and the deletion goes
  // through.
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, added)), "ok");
  EXPECT_EQ(story_shape(), "(: (s1: (s2: [A])) (t: [B]))");

  // A tree [s1 -> [s2 (columns A)]] alone: the root gives way to its one child.
  set_tree(story_, model::SectionNode::new_sections("", {model::SectionNode::new_sections(
                                                            "s1", {model::SectionNode::new_columns("e", {})})}));
  // The nodes were built in place, so their ids are read from the stored tree: the root, its only
  // child and the empty strip below it.
  const std::string root_id = story().sections->id;
  const std::string only = story().sections->sections()->items.front().id;
  const std::string empty = story().sections->sections()->items.front().sections()->items.front().id;
  // The strip "e" lists no columns, so its parent has nothing to take over. It stays a holder
  // without children, shown as "(s1:)" with no brackets, unlike s2 above, which took over column
  // A.
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, empty)), "ok");
  EXPECT_EQ(story_shape(), "(: (s1:))");
  // A root with exactly one child can be deleted: the child becomes the root and keeps its own id.
  // With two children there would be no single node to take its place.
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, root_id)), "ok");
  EXPECT_EQ(story().sections->id, only);
  EXPECT_EQ(story_shape(), "(s1:)");
  // Nothing could replace the last node, so the call answers "ok" and changes nothing.
  ASSERT_EQ(outcome(delete_section(*workspace_, "main", story_, only)), "ok");  // the root alone stays
  EXPECT_EQ(story_shape(), "(s1:)");
}

// A section keeps its name as typed, up to 1000 characters (counted as characters, not bytes).
TEST_F(SectionOpsTest, ASectionNameHoldsAtMostAThousandCharacters) {
  const std::string longest(1000, 'n');
  std::string wide;
  // The letter takes two bytes in UTF-8, so a limit counted in bytes would refuse this name at
  // half its length.
  for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";  // 1000 characters in 2000 bytes
  ASSERT_EQ(outcome(rename_section(*workspace_, "main", story_, t_.id, longest)), "ok");
  ASSERT_EQ(outcome(rename_section(*workspace_, "main", story_, s1_.id, wide)), "ok");
  const auto files = folder_files(root_);
  const std::string shape = story_shape();
  // Both names have 1001 characters. The second ends in a blank, which counts because section
  // names are not trimmed, unlike those of boards and columns.
  for (const std::string& name : {longest + "n", wide + " "}) {
    EXPECT_EQ(outcome(rename_section(*workspace_, "main", story_, t_.id, name)),
              "Section name is too long (at most 1000 characters)");
  }
  // The shape contains the names, so equality also shows that t kept its earlier thousand
  // characters.
  EXPECT_EQ(story_shape(), shape);
  EXPECT_EQ(folder_files(root_), files);
}

TEST_F(BoardOpsTest, ABoardWithoutTreeKeepsTheRootItGetsAndTimelinesAreLeftAlone) {
  const std::string other = new_board("Other");
  const auto files = folder_files(root_);
  // The section is unknown, so nothing is renamed, but looking for it gives the board a tree, and
  // that tree is stored.
  ASSERT_EQ(outcome(rename_section(*workspace_, "main", other, "nope", "X")), "ok");
  const model::Board board = board_of("main", other);
  ASSERT_TRUE(board.sections.has_value());
  EXPECT_THAT(board.sections->strip()->column_ids, ElementsAre(board.columns.front().id));
  // The new tree counts as a recorded change, so one undo takes it away and brings the files back.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(folder_files(root_), files);

  EXPECT_EQ(outcome(add_section(*workspace_, "main", "nope")), "board not found");
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.push_board(model::Board::new_timeline("Time"));
              return {};
            }, ChangeOptions::recorded("Timeline"))),
            "ok");
  const std::string timeline = project_of("main").boards.back().id;
  // Snapshot with the timeline in place, so that only the section calls are compared.
  const auto with_timeline = folder_files(root_);
  // A timeline has no section tree to edit. Both calls answer "ok" without writing, and the second
  // does not complain about the unknown section "x" either.
  ASSERT_EQ(outcome(add_section(*workspace_, "main", timeline)), "ok");
  ASSERT_EQ(outcome(insert_child_section(*workspace_, "main", timeline, "x")), "ok");
  EXPECT_EQ(folder_files(root_), with_timeline);
}

// ---- Windows and groups

TEST_F(BoardOpsTest, TwoWindowsSeeEveryChangeAndAGroupIsOneStep) {
  // A second window on the same folder, so both windows show one project and share its history.
  ASSERT_EQ(outcome(workspace_->open_project_session("project-second", root_)), "ok");
  // Everything up to the matching end call joins one undo step: creating the board, applying the
  // layout and adding a section.
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Create Outline board")), "ok");
  const std::string outline = new_board("Outline");
  ASSERT_EQ(outcome(apply_kanban_layout(*workspace_, "main", outline, {{"Act 1", {"Hook"}}, {"Act 2", {"Turn"}}})),
            "ok");
  ASSERT_EQ(outcome(add_section(*workspace_, "main", outline)), "ok");
  // Compared while the group is still open: grouping delays no change for the other window.
  EXPECT_EQ(project_of("project-second"), project_of("main"));
  ASSERT_EQ(outcome(workspace_->end_project_history_group("main")), "ok");

  // Made from the second window after the group has ended, so it forms a step of its own.
  ASSERT_EQ(outcome(rename_board(*workspace_, "project-second", outline, "Plan")), "ok");
  EXPECT_EQ(project_of("main"), project_of("project-second"));
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Plan", "Story"));

  // Undone from "main" although the other window made the change, since the history belongs to the
  // project and not to a window.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");  // the rename
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");  // the whole group
  // One undo removed the board with its layout and added section, and no step of the group is left
  // behind.
  EXPECT_THAT(board_names(project_of("main")), ElementsAre("Story"));
  EXPECT_FALSE(history_of("main").can_undo);
}

}  // namespace
}  // namespace norvi::workspace
