// The index queries, card bodies and mention dismissals through the dispatcher, and the two
// commands that write the user interface's log lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ipc/tests/command_harness.hpp"
#include "workspace/paths.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test opens a project of its own through open_tutorial, which works on the workspace
// directly and not through the open command.
class IndexCommandsTest : public CommandTest {
 protected:
  // The shipped tutorial, copied in and opened in "main"; answers its first card's id.
  std::string open_tutorial() {
    root_ = base_ / "Tour";
    // A copy, so that tests that write, such as the dismissals, leave the shipped folder as it is.
    fs::copy(source_resources() / "tutorial", root_, fs::copy_options::recursive);
    EXPECT_TRUE(workspace_->open_project_session("main", root_).ok());
    const auto state = workspace_->session_for_window("main");
    EXPECT_TRUE(state.is_open() && !state.open()->project().cards.empty());
    // The check above does not stop the helper, so the condition is repeated here: indexing an
    // empty list of cards would be undefined. The test then goes on with an empty id.
    return state.is_open() && !state.open()->project().cards.empty() ? state.open()->project().cards[0].id : "";
  }
  fs::path root_;
};

TEST_F(IndexCommandsTest, CardBodies) {
  const std::string card = open_tutorial();
  Answer body = call("load_card_body", args_of({{"card", card}}));
  ASSERT_TRUE(body.ok) << body;
  EXPECT_THAT(body.text, StartsWith("\""));
  // The answer is a JSON string, and two characters would be just its quotes, so more than two
  // means that the body has text.
  EXPECT_GT(body.text.size(), 2u);

  Answer bodies = call("load_card_bodies", R"({"cards":[")" + card + R"("]})");
  ASSERT_TRUE(bodies.ok) << bodies;
  // The answer is a list of pairs of id and body. The single-body answer is already quoted JSON,
  // so it is spliced in as it is.
  EXPECT_EQ(bodies.text, R"([[")" + card + R"(",)" + body.text + "]]");
  EXPECT_EQ(call("load_card_bodies", R"({"cards":[]})").text, "[]");
  EXPECT_EQ(call("load_card_bodies", R"({"cards":"c1"})").text,
            "invalid args `cards` for command `load_card_bodies`: invalid type: string \"c1\", expected a sequence");
  // The elements are checked too, and the message still names the whole argument, not the position
  // in the list.
  EXPECT_EQ(call("load_card_bodies", R"({"cards":[1]})").text,
            "invalid args `cards` for command `load_card_bodies`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(call("load_card_body", R"({"card":"nope"})").text, "card not found");
  // The card does not exist either; the missing project is what gets reported.
  EXPECT_EQ(call("load_card_body", R"({"card":"x"})", "board-b1").text, "no project is open in this window");
}

TEST_F(IndexCommandsTest, QueriesWaitForTheIndex) {
  const std::string card = open_tutorial();
  Answer hits = call("search_cards", R"({"query":"Norvi"})");
  ASSERT_TRUE(hits.ok) << hits;
  EXPECT_THAT(hits.text, StartsWith("["));
  // These two are only required to succeed; what they find depends on the tutorial's text.
  ASSERT_TRUE(call("mentions_for_source", args_of({{"source", card}})).ok);
  ASSERT_TRUE(call("appears_in", args_of({{"trackable", card}})).ok);

  // Sets the status by hand, so the test need not catch a real build in progress. The states are
  // kept by normalized root, so the path must be normalized in the same way to reach the open
  // project's entry.
  workspace_->index_states().set_status(workspace::normalize_project_root(root_), records::SearchIndexStatus::Building);
  for (const char* command : {"search_cards", "mentions_for_source", "appears_in"}) {
    // One set of arguments serves all three commands: each takes its own key and is not disturbed
    // by the others.
    Answer refused = call(command, R"({"query":"a","source":"a","trackable":"a"})");
    EXPECT_FALSE(refused.ok) << command;
    EXPECT_EQ(refused.text, "INDEX_NOT_READY") << command;
  }
  EXPECT_EQ(call("load_card_bodies", R"({"cards":[]})").text, "[]") << "bodies do not wait for the index";
}

TEST_F(IndexCommandsTest, Dismissals) {
  const std::string card = open_tutorial();
  const std::string dismissal = R"({"dismissal":{"sourceCard":")" + card + R"(","trackableCard":")" + card +
                                R"(","term":"Norvi","start":0,"end":5}})";
  // Dismissing the same mention twice succeeds both times with the same answer.
  for (int i = 0; i < 2; ++i) {
    Answer dismissed = call("dismiss_mention", dismissal);
    EXPECT_TRUE(dismissed.ok) << dismissed;
    EXPECT_EQ(dismissed.text, "null");
  }
  EXPECT_EQ(call("undismiss_mention", dismissal).text, "null");
  // A negative start is refused while the arguments are read, so the message is about the argument
  // and not about the cards, which do not exist.
  Answer negative = call("dismiss_mention", R"({"dismissal":{"sourceCard":"a","trackableCard":"b","term":"t",)"
                                             R"("start":-1,"end":2}})");
  EXPECT_FALSE(negative.ok);
  EXPECT_THAT(negative.text, StartsWith("invalid args `dismissal` for command `dismiss_mention`: "));
  // The record may also be given as an array of its values in field order. Taking back a dismissal
  // that was never made succeeds as well.
  Answer array = call("undismiss_mention", R"({"dismissal":["a","b","t",1,2]})");
  EXPECT_TRUE(array.ok) << array;
}

TEST_F(IndexCommandsTest, LogLines) {
  EXPECT_EQ(call("append_diagnostic_log", "{}").text,
            "invalid args `line` for command `append_diagnostic_log`: command append_diagnostic_log missing required key "
            "line");
  EXPECT_EQ(call("append_diagnostic_log", R"({"line":"  as sent \t"})").text, "null");
  // The line is kept exactly as sent, with its spaces and tab.
  EXPECT_EQ(diagnostics_->log(), std::vector<std::string>{"  as sent \t"});

  ::testing::internal::CaptureStderr();
  Answer logged = call("log_update_install_failure", R"({"message":"  signature mismatch\n"})");
  // This message, unlike the log line above, is trimmed and goes to standard error. The diagnostic
  // log still holds one line afterwards, so nothing was added to it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "norvi: update install failed: signature mismatch\n");
  EXPECT_EQ(logged.text, "null");
  EXPECT_EQ(diagnostics_->log().size(), 1u);
}

}  // namespace
}  // namespace norvi::ipc::testing
