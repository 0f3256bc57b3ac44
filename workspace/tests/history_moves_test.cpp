// Undo, redo and history groups through the real history.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <span>

#include "workspace/card_ops.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The check goes by file name in the trash's files folder under the test's base. A missing trash
// folder answers false as well, since fs::exists does not throw for an absent path.
bool in_trash(const fs::path& base, std::string_view file_name) {
  return fs::exists(base / "data" / "Trash" / "files" / std::string(file_name));
}

// Two windows hold the same folder, so the test also shows that one history serves both: the undo
// is made through "main", the redo through "board-x", and each time the other window must show the
// result.
TEST_F(WorkspaceTest, UndoAndRedoWorkAfterReopening) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->open_project_session("board-x", root)), "ok");
  ASSERT_EQ(outcome(add_card("main", "Opening", "It begins.")), "ok");
  const std::vector<std::string> card_files = names_in(root / "cards");
  // The exact count matters twice: front() is taken from this list further down, and the redo must
  // bring back this very file name.
  ASSERT_EQ(card_files.size(), 1u);

  // A restart: new objects over the same folder and history.
  workspace_->close_project_session("main");
  workspace_->close_project_session("board-x");
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  ASSERT_EQ(outcome(workspace_->open_project_session("board-x", root)), "ok");
  // The new workspace can learn of the step only from what was kept outside the closed sessions:
  // one step to undo, none to redo.
  EXPECT_EQ(history_of("main"), (records::HistoryAvailability{true, false}));

  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_THAT(open_state(*undone).project().cards, IsEmpty());
  EXPECT_EQ(open_state(*undone).history, (records::HistoryAvailability{false, true}));
  // The undo went through "main"; this window was not the caller and must have lost the card too.
  EXPECT_THAT(project_of("board-x").cards, IsEmpty());
  // The card's file is gone for good, not to the recycle bin.
  EXPECT_THAT(names_in(root / "cards"), IsEmpty());
  EXPECT_FALSE(in_trash(base_, card_files.front()));

  // The redo comes from the window that did not undo, so the position in the history must belong
  // to the project and not to a window.
  WorkspaceResult<WorkspaceState> redone = workspace_->redo_project("board-x");
  ASSERT_EQ(outcome(redone), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Opening"));
  EXPECT_EQ(names_in(root / "cards"), card_files);
  EXPECT_EQ(on_disk(root).cards.front().body, "It begins.");
  // A session holds its cards summarised, with the body left empty, while the file has the full
  // text. An empty body here does not mean that the redo lost it.
  EXPECT_EQ(project_of("main").cards.front().body, "");
}

// Each record file of the project (cards, boards, filters, the manifest and the field
// catalogue) by its path in the folder, with its inode and change time: a file written anew
// (atomically, through a rename) gets another inode.
std::map<std::string, std::pair<ino_t, std::int64_t>> record_file_stamps(const fs::path& root) {
  std::map<std::string, std::pair<ino_t, std::int64_t>> stamps;
  auto take = [&](const fs::path& file) {
    struct stat info {};
    // A file that cannot be read by stat is left out of the map, so files_touched sees a removed
    // file as a missing key and not as a zero stamp.
    if (::stat(file.c_str(), &info) != 0) return;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5,000,000,020. The change time
    // also moves on a write in place, which keeps the inode, so the pair catches both ways of
    // writing.
    const std::int64_t changed = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
    // The key is relative with forward slashes, such as "cards/Middle.md", the form in which the
    // cases list their expected paths.
    stamps[fs::relative(file, root).generic_string()] = {info.st_ino, changed};
  };
  for (const char* folder : {"cards", "boards", "filters"}) {
    // With the error code a missing folder gives an empty iteration instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / folder, ec)) take(entry.path());
  }
  // No case expects the manifest or the field catalogue, so a step that rewrites either without
  // need fails the comparison.
  take(root / ".norvi" / "project.json");
  take(root / ".norvi" / "fields.json");
  return stamps;
}

