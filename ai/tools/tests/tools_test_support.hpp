#pragma once

// The AI tools on a real project folder through the real workspace, store and history: a
// project "Novel" with three cards on its first board, and the dispatcher's tool state.

#include "ai/tools/dispatch.hpp"
#include "core/json/writer.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::ai::testing {

using namespace workspace::testing;

inline std::string text(const json::Value& value) { return json::to_compact_text(value); }

inline json::Value parse(std::string_view json_text) {
  Result<json::Value> value = json::parse_json_value(json_text);
  EXPECT_TRUE(value.ok()) << json_text;
  return value ? *value : json::Value();
}

// "ok: <value>", "failed: <message>" or "pending: <proposal>".
inline std::string describe(const ToolDispatchOutcome& outcome) {
  if (const auto* done = std::get_if<ToolDispatchOutcome::Completed>(&outcome.outcome)) {
    return "ok: " + text(done->value);
  }
  if (const auto* failed = std::get_if<ToolDispatchOutcome::Failed>(&outcome.outcome)) {
    return "failed: " + failed->message;
  }
  return "pending: " + tool_proposal_json_text(std::get<ToolDispatchOutcome::Pending>(outcome.outcome).proposal);
}

class ToolsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    root_ = create("Novel");
    ASSERT_EQ(outcome(add_card("main", "Opening", "First line\nSecond line")), "ok");
    ASSERT_EQ(outcome(add_card("main", "Storm", "Rain")), "ok");
    ASSERT_EQ(outcome(add_card("main", "Ending", "")), "ok");
    tools_ = new_ai_tool_state(workspace_);
    const model::Project project = project_of("main");
    board_ = project.boards.front().id;
    for (const model::Card& card : project.cards) cards_.emplace_back(card.id);
  }

  ToolDispatchOutcome call(std::string_view tool, std::string_view arguments, std::string_view window = "main",
                           std::string_view run = "run-1") {
    return dispatch_ai_tool(*tools_, window, tool, parse(arguments), context_, provider_, run);
  }
  std::string run(std::string_view tool, std::string_view arguments, std::string_view window = "main") {
    return describe(call(tool, arguments, window));
  }
  // The proposal of a held call (fails the test when the call was not held).
  ToolProposal propose(std::string_view tool, std::string_view arguments, std::string_view run_id = "run-1") {
    ToolDispatchOutcome held = call(tool, arguments, "main", run_id);
    const auto* pending = std::get_if<ToolDispatchOutcome::Pending>(&held.outcome);
    EXPECT_NE(pending, nullptr) << describe(held);
    return pending != nullptr ? pending->proposal : ToolProposal{};
  }

  fs::path root_;
  std::shared_ptr<AiToolState> tools_;
  json::Value context_;
  records::AiProviderConfig provider_;
  std::string board_;
  std::vector<std::string> cards_;
};

}  // namespace norvi::ai::testing
