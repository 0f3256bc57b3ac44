// Confirming and cancelling the assistant's proposals through the command dispatcher.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/tools/dispatch.hpp"
#include "ipc/tests/command_harness.hpp"
#include "ipc/window_commands.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A fixture with one project open in the window "main" and a second window that has no project of
// its own opened here. The tests hold a proposal straight through the tool dispatcher, then
// confirm or cancel it by command. Both sides must work on the same tool state, so one pointer is
// kept here and handed to the services before a command runs.
class AiToolCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    tools_ = ai::new_ai_tool_state(workspace_);
    services_->ai_tools = tools_;
    root_ = make_project("Novel");
    app_.add_window("main");
    app_.add_window(kOther);
    ASSERT_TRUE(open(root_).ok);
  }
  static constexpr const char* kOther = "project-abcdefghij";

  // A held create_card of the main window's chat run "run-1".
  std::string propose(std::string_view title) {
    // The title goes into the JSON unescaped, so it must hold no quote or backslash.
    Result<json::Value> arguments = json::parse_json_value(R"({"title":")" + std::string(title) + "\"}");
    ai::ToolDispatchOutcome held =
        ai::dispatch_ai_tool(*tools_, "main", "create_card", *arguments, json::Value(), {}, "run-1");
    // Anything but a held proposal fails the test softly and yields an empty id, so the caller
    // still runs on.
    const auto* pending = std::get_if<ai::ToolDispatchOutcome::Pending>(&held.outcome);
    EXPECT_NE(pending, nullptr);
    return pending != nullptr ? pending->proposal.id : std::string();
  }
  std::vector<std::string> refreshed() {
    std::vector<std::string> windows;
    for (const auto& event : app_.events_named("workspace-refresh")) windows.push_back(event.window);
    return windows;
  }

  std::shared_ptr<ai::AiToolState> tools_;
  fs::path root_;
};

TEST_F(AiToolCommandsTest, ConfirmAppliesAndRefreshesTheOtherWindows) {
  const std::string id = propose("Harbour");
  // Counting the events sent so far lets the checks below look only at those the confirmation
  // adds.
  const std::size_t before = refreshed().size();
  Answer confirmed = call("confirm_ai_tool_mutation", R"({"proposalId":")" + id + R"(","approveAll":null})");
  ASSERT_TRUE(confirmed.ok) << confirmed;
  EXPECT_THAT(confirmed.text, HasSubstr(R"("title":"Harbour")"));
  const std::vector<std::string> windows = refreshed();
  const std::vector<std::string> told(windows.begin() + before, windows.end());
  EXPECT_THAT(told, Contains(kOther));
  EXPECT_THAT(told, Not(Contains("main")));
  // A null approveAll confirms this one proposal and leaves the run asking for each further one.
  EXPECT_FALSE(tools_->run_approves_all("run-1"));

  // The first confirmation used the proposal up, so its id finds nothing the second time.
  Answer again = call("confirm_ai_tool_mutation", R"({"proposalId":")" + id + "\"}");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, "The proposed AI action is no longer available.");

  const std::string next = propose("Quay");
  ASSERT_TRUE(call("confirm_ai_tool_mutation", R"({"proposalId":")" + next + R"(","approveAll":true,"runId":"run-1"})").ok);
  EXPECT_TRUE(tools_->run_approves_all("run-1"));
}

TEST_F(AiToolCommandsTest, CancelAnswersWhetherTheWindowsProposalWasWithdrawn) {
  const std::string id = propose("Harbour");
  // The order matters: the other window's cancel must leave the proposal held, or the confirm
  // after it would answer that it is no longer available instead of naming the wrong window.
  EXPECT_EQ(call("cancel_ai_tool_mutation", R"({"proposalId":")" + id + "\"}", kOther).text, "false");
  Answer foreign = call("confirm_ai_tool_mutation", R"({"proposalId":")" + id + "\"}", kOther);
  EXPECT_EQ(foreign.text, "The proposed AI action belongs to another window.");
  EXPECT_EQ(call("cancel_ai_tool_mutation", R"({"proposalId":")" + id + "\"}").text, "true");
  EXPECT_EQ(call("cancel_ai_tool_mutation", R"({"proposalId":")" + id + "\"}").text, "false");
  EXPECT_THAT(refreshed(), IsEmpty());
}

TEST_F(AiToolCommandsTest, AClosedWindowsProposalsGo) {
  const std::string id = propose("Harbour");
  // The waiter is registered while the proposal is still held; destroying the window then has to
  // wake it with a cancellation, not just drop the entry.
  ai::OneShotReceiver waiter = ai::register_tool_waiter(*tools_, id);
  on_window_destroyed(*services_, "main");
  EXPECT_FALSE(tools_->pending(id).has_value());
  std::optional<json::Value> told = waiter.wait();
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(json::to_compact_text(*told), R"({"cancelled":true,"proposalId":")" + id + "\"}");
}

}  // namespace
}  // namespace norvi::ipc::testing