// The paths whose file is new, gone or written anew between two stampings.
std::vector<std::string> files_touched(const std::map<std::string, std::pair<ino_t, std::int64_t>>& before,
                                       const std::map<std::string, std::pair<ino_t, std::int64_t>>& after) {
  std::vector<std::string> touched;
  // This pass finds files gone or written anew; the next adds only paths unknown before, so no
  // path is listed twice.
  for (const auto& [path, stamp] : before) {
    const auto found = after.find(path);
    if (found == after.end() || found->second != stamp) touched.push_back(path);
  }
  for (const auto& [path, stamp] : after) {
    if (before.count(path) == 0) touched.push_back(path);
  }
  // Undoing the board's rename finds "boards/Plot.json" gone first and "boards/Draft.json" new
  // second; sorting turns that into Draft, Plot, the order the cases are written in.
  std::sort(touched.begin(), touched.end());
  return touched;
}

TEST_F(WorkspaceTest, UndoAndRedoAfterReopeningWriteOnlyTheFilesOfWhatTheStepChanged) {
  struct Case {
    const char* step;
    std::function<void()> make;
    // Both lists are compared whole and in order, so they must be sorted, and one file too many
    // fails as surely as one too few.
    std::vector<std::string> undo_touches;
    std::vector<std::string> redo_touches;
  };
  const std::vector<Case> cases = {
      {"Edit a card",
       [this] {
         // Index 1 is the second of the three cards added below, "Middle". Its title is passed
         // back unchanged, so the file keeps its name and is the one path expected.
         const model::Card card = project_of("main").cards[1];
         ASSERT_EQ(outcome(workspace::update_card(*workspace_, "main", card.id, card.title, "Rewritten.", card.fields)),
                   "ok");
       },
       {"cards/Middle.md"},
       {"cards/Middle.md"}},
      {"Add a card",
       [this] { ASSERT_EQ(outcome(add_card("main", "Epilogue", "After.")), "ok"); },
       {"boards/Draft.json", "cards/Epilogue.md"},
       {"boards/Draft.json", "cards/Epilogue.md"}},
      {"Rename the board",
       [this] { ASSERT_EQ(outcome(rename_first_board("main", "Plot")), "ok"); },
       {"boards/Draft.json", "boards/Plot.json"},
       {"boards/Draft.json", "boards/Plot.json"}},
  };
  for (const Case& step : cases) {
    SCOPED_TRACE(step.step);
    // Each case gets a project named after its step, which keeps the folders and their histories
    // apart.
    const fs::path root = create(step.step);
    for (const char* title : {"Opening", "Middle", "Ending"}) {
      ASSERT_EQ(outcome(add_card("main", title, std::string("The ") + title + ".")), "ok");
    }
    // A step of its own between the cards' creation and the step undone (a card edit right
    // after a creation joins it).
    ASSERT_EQ(outcome(rename_first_board("main", "Draft")), "ok");
    step.make();
    workspace_->close_project_session("main");
    workspace_ = make_workspace();
    ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
    // Stamped after the opening, so that anything the opening itself writes is not counted as the
    // undo's work.
    const auto before_undo = record_file_stamps(root);
    const model::Project changed = on_disk(root);

    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    // These stamps end the undo's span and begin the redo's, so each move is judged by its own
    // writes.
    const auto after_undo = record_file_stamps(root);
    EXPECT_EQ(files_touched(before_undo, after_undo), step.undo_touches);

    ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
    EXPECT_EQ(files_touched(after_undo, record_file_stamps(root)), step.redo_touches);
    // Few files touched is not enough: the redo must also restore the whole project as it was
    // before the undo.
    EXPECT_TRUE(project_equals(on_disk(root), changed));
    workspace_->close_project_session("main");
  }
}

