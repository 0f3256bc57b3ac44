// Undo, redo and history groups through the real history.

#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

bool in_trash(const fs::path& base, std::string_view file_name) {
  return fs::exists(base / "data" / "Trash" / "files" / std::string(file_name));
}

TEST_F(WorkspaceTest, UndoAndRedoWorkAfterReopening) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->open_project_session("board-x", root)), "ok");
  ASSERT_EQ(outcome(add_card("main", "Opening", "It begins.")), "ok");
  const std::vector<std::string> card_files = names_in(root / "cards");
  ASSERT_EQ(card_files.size(), 1u);

  // A restart: new objects over the same folder and history.
  workspace_->close_project_session("main");
  workspace_->close_project_session("board-x");
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  ASSERT_EQ(outcome(workspace_->open_project_session("board-x", root)), "ok");
  EXPECT_EQ(history_of("main"), (records::HistoryAvailability{true, false}));

  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_THAT(open_state(*undone).project.cards, IsEmpty());
  EXPECT_EQ(open_state(*undone).history, (records::HistoryAvailability{false, true}));
  EXPECT_THAT(project_of("board-x").cards, IsEmpty());
  // The card's file is gone for good, not to the recycle bin.
  EXPECT_THAT(names_in(root / "cards"), IsEmpty());
  EXPECT_FALSE(in_trash(base_, card_files.front()));

  WorkspaceResult<WorkspaceState> redone = workspace_->redo_project("board-x");
  ASSERT_EQ(outcome(redone), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Opening"));
  EXPECT_EQ(names_in(root / "cards"), card_files);
  EXPECT_EQ(on_disk(root).cards.front().body, "It begins.");
  EXPECT_EQ(project_of("main").cards.front().body, "");
}

TEST_F(WorkspaceTest, UndoWithNothingToUndoAnswersTheCurrentState) {
  create("Novel");
  const WorkspaceState before = workspace_->session_for_window("main");
  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_EQ(records::workspace_state_response(*undone), records::workspace_state_response(before));
  WorkspaceResult<WorkspaceState> redone = workspace_->redo_project("main");
  EXPECT_EQ(records::workspace_state_response(*redone), records::workspace_state_response(before));
}

TEST_F(WorkspaceTest, AGroupOfChangesIsOneUndoStep) {
  const fs::path root = create("Novel");
  const std::string original = project_of("main").boards.front().name;
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Reorganise")), "ok");
  ASSERT_EQ(outcome(add_card("main", "One", "1")), "ok");
  ASSERT_EQ(outcome(rename_first_board("main", "Plot")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Two", "2")), "ok");
  EXPECT_FALSE(history_of("main").can_undo);

  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_EQ(open_state(*ended).history, (records::HistoryAvailability{true, false}));

  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(project_of("main").cards, IsEmpty());
  EXPECT_EQ(project_of("main").boards.front().name, original);
  EXPECT_FALSE(history_of("main").can_undo);
  EXPECT_THAT(names_in(root / "cards"), IsEmpty());

  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("One", "Two"));
  EXPECT_EQ(project_of("main").boards.front().name, "Plot");
}

TEST_F(WorkspaceTest, AGroupWhoseChangesCancelOutRecordsNothing) {
  create("Novel");
  const std::string original = project_of("main").boards.front().name;
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Back and forth")), "ok");
  ASSERT_EQ(outcome(rename_first_board("main", "Plot")), "ok");
  ASSERT_EQ(outcome(rename_first_board("main", original)), "ok");
  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_FALSE(open_state(*ended).history.can_undo);
}

TEST_F(WorkspaceTest, BeginningAgainRestartsTheGroup) {
  create("Novel");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "First")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Before the restart", "1")), "ok");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Second")), "ok");
  ASSERT_EQ(outcome(add_card("main", "After the restart", "2")), "ok");
  ASSERT_EQ(outcome(workspace_->end_project_history_group("main")), "ok");
  // The one step starts where the second group began.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Before the restart"));
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(WorkspaceTest, EndingAGroupThatWasNeverBegunAnswersTheState) {
  create("Novel");
  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_EQ(open_state(*ended).project.name, "Novel");
}

TEST_F(WorkspaceTest, ClosingAWindowRecordsItsOpenGroup) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Unfinished")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Kept", "Body")), "ok");
  workspace_->close_project_session("main");
  EXPECT_EQ(outcome(workspace_->end_project_history_group("main")), "no project is open in this window");

  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  EXPECT_TRUE(history_of("main").can_undo);
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(project_of("main").cards, IsEmpty());
}

}  // namespace
}  // namespace norvi::workspace
