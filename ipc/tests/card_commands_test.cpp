// The card and field commands through the real dispatcher, workspace, store and history: which
// windows are told, what usage events are recorded, and what each command answers.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "core/json/value.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Keeps the order of sending and any repeats, so a window told twice is listed twice and an exact
// matcher on the labels fails.
std::vector<std::string> receivers(const std::vector<SentEvent>& events) {
  std::vector<std::string> labels;
  for (const SentEvent& event : events) labels.push_back(event.window);
  return labels;
}

// Keeps the order of the queue, which the usage test compares with ElementsAre.
std::vector<std::string> queued_names(const std::vector<QueuedEvent>& queue) {
  std::vector<std::string> names;
  for (const QueuedEvent& event : queue) names.push_back(event.name);
  return names;
}

class CardCommandsTest : public CommandTest {
 protected:
  // The base class must run first: it builds the workspace, store and services that the rest uses.
  // The project is then opened in "main" through the command and in the second window straight
  // through the workspace. Telemetry is switched on last; the usage test expects "card_create" as
  // the first queued event, so nothing from this setup may be in the queue.
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    ASSERT_TRUE(open(root_).ok);
    ASSERT_TRUE(workspace_->open_project_session("project-abcdefghij", root_).ok());
    // The ids are taken from what a new project starts with, so this relies on it having at least
    // one board with at least one column.
    const model::Project project = current();
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
    preferences_->set_telemetry(true);
  }

  // Returns a copy of the project as "main" holds it at that moment. A command run later does not
  // show in it, so the tests call this again after a change. A project must be open in "main".
  model::Project current() { return workspace_->session_for_window("main").open()->project(); }

  // Finds the new id by position: the count must grow by one and the card is read from the end of
  // the list, so this relies on create_card appending.
  std::string new_card(const std::string& title) {
    const std::size_t before = current().cards.size();
    EXPECT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
    EXPECT_EQ(current().cards.size(), before + 1);
    return current().cards.back().id;
  }

  // `from` is the number of refresh events counted before a command, so the rest is what came
  // after: with 4 counted before and 6 now, the last 2 are returned. The clamp keeps the start of
  // the range from passing the end of the list.
  std::vector<SentEvent> refreshes_after(std::size_t from) {
    std::vector<SentEvent> all = app_.events_named("workspace-refresh");
    return std::vector<SentEvent>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  fs::path root_;
  std::string board_;
  std::string column_;
};

