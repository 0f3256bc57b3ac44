// Undo, redo and history groups through the real history.

#include <span>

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

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(WorkspaceTest, ACoverSetAfterAStepIsPartOfTheAlignedStateAndSurvivesUndo) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "It begins.")), "ok");
  ASSERT_EQ(outcome(workspace_->set_project_cover("main", "art.png", bytes_of("cover bytes"))), "ok");

  // Reopening finds the folder in the state the cursor names: no step is recorded for it.
  workspace_->close_project_session("main");
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  const auto labels = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root / ".norvi/history/operations")) {
      found.push_back(read_text(entry.path()).find("External project changes") != std::string::npos ? "external"
                                                                                                    : "other");
    }
    return found;
  };
  EXPECT_THAT(labels(), ElementsAre("other"));

  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_THAT(open_state(*undone).project.cards, IsEmpty()) << "the card step was undone";
  EXPECT_EQ(read_text(root / "attachments/cover.png"), "cover bytes");
  EXPECT_EQ(on_disk(root).cover_image, "attachments/cover.png");

  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Opening"));
  EXPECT_EQ(read_text(root / "attachments/cover.png"), "cover bytes");
}

TEST_F(WorkspaceTest, UndoingAnOutsideChangeKeepsTheFilesTheSettingsName) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "It begins.")), "ok");
  workspace_->close_project_session("main");

  // Outside the program: a card edited, a cover and a board background added with their files.
  model::Project outside = on_disk(root);
  ASSERT_TRUE(real_store_->hydrate_card_bodies(root, outside).ok());
  outside.cards.front().set_body("Rewritten elsewhere.");
  outside.cover_image = "attachments/cover.png";
  outside.boards.front().settings.background = model::background::Image{"attachments\\backgrounds\\sky.jpg"};
  ASSERT_TRUE(real_store_->write_project(root, outside).ok());
  write_text(root / "attachments/cover.png", "cover");
  write_text(root / "attachments/backgrounds/sky.jpg", "sky");
  write_text(root / "attachments/notes.txt", "an attachment of the outside change");

  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  ASSERT_EQ(on_disk(root).cards.size(), 1u);
  model::Project back = on_disk(root);
  ASSERT_TRUE(real_store_->hydrate_card_bodies(root, back).ok());
  EXPECT_EQ(back.cards.front().body, "It begins.");
  EXPECT_EQ(back.cover_image, "attachments/cover.png") << "settings stay";
  EXPECT_EQ(read_text(root / "attachments/cover.png"), "cover");
  EXPECT_EQ(read_text(root / "attachments/backgrounds/sky.jpg"), "sky");
  EXPECT_FALSE(fs::exists(root / "attachments/notes.txt")) << "what the step added and no setting names goes";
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