TEST_F(WorkspaceTest, ACoverSetAfterAStepIsPartOfTheAlignedStateAndSurvivesUndo) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "It begins.")), "ok");
  ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "art.png", bytes_of("cover bytes"))), "ok");

  // Reopening finds the folder in the state the cursor names: no step is recorded for it.
  workspace_->close_project_session("main");
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  // Sorts each operation file by whether its raw text holds the label of an outside change. The
  // result has one entry per recorded step.
  const auto labels = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root / ".norvi/history/operations")) {
      found.push_back(read_text(entry.path()).find("External project changes") != std::string::npos ? "external"
                                                                                                    : "other");
    }
    return found;
  };
  // A single "other" is the card's step. It shows both that setting the cover recorded no step and
  // that the reopening did not take the cover for an outside change.
  EXPECT_THAT(labels(), ElementsAre("other"));

  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  EXPECT_THAT(open_state(*undone).project().cards, IsEmpty()) << "the card step was undone";
  EXPECT_EQ(read_text(root / "attachments/cover.png"), "cover bytes");
  // The image given as "art.png" is kept as "attachments/cover.png"; the setting and the file must
  // both outlive the undo, or one would point at nothing.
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
  // The setting uses backslashes while the file below is written with forward slashes. The undo
  // must match the two forms, or it would remove a background still in use.
  outside.boards.front().settings.background = model::background::Image{"attachments\\backgrounds\\sky.jpg"};
  // Written through the store and not the workspace, with no session open, so the history learns
  // of the change only at the next opening.
  ASSERT_TRUE(real_store_->write_project(root, outside).ok());
  write_text(root / "attachments/cover.png", "cover");
  write_text(root / "attachments/backgrounds/sky.jpg", "sky");
  // No setting names this file, which makes it the counterpart to the two images: the undo must
  // remove it and keep them.
  write_text(root / "attachments/notes.txt", "an attachment of the outside change");

  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
  ASSERT_EQ(outcome(undone), "ok");
  // One card left shows that the undo took back the outside change and not the earlier step that
  // added the card.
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
  // The whole responses are compared, so a change in the history flags or in the project's data
  // would show, not just a failure.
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
  // Three changes are made but none can be undone yet: the group becomes a step only when it ends.
  EXPECT_FALSE(history_of("main").can_undo);

  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_EQ(open_state(*ended).history, (records::HistoryAvailability{true, false}));

  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(project_of("main").cards, IsEmpty());
  EXPECT_EQ(project_of("main").boards.front().name, original);
  // Nothing is left after one undo, which proves that the three changes made one step and that
  // creating the project made none.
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
  // The board has its first name again, so the group ends in the state it began with and there is
  // no difference to record.
  ASSERT_EQ(outcome(rename_first_board("main", original)), "ok");
  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_FALSE(open_state(*ended).history.can_undo);
}

TEST_F(WorkspaceTest, BeginningAgainRestartsTheGroup) {
  create("Novel");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "First")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Before the restart", "1")), "ok");
  // The second begin is accepted while the first group is open, and moves the starting state to
  // after the first card.
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Second")), "ok");
  ASSERT_EQ(outcome(add_card("main", "After the restart", "2")), "ok");
  ASSERT_EQ(outcome(workspace_->end_project_history_group("main")), "ok");
  // The one step starts where the second group began.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("Before the restart"));
  // The first card stays in the project but has no step of its own, so the undo cannot go back
  // past it.
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(WorkspaceTest, EndingAGroupThatWasNeverBegunAnswersTheState) {
  create("Novel");
  // With a project open, an end without a begin is no error; it is refused only when the window
  // has no project, as the next test shows.
  WorkspaceResult<WorkspaceState> ended = workspace_->end_project_history_group("main");
  ASSERT_EQ(outcome(ended), "ok");
  EXPECT_EQ(open_state(*ended).project().name, "Novel");
}

TEST_F(WorkspaceTest, ClosingAWindowRecordsItsOpenGroup) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Unfinished")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Kept", "Body")), "ok");
  workspace_->close_project_session("main");
  // The window no longer has a project, so the group cannot be ended from here; the close must
  // have dealt with it already.
  EXPECT_EQ(outcome(workspace_->end_project_history_group("main")), "no project is open in this window");

  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  // The card added in the unfinished group can be undone after reopening, so closing the window
  // did not lose the step.
  EXPECT_TRUE(history_of("main").can_undo);
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(project_of("main").cards, IsEmpty());
}

}  // namespace
}  // namespace norvi::workspace