TEST_F(CardCommandsTest, EachCommandTellsTheOtherWindowsOnlyWhereItsChangeConcernsThem) {
  const std::string card = new_card("Chapter");
  // JSON text of an array of numbers, spliced into the arguments below without quotes around it.
  const std::string bytes = "[137,80,78,71]";
  struct Case {
    std::string command;
    std::string args;
    bool refreshes;
  };
  // The cases share one project and one card, so their order matters. Creating the field "Mood"
  // gives the key "mood" that the rename and the field update use, the image is set before it is
  // cleared, the card is unplaced before it is placed again, and the card goes to the trash last.
  const std::vector<Case> cases = {
      {"persist_card_draft", R"({"card":")" + card + R"(","title":"Chapter","body":"Draft.","fields":{}})", false},
      {"update_card", R"({"card":")" + card + R"(","title":"Chapter","body":"Draft.","fields":{}})", true},
      {"move_card", R"({"board":")" + board_ + R"(","card":")" + card + R"(","column":")" + column_ + R"(","index":0})",
       false},
      {"create_project_field", R"({"label":"Mood","kind":{"type":"text"}})", false},
      {"rename_project_field", R"({"key":"mood","label":"Feeling"})", false},
      {"update_card_field", R"({"card":")" + card + R"(","field":"mood","value":"grim"})", true},
      {"update_card_formatting", R"({"card":")" + card + R"(","formatting":"screenplay"})", false},
      {"update_card_face_style", R"({"card":")" + card + R"(","faceColorId":"rose","faceGradientId":null})", true},
      {"set_card_image", R"({"card":")" + card + R"(","fileName":"a.png","bytes":)" + bytes + "}", true},
      {"clear_card_image", R"({"card":")" + card + R"("})", true},
      {"store_card_attachment", R"({"fileName":"notes.txt","bytes":)" + bytes + "}", true},
      {"unplace_card", R"({"board":")" + board_ + R"(","card":")" + card + R"("})", true},
      {"place_card", R"({"board":")" + board_ + R"(","column":")" + column_ + R"(","card":")" + card + R"("})", true},
      {"trash_card", R"({"card":")" + card + R"("})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The fake host gathers events over the whole test, so the count is taken anew before each
    // command to tell its own refreshes from earlier ones.
    const std::size_t seen = app_.events_named("workspace-refresh").size();
    const Answer answer = call(c.command, c.args);
    // Stops at the first refused command, since later cases build on what earlier ones left.
    ASSERT_TRUE(answer.ok) << answer;
    const std::vector<SentEvent> sent = refreshes_after(seen);
    if (c.refreshes) {
      // The caller "main" must be absent, and each other window must be told exactly once.
      EXPECT_THAT(receivers(sent), UnorderedElementsAre("project-abcdefghij", "board-b1"));
    } else {
      EXPECT_THAT(sent, IsEmpty());
    }
  }
}

TEST_F(CardCommandsTest, ADraftAnswersOnlyTheHistoryFlagsAndAnUnchangedUpdateStillRefreshes) {
  const std::string card = new_card("Chapter");
  const std::string edit = R"({"card":")" + card + R"(","title":"Chapter","body":"Words.","fields":{}})";
  // Comparing the whole text proves that no card and no project state come with the flags.
  EXPECT_EQ(call("persist_card_draft", edit).text, R"({"canUndo":true,"canRedo":false})");
  const std::size_t seen = app_.events_named("workspace-refresh").size();
  // The same text the draft has just saved, so the update has nothing new to write, yet both other
  // windows are still told.
  const Answer again = call("update_card", edit);
  ASSERT_TRUE(again.ok) << again;
  EXPECT_EQ(refreshes_after(seen).size(), 2u);
  EXPECT_EQ(call("persist_card_draft", R"({"card":"gone","title":"T","body":"","fields":{}})").text,
            "card not found");
  // The card "c" does not exist either, so this answer also shows that the window's project is
  // looked for before the card.
  EXPECT_EQ(call("persist_card_draft", R"({"card":"c","title":"T","body":"","fields":{}})", "project-none").text,
            "no project is open in this window");
}

// The first card file holding `from`, rewritten with it replaced by `to`, as another program would.
void rewrite_card_file(const fs::path& root, const std::string& from, const std::string& to) {
  // The order of a directory listing is unspecified, so `from` should be text that a single card
  // file holds.
  for (const auto& entry : fs::directory_iterator(root / "cards")) {
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    std::string content = text.str();
    const std::size_t at = content.find(from);
    if (at == std::string::npos) continue;
    // Replaces the first occurrence alone.
    content.replace(at, from.size(), to);
    // The stream is a temporary, closed at the end of this statement, so the new text is in the
    // file before the next command reads it.
    std::ofstream(entry.path(), std::ios::trunc) << content;
    return;
  }
  ADD_FAILURE() << "no card file holds " << from;
}

// A draft sent with the text its editor started from, while the card's file was changed by
// another program: the draft reads the change in and writes only the parts the editor changed,
// answers the card as saved with the parts the editor's words went over, and tells the other
// windows; a draft with nothing changed elsewhere answers the history flags alone.
TEST_F(CardCommandsTest, ADraftOverAFileChangedOutsideWritesOnlyTheEditorsPartsAndAnswersTheCardAsSaved) {
  const std::string card = new_card("Chapter");
  // The base values are the title and body the editor started from. The texts are spliced into
  // JSON unescaped, so they must hold no quotes or backslashes.
  const auto draft = [&](const std::string& title, const std::string& body, const std::string& base_title,
                         const std::string& base_body) {
    return call("persist_card_draft", R"({"card":")" + card + R"(","title":")" + title + R"(","body":")" + body +
                                          R"(","fields":{},"base":{"title":")" + base_title + R"(","body":")" +
                                          base_body + R"(","fields":{}}})");
  };
  EXPECT_EQ(draft("Chapter", "The boat came in.", "Chapter", "").text, R"({"canUndo":true,"canRedo":false})");

  // A typo mended in another editor; the author renamed the card meanwhile.
  rewrite_card_file(root_, "The boat came in.", "The boat came in at dawn.");
  const std::size_t seen = app_.events_named("workspace-refresh").size();
  // Each part is judged against its base. The title differs from "Chapter" in the draft, so the
  // draft's title wins; the body equals its base in the draft but not in the file, so the file's
  // "at dawn" wins. No outside change was overwritten, hence the empty "kept".
  EXPECT_EQ(draft("Chapter One", "The boat came in.", "Chapter", "The boat came in.").text,
            R"({"canUndo":true,"canRedo":false,"changedElsewhere":{"card":{"title":"Chapter One",)"
            R"("body":"The boat came in at dawn.","fields":{}},"kept":[]}})");
  EXPECT_EQ(current().card_by_id(card)->title, "Chapter One");
  EXPECT_THAT(receivers(refreshes_after(seen)), UnorderedElementsAre("project-abcdefghij", "board-b1"));

  // Both sides changed the body: the author's words are written, and the answer says so.
  rewrite_card_file(root_, "at dawn.", "at noon.");
  // The base is now the body the previous answer gave. The file says "at noon." and the draft
  // "came home.", so both differ from it: the draft's body is written and "kept" names it.
  EXPECT_EQ(draft("Chapter One", "The boat came home.", "Chapter One", "The boat came in at dawn.").text,
            R"({"canUndo":true,"canRedo":false,"changedElsewhere":{"card":{"title":"Chapter One",)"
            R"("body":"The boat came home.","fields":{}},"kept":["body"]}})");
}

