// The board, column, layout, section, filter and timeline commands through the dispatcher: their
// arguments, that none of them tells the other windows, and their usage events.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Three windows hold sessions on one project folder, so a test can run a command in "main" and
// then compare what another window's session sees. Telemetry is off unless a test turns it on
// itself.
class BoardCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Shared");
    for (const char* window : {"main", "project-abcdefghij", "board-b1"}) {
      EXPECT_TRUE(workspace_->open_project_session(window, root_).ok());
    }
  }
  // Returns a copy, so a project read before a command can be compared with one read after it. The
  // window must have a project open, as the session is dereferenced unchecked.
  model::Project project_of(const std::string& window) {
    return workspace_->session_for_window(window).open()->project();
  }
  fs::path root_;
};

// The rows run in order against one project and build on each other's results; they are not
// independent cases.
TEST_F(BoardCommandsTest, EveryCommandReachesItsOperationAndNoneRefreshesTheOtherWindows) {
  const model::Project start = project_of("main");
  const std::string board = start.boards.front().id;
  const std::string column = start.boards.front().columns.front().id;
  // The braces are left out so that each row can add its own arguments after the board.
  const std::string b = "\"board\":\"" + board + "\"";
  struct Row {
    std::string command;
    std::string args;
    std::string answer;  // "" for a state; otherwise the error text
  };
  // Unknown ids are not treated alike: a section "nope" still answers with a state, while a board
  // "nope" is an error. An index of 99, far past the last column, is accepted too. The row that
  // deletes the board has to stay last, because the rows above it name that board.
  const std::vector<Row> rows{
      {"create_board", R"({"name":"Plot","role":null})", ""},
      {"create_board", R"({"name":"Notes"})", ""},
      {"create_board", R"({"name":"  "})", "Board name is required"},
      {"rename_board", "{" + b + R"(,"name":"Story line"})", ""},
      {"update_board_role", "{" + b + R"(,"role":"notes"})", ""},
      {"update_board_settings", "{" + b + R"(,"settings":{"cardFaceFields":[],"emphasizedFields":[],)"
                                          R"("publish":{"columns":[],"includeFields":[]},"showAssociatedImages":false}})",
       ""},
      {"add_column", "{" + b + R"(,"name":"Act 2","section":null})", ""},
      {"rename_column", "{" + b + R"(,"column":")" + column + R"(","name":"Act 1"})", ""},
      {"reorder_column", "{" + b + R"(,"column":")" + column + R"(","index":99})", ""},
      {"add_section", "{" + b + "}", ""},
      {"rename_section", "{" + b + R"(,"section":"nope","name":"X"})", ""},
      {"insert_section", "{" + b + R"(,"targetSection":"nope","above":true})", ""},
      {"insert_child_section", "{" + b + R"(,"parentSection":"nope"})", ""},
      {"delete_section", "{" + b + R"(,"section":"nope"})", ""},
      {"delete_column", R"({"board":"nope","column":"x"})", "board not found"},
      {"apply_kanban_layout", "{" + b + R"(,"sections":[]})", "layout has no columns"},
      {"reset_board_order", "{}", ""},
      {"delete_board", "{" + b + R"(,"deleteCards":false})", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.args);
    const Answer answer = call(row.command, row.args);
    if (row.answer.empty()) {
      EXPECT_TRUE(answer.ok) << answer;
      EXPECT_THAT(answer.text, HasSubstr(R"("kind":"project-open")"));
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, row.answer);
    }
  }
  const model::Project end = project_of("main");
  EXPECT_EQ(end.boards.size(), 2u);  // Notes and Plot; the first board went
  // The commands ran in "main" alone, so equality here shows that the other window's session sees
  // the same project without a refresh event.
  EXPECT_EQ(project_of("project-abcdefghij"), end);
  EXPECT_THAT(app_.events_named("workspace-refresh"), IsEmpty());
}

