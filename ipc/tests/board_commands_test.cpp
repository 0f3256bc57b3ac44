// The board, column, layout and section commands through the dispatcher: their arguments, that
// none of them tells the other windows, and the usage event of a new board.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class BoardCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Shared");
    for (const char* window : {"main", "project-abcdefghij", "board-b1"}) {
      EXPECT_TRUE(workspace_->open_project_session(window, root_).ok());
    }
  }
  model::Project project_of(const std::string& window) {
    return workspace_->session_for_window(window).open()->project;
  }
  fs::path root_;
};

TEST_F(BoardCommandsTest, EveryCommandReachesItsOperationAndNoneRefreshesTheOtherWindows) {
  const model::Project start = project_of("main");
  const std::string board = start.boards.front().id;
  const std::string column = start.boards.front().columns.front().id;
  const std::string b = "\"board\":\"" + board + "\"";
  struct Row {
    std::string command;
    std::string args;
    std::string answer;  // "" for a state; otherwise the error text
  };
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
  EXPECT_EQ(project_of("project-abcdefghij"), end);
  EXPECT_THAT(app_.events_named("workspace-refresh"), IsEmpty());
}

TEST_F(BoardCommandsTest, ArgumentsAreReadByKeyAndType) {
  const std::string board = project_of("main").boards.front().id;
  struct Row {
    std::string command, args, key;
  };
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
  EXPECT_EQ(project_of("main"), before);
}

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

}  // namespace
}  // namespace norvi::ipc::testing