TEST_F(CardCommandsTest, MovingToAnotherBoardTellsEveryWindowThatTheCardLeftItsBoard) {
  const std::string card = new_card("Chapter");
  // Both boards are the same one, and index 3 lies past the end of a column holding just this
  // card; the command must still succeed.
  const Answer moved = call("move_card_to_board", R"({"fromBoard":")" + board_ + R"(","card":")" + card +
                                                      R"(","toBoard":")" + board_ + R"(","column":")" + column_ +
                                                      R"(","index":3})");
  ASSERT_TRUE(moved.ok) << moved;
  // This list also holds what opening the project and creating the card sent, so the last five
  // events are examined: two refreshes, then three notices. The order inside each group is left
  // free.
  const std::vector<SentEvent> events = app_.events();
  const std::string payload = R"({"board":")" + board_ + R"(","card":")" + card + R"("})";
  // The other windows are told first, then every window, the caller too, hears of the card.
  ASSERT_GE(events.size(), 5u);
  const std::vector<SentEvent> refreshes(events.end() - 5, events.end() - 3);
  const std::vector<SentEvent> left(events.end() - 3, events.end());
  EXPECT_THAT(refreshes, UnorderedElementsAre(SentEvent{"project-abcdefghij", "workspace-refresh", "null"},
                                              SentEvent{"board-b1", "workspace-refresh", "null"}));
  EXPECT_THAT(left, UnorderedElementsAre(SentEvent{"main", "card-left-board", payload},
                                         SentEvent{"project-abcdefghij", "card-left-board", payload},
                                         SentEvent{"board-b1", "card-left-board", payload}));

  // A refused move must send nothing to any window, so the total has to stay the same.
  const std::size_t count = app_.events().size();
  EXPECT_EQ(call("move_card_to_board", R"({"fromBoard":"x","card":")" + card +
                                           R"(","toBoard":"y","column":"z","index":0})")
                .text,
            "board not found");
  EXPECT_EQ(app_.events().size(), count);
}