// Each row spoils one argument: an unknown role, a missing flag, a negative index, text in place
// of a list. The error must name that argument's key and the command.
TEST_F(BoardCommandsTest, ArgumentsAreReadByKeyAndType) {
  const std::string board = project_of("main").boards.front().id;
  struct Row {
    std::string command, args, key;
  };
  // Ids such as "c" and "s" match nothing in the project, yet the expected error is about another
  // key, so arguments are read before anything is looked up. A fault inside a nested value is
  // reported under the outer key: the incomplete section is blamed on "sections".
  const std::vector<Row> rows{
      {"create_board", R"({"name":"Plot","role":"villains"})", "role"},
      {"delete_board", R"({"board":")" + board + R"("})", "deleteCards"},
      {"reorder_column", R"({"board":")" + board + R"(","column":"c","index":-1})", "index"},
      {"reorder_boards", R"({"orderedIds":"all"})", "orderedIds"},
      {"update_board_role", R"({"board":")" + board + R"(","role":null})", "role"},
      {"apply_kanban_layout", R"({"board":")" + board + R"(","sections":[{"name":"Act"}]})", "sections"},
      {"insert_section", R"({"board":")" + board + R"(","targetSection":"s"})", "above"},
  };
  const model::Project before = project_of("main");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const Answer answer = call(row.command, row.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_THAT(answer.text, HasSubstr("invalid args `" + row.key + "` for command `" + row.command + "`"));
  }
  // A refused command must leave the project exactly as it was.
  EXPECT_EQ(project_of("main"), before);
}

// Two refusals come first, a blank name and a window without a project. The queue must then hold
// one event, so neither refusal may count as a new board or as a failed command.
TEST_F(BoardCommandsTest, ANewBoardIsOneUsageEvent) {
  preferences_->set_telemetry(true);
  EXPECT_FALSE(call("create_board", R"({"name":" "})").ok);
  EXPECT_FALSE(call("create_board", R"({"name":"Plot"})", "nowhere").ok);
  ASSERT_TRUE(call("create_board", R"({"name":"Plot","role":"story"})").ok);
  const auto queue = diagnostics_->queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().name, "board_create");
  EXPECT_EQ(json::to_compact(json::Value(queue.front().props)), R"({"template":"blank"})");
}