TEST_F(CardCommandsTest, UsageEventsOfCreatingSplittingTrashingAndFields) {
  const std::string card = new_card("Chapter");
  // A refused command is recorded too: it gives the "command_failed" between the creation and the
  // split.
  EXPECT_EQ(call("create_card", args_of({{"board", board_}, {"column", "nope"}, {"title", "T"}})).text,
            "column not found");
  ASSERT_TRUE(call("update_card", R"({"card":")" + card + R"(","title":"Chapter","body":"One two","fields":{}})").ok);
  ASSERT_TRUE(call("split_card", R"({"source":")" + card + R"(","prefixBody":"One","suffixBody":" two"})").ok);
  ASSERT_TRUE(call("create_project_field", R"({"label":"  Mood ","kind":{"type":"flag"}})").ok);
  ASSERT_TRUE(call("trash_card", R"({"card":")" + card + R"("})").ok);

  const std::vector<QueuedEvent> queue = diagnostics_->queue();
  // Six commands ran but five events are expected: the update_card call leaves none.
  EXPECT_THAT(queued_names(queue), ElementsAre("card_create", "command_failed", "card_split", "field_used",
                                               "card_trash"));
  EXPECT_EQ(json::to_compact(json::Value(queue[0].props)), "{}");
  EXPECT_EQ(queue[1].props.find("command")->as_string(), "create_card");
  // The label is recorded as it was sent, with its spaces around it.
  EXPECT_EQ(json::to_compact(json::Value(queue[3].props)), R"({"field_id":"  Mood "})");
}

TEST_F(CardCommandsTest, SplitAnswersTheResultInItsMemberOrder) {
  const std::string card = new_card("Chapter");
  ASSERT_TRUE(call("update_card", R"({"card":")" + card + R"(","title":"Chapter","body":"Ab","fields":{}})").ok);
  const Answer split = call("split_card", R"({"source":")" + card +
                                              R"(","prefixBody":"A","suffixBody":"b","placementBoard":null})");
  ASSERT_TRUE(split.ok) << split;
  const std::string new_id = current().cards.back().id;
  // The answer is compared as text at its start and its end, since the order of members is what
  // matters; the long project state between them is skipped.
  EXPECT_TRUE(split.text.starts_with(R"({"state":{"kind":"project-open")")) << split.text;
  EXPECT_TRUE(split.text.ends_with(R"(,"sourceCardId":")" + card + R"(","newCardId":")" + new_id +
                                   R"(","originalBody":"Ab"})"))
      << split.text;

  const Answer undone =
      call("undo_split_card", R"({"source":")" + card + R"(","newCard":")" + new_id + R"(","restoredBody":"Ab"})");
  ASSERT_TRUE(undone.ok) << undone;
  // Back to the one card there was before the split.
  EXPECT_EQ(current().cards.size(), 1u);
}

TEST_F(CardCommandsTest, ArgumentsAreReadBeforeTheWorkspaceIsCalled) {
  const std::string card = new_card("Chapter");
  // Each case has one argument that cannot be read: missing fields, a negative index, an unknown
  // formatting, an object as a field value, and a byte above 255. The move_card ids name nothing
  // in the project, so a lookup made first would have given a different error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"update_card", R"({"card":")" + card + R"(","title":"Chapter","body":"x"})"},
      {"move_card", R"({"board":"b","card":"c","column":"k","index":-1})"},
      {"update_card_formatting", R"({"card":")" + card + R"(","formatting":"bold"})"},
      {"update_card_field", R"({"card":")" + card + R"(","field":"f","value":{"a":1}})"},
      {"set_card_image", R"({"card":")" + card + R"(","fileName":"a.png","bytes":[256]})"},
  };
  for (const auto& [command, args] : cases) {
    const Answer answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_TRUE(answer.text.starts_with("invalid args `")) << command << ": " << answer.text;
  }
  // The refused "bold" left the card's formatting as it was.
  EXPECT_EQ(current().card_by_id(card)->formatting, model::CardFormatting::Normal);
}

}  // namespace
}  // namespace norvi::ipc::testing