TEST_F(BoardCommandsTest, TimelineAndFilterCommandsReachTheirOperations) {
  const std::string story = project_of("main").boards.front().id;
  ASSERT_TRUE(call("create_timeline", R"({"name":"Time"})").ok);
  // The new timeline's id is generated, so it is found by the board's type.
  std::string timeline;
  for (const model::Board& board : project_of("main").boards) {
    if (board.is_timeline()) timeline = board.id;
  }
  const std::string t = "\"board\":\"" + timeline + "\"";
  // The card must exist before the rows run, because one of them places it by its id.
  ASSERT_TRUE(call("create_card_on_timeline", "{" + t + R"(,"title":"Dawn"})").ok);
  const std::string card = project_of("main").cards.front().id;
  struct Row {
    std::string command;
    std::string args;
    std::string answer;  // "" for a state; otherwise the error text
  };
  // A null beforeItemId is accepted, while an unknown one is refused, as the first two rows show
  // with the same label. The story board does exist, but it is no timeline, so the view update on
  // it answers "timeline board not found".
  const std::vector<Row> rows{
      {"add_timeline_label", "{" + t + R"(,"text":"Spring","beforeItemId":null})", ""},
      {"add_timeline_label", "{" + t + R"(,"text":"Spring","beforeItemId":"nope"})", "timeline item not found"},
      {"rename_timeline_label", "{" + t + R"(,"labelId":"nope","text":"X"})", "timeline label not found"},
      {"move_timeline_period", "{" + t + R"(,"labelId":"nope","beforeItemId":null})", "timeline label not found"},
      {"place_card_on_timeline", "{" + t + R"(,"card":")" + card + R"(","beforeItemId":null})", ""},
      {"move_timeline_card", "{" + t + R"(,"card":"nope","beforeItemId":null})", "card not found"},
      {"update_timeline_view", "{" + t + R"(,"orientation":"horizontal","zoom":7.5,"fieldFilter":null})", ""},
      {"update_timeline_view", R"({"board":")" + story + R"(","orientation":"vertical","zoom":1})",
       "timeline board not found"},
      {"create_filter", R"({"name":"Loose","criteria":[{"type":"notOnAnyBoard"}]})", ""},
      {"rename_filter", R"({"filter":"nope","name":"X"})", "filter not found"},
      {"update_filter", R"({"filter":"nope","name":"X","criteria":[]})", "filter not found"},
      {"delete_filter", R"({"filter":"nope"})", "filter not found"},
      {"create_filter", R"({"name":" ","criteria":[]})", "Filter name is required"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.args);
    const Answer answer = call(row.command, row.args);
    // An empty expected text stands for success, so one comparison covers both outcomes.
    EXPECT_EQ(answer.ok, row.answer.empty()) << answer;
    if (!row.answer.empty()) {
      EXPECT_EQ(answer.text, row.answer);
    }
  }
  const model::Project project = project_of("main");
  // The zoom of 7.5 survives because the later update, with a zoom of 1, named the story board and
  // was refused.
  EXPECT_EQ(project.board_by_id(timeline)->timeline->zoom, 7.5);
  // Two filters were asked for, but the one with the blank name was refused, which leaves "Loose".
  EXPECT_EQ(project.filters.size(), 1u);
  EXPECT_EQ(project_of("board-b1"), project);

  // Unlike the commands in the rows, this one wraps the state in an object with the new board's id
  // and a list of issues, empty for this draft.
  const Answer applied = call("confirm_generate_timeline_apply",
                              R"({"sourceBoardId":")" + story + R"(","draft":{"items":[{"kind":"label","text":"A"}]}})");
  ASSERT_TRUE(applied.ok) << applied;
  EXPECT_THAT(applied.text, ::testing::StartsWith(R"({"state":{"kind":"project-open")"));
  EXPECT_THAT(applied.text, ::testing::EndsWith(R"(,"issues":[]})"));
  EXPECT_THAT(applied.text, HasSubstr(R"("boardId":")"));
  // Here the draft has the wrong type and the source board is missing; the error names the source
  // board.
  EXPECT_THAT(call("confirm_generate_timeline_apply", R"({"draft":5})").text,
              HasSubstr("invalid args `sourceBoardId` for command `confirm_generate_timeline_apply`"));
  EXPECT_THAT(app_.events_named("workspace-refresh"), IsEmpty());
}

// Unlike the other commands in these tests, applying a generated board sends a refresh. It also
// needs an empty target, so a new board is made for it first.
TEST_F(BoardCommandsTest, AGeneratedBoardTellsTheOtherWindows) {
  ASSERT_TRUE(call("create_board", R"({"name":"Target"})").ok);
  std::string target;
  for (const model::Board& board : project_of("main").boards) {
    if (board.name == "Target") target = board.id;
  }
  const Answer applied = call("apply_generated_board", R"({"board":")" + target +
                                                           R"(","cards":[{"title":"Dawn","column":"Story",)"
                                                           R"("fieldValues":{}}],"gapsMarkdown":null})");
  ASSERT_TRUE(applied.ok) << applied;
  EXPECT_THAT(applied.text, ::testing::StartsWith(R"({"workspace":{"kind":"project-open")"));
  // The card's id is generated during the call, so it is read back from the project to build the
  // expected end of the answer.
  const std::string card = project_of("main").cards.front().id;
  EXPECT_THAT(applied.text, ::testing::EndsWith(R"("appliedCards":[{"cardId":")" + card +
                                                R"(","title":"Dawn","column":"Story"}]})"));
  std::vector<std::string> refreshed;
  for (const auto& event : app_.events_named("workspace-refresh")) refreshed.push_back(event.window);
  // The match is exact: each of the two other windows is told once, and "main", which made the
  // call, is not told.
  EXPECT_THAT(refreshed, ::testing::UnorderedElementsAre("project-abcdefghij", "board-b1"));
  // The first call put a card on the board, so a second is refused even though its own list of
  // cards is empty.
  EXPECT_EQ(call("apply_generated_board", R"({"board":")" + target + R"(","cards":[]})").text,
            "The target board is no longer empty.");
}

// Refusals are recorded differently: the timeline with an empty name leaves no event, while the
// card sent to a board that is no timeline leaves a command_failed.
TEST_F(BoardCommandsTest, TimelineUsageEvents) {
  preferences_->set_telemetry(true);
  EXPECT_FALSE(call("create_timeline", R"({"name":""})").ok);
  ASSERT_TRUE(call("create_timeline", R"({"name":"Time"})").ok);
  const std::string story = project_of("main").boards.front().id;
  EXPECT_FALSE(call("create_card_on_timeline", R"({"board":")" + story + R"(","title":"Dawn"})").ok);
  // Relies on new boards being added at the end of the list.
  const std::string timeline = project_of("main").boards.back().id;  // "Time" after "Story"
  ASSERT_TRUE(call("create_card_on_timeline", R"({"board":")" + timeline + R"(","title":"Dawn"})").ok);
  std::vector<std::string> names;
  for (const auto& event : diagnostics_->queue()) {
    names.push_back(event.name + " " + json::to_compact(json::Value(event.props)));
  }
  // Order counts here: the failure has to stand between the two successes, as the calls were made.
  EXPECT_THAT(names, ::testing::ElementsAre("timeline_create {}",
                                            R"(command_failed {"command":"create_card_on_timeline","error_class":"save_failed"})",
                                            "card_create {}"));
}

}  // namespace
}  // namespace norvi::ipc::testing
