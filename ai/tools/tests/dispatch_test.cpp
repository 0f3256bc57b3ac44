// Changes through the dispatcher on a real project: the approval rule, proposals confirmed and
// cancelled, the waiting tool step's value, history steps and the roll-back of a change whose
// history record failed.

#include "ai/tools/dispatch.hpp"

#include <regex>

#include "ai/tools/tests/tools_test_support.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives tool calls through the dispatcher and looks at the answer, the window's project, the
// files on disk and the history. A call is refused, applied at once, or held as a proposal; a held
// one is then confirmed or cancelled by its id, and a waiter registered beforehand receives the
// value for the model. The flags in provider_ and the approve-all mark of a run decide what is
// held, so tests that need a change applied at once set the editing flag first.
class DispatchTest : public ToolsTest {
 protected:
  // Reads the project as the window holds it now; tests that care about the saved state use
  // on_disk(root_) as well.
  std::vector<std::string> titles() { return card_titles(project_of("main")); }
  std::string board_name() { return project_of("main").boards.front().name; }
};

// A call that cannot be applied is answered to the model at once; the author is never asked.
TEST_F(DispatchTest, CallsThatCannotBeAppliedAreRefusedBeforeTheAuthorIsAsked) {
  // A fragment without braces, pasted into the middle of the argument objects below.
  const std::string board = R"("board":")" + board_ + "\"";
  // No approval flag is set, so a call that could be applied would be held; an answer starting
  // with "failed: " shows that it was refused before that. Besides unknown cards, boards and
  // columns, the rows cover a missing title, an array instead of an object, and a JSON string
  // whose own text is cut-off JSON.
  const std::pair<std::string_view, std::string> cases[] = {
      {"rename_card", R"({"card":"Nowhere","title":"X"})"},
      // An id of a card of another project.
      {"rename_card", R"({"cardId":"c-0123456789abcdefghijk","title":"X"})"},
      {"rename_card", R"({"card":"Storm"})"},
      {"rename_card", R"([{"card":"Storm","title":"X"}])"},
      {"rename_card", R"("{\"card\":")"},
      {"set_card_fields", R"({"card":"Storm","fields":7})"},
      {"place_card_on_board", R"({"card":"Storm","board":"b-elsewhere"})"},
      {"place_card_on_board", R"({"card":"Storm",)" + board + R"(,"column":"Nowhere"})"},
      {"unplace_card", R"({"card":"Nowhere",)" + board + "}"},
      {"create_card", R"({"title":"A","board":"Nowhere"})"},
      {"trash_card", R"({"card":"Nowhere"})"},
      {"delete_board", R"({"board":"Nowhere"})"},
      {"combine_cards", R"({"first":"Storm","second":"Nowhere"})"},
  };
  const model::Project before = on_disk(root_);
  for (const auto& [tool, arguments] : cases) {
    const std::string answer = run(tool, arguments);
    EXPECT_THAT(answer, StartsWith("failed: ")) << tool << " " << arguments;
  }
  // The refusal names the tool that gives the right ids, and it differs for cards and boards.
  EXPECT_THAT(run("rename_card", R"({"card":"Nowhere","title":"X"})"), HasSubstr("Use search_cards"));
  EXPECT_THAT(run("place_card_on_board", R"({"card":"Storm","board":"b-elsewhere"})"), HasSubstr("Use list_boards"));
  EXPECT_EQ(run("rename_card", R"([1])"), "failed: " + std::string(kUnreadableToolArguments));
  // None of the refused calls may leave a trace in the saved project.
  EXPECT_EQ(on_disk(root_), before);
}

TEST_F(DispatchTest, AProposalNamesItsCardAndWhatChanges) {
  // In a summary the card's title is followed by its board's name in brackets.
  const std::string on = " (" + board_name() + ")";
  // The argument says "storm", but the summary shows the card's own title, "Storm".
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"card":"storm","title":"Squall"})", "Rename “Storm”" + on + " to “Squall”."},
  };
  for (const auto& [arguments, summary] : cases) EXPECT_EQ(propose("rename_card", arguments).summary, summary);
  // The keys are named as "done, pov" although the call gives pov first, and their values are left
  // out.
  EXPECT_EQ(propose("set_card_fields", R"({"card":"Opening","fields":{"pov":"Ann","done":true}})").summary,
            "Update done, pov on “Opening”" + on + ".");
  EXPECT_EQ(propose("split_card", R"({"card":"Opening","atLine":2,"newTitle":"Later"})").summary,
            "Split “Opening”" + on + " at line 2 into “Later”.");
}

TEST_F(DispatchTest, AnEditIsHeldThenConfirmedAsOneUndoStep) {
  const records::HistoryAvailability before = history_of("main");
  const ToolProposal proposal = propose("rename_card", R"({"card":"Storm","title":"  Squall "})");
  // The match must cover the whole id: the prefix and then exactly 21 letters, digits, hyphens or
  // underscores.
  EXPECT_TRUE(std::regex_match(proposal.id, std::regex("proposal-[A-Za-z0-9_-]{21}"))) << proposal.id;
  // The proposal keeps the title as the model wrote it, blanks included, in both summary and
  // arguments; trimming comes when it is applied. In the raw strings, the bracket just before the
  // closing )" is text, the one that opens around the board's name.
  EXPECT_EQ(tool_proposal_json_text(proposal),
            R"({"id":")" + proposal.id +
                R"(","toolName":"rename_card","class":"edit","summary":"Rename “Storm” ()" + board_name() +
                R"() to “  Squall ”.","arguments":{"card":"Storm","title":"  Squall "}})");
  ASSERT_TRUE(tools_->pending(proposal.id).has_value());
  EXPECT_EQ(tools_->pending(proposal.id)->window_label, "main");
  // Nothing has changed while the proposal waits.
  EXPECT_THAT(titles(), ::testing::Contains("Storm"));

  // Register while the proposal still waits: a successful confirm uses up its id.
  OneShotReceiver waiter = register_tool_waiter(*tools_, proposal.id);
  // A confirm from another window is refused and does not use up the proposal, as the next confirm
  // shows.
  EXPECT_EQ(outcome(confirm_tool_mutation(*tools_, "other", proposal.id, false, std::nullopt)),
            "The proposed AI action belongs to another window.");
  ASSERT_EQ(outcome(confirm_tool_mutation(*tools_, "main", proposal.id, false, std::nullopt)), "ok");
  // The waiting step gets the same kind of value as a call that is applied at once.
  std::optional<json::Value> told = waiter.wait();
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(text(*told), R"({"applied":true,"history":{"canRedo":false,"canUndo":true},"tool":"rename_card"})");
  EXPECT_THAT(titles(), ::testing::Contains("Squall"));
  // The confirmed change is already saved, not only held in memory.
  EXPECT_THAT(card_titles(on_disk(root_)), ::testing::Contains("Squall"));
  // A proposal can be confirmed once; the second try no longer finds it.
  EXPECT_EQ(outcome(confirm_tool_mutation(*tools_, "main", proposal.id, false, std::nullopt)),
            "The proposed AI action is no longer available.");

  // One undo takes the whole confirmed change back, and whether undo is possible returns to what
  // it was before the proposal.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(titles(), ::testing::Contains("Storm"));
  EXPECT_EQ(history_of("main").can_undo, before.can_undo);
}

TEST_F(DispatchTest, ACancelledProposalChangesNothing) {
  const model::Project before = on_disk(root_);
  const records::HistoryAvailability history = history_of("main");
  const ToolProposal proposal = propose("trash_card", R"({"card":"Storm"})");
  EXPECT_EQ(proposal.tool_class, AiToolClass::destructive);
  EXPECT_EQ(proposal.summary, "Move “Storm” (" + board_name() + ") to Trash.");
  OneShotReceiver waiter = register_tool_waiter(*tools_, proposal.id);
  // Cancelling from another window returns false and leaves the proposal in place, so the owner's
  // cancel on the next line still succeeds.
  EXPECT_FALSE(cancel_tool_mutation(*tools_, "other", proposal.id));
  EXPECT_TRUE(cancel_tool_mutation(*tools_, "main", proposal.id));
  // A cancel also answers the waiter, so the waiting step ends with a value instead of hanging.
  EXPECT_EQ(text(*waiter.wait()), R"({"cancelled":true,"proposalId":")" + proposal.id + "\"}");
  // The id is gone after the first cancel, for a second cancel as well as for a confirm.
  EXPECT_FALSE(cancel_tool_mutation(*tools_, "main", proposal.id));
  EXPECT_EQ(outcome(confirm_tool_mutation(*tools_, "main", proposal.id, false, std::nullopt)),
            "The proposed AI action is no longer available.");
  EXPECT_EQ(on_disk(root_), before);
  // Neither the proposal nor its cancel adds a history step.
  EXPECT_EQ(history_of("main"), history);
}

TEST_F(DispatchTest, TheApprovalRule) {
  struct Case {
    bool editing;
    bool destructive;
    std::string_view tool;
    std::string arguments;
    bool held;
  };
  // Opened but not closed: each row adds its own arguments and the final brace.
  const std::string board = R"({"board":")" + board_ + "\"";
  // Each flag covers its own class only: with editing allowed a trash_card is held, and with
  // destructive actions allowed an add_column is held. The rows share one project, so their order
  // matters: "Ending" is only proposed for Trash in the third row and is still there for the last
  // row to trash.
  const Case cases[] = {
      {false, false, "create_card", R"({"title":"A"})", true},
      {true, false, "create_card", R"({"title":"B"})", false},
      {true, false, "trash_card", R"({"card":"Ending"})", true},
      {false, true, "add_column", board + R"(,"name":"Later"})", true},
      {false, true, "delete_column", board + R"(,"column":"Nowhere"})", false},  // refused, never proposed
      {false, true, "trash_card", R"({"card":"Ending"})", false},
  };
  for (const Case& c : cases) {
    // Both flags are set for every row, so none carries over from the row before.
    provider_.always_allow_editing = c.editing;
    provider_.always_allow_destructive_actions = c.destructive;
    const ToolDispatchOutcome result = call(c.tool, c.arguments);
    // Held means the pending outcome; a refusal and an applied change both count as not held.
    EXPECT_EQ(std::holds_alternative<ToolDispatchOutcome::Pending>(result.outcome), c.held)
        << c.tool << " " << describe(result);
  }
  // "B" was created at once, whereas "A" from the first row is still a waiting proposal.
  EXPECT_THAT(titles(), ::testing::Contains("B"));
  EXPECT_THAT(titles(), ::testing::Not(::testing::Contains("Ending")));
  EXPECT_THAT(run("delete_column", board + R"(,"column":"Nowhere"})"),
              StartsWith("failed: column “Nowhere” is not on this board. Re-read get_board_outline"));
  // Memory tools are never held.
  provider_ = {};
  // A "fact" that is not text is passed over and "text" is used instead, trimmed to "Past tense".
  EXPECT_EQ(run("remember_project_fact", R"({"fact":5,"text":" Past tense "})"),
            R"(ok: {"alreadyPresent":false,"fact":"Past tense","ok":true})");
  // A blank "fact" is text, so it is taken and refused; "text" is not tried.
  EXPECT_EQ(run("remember_project_fact", R"({"fact":"  ","text":"x"})"), "failed: fact is required.");
  EXPECT_EQ(run("forget_project_fact", "{}"), "failed: fact is required.");
  // "query" is accepted in place of "fact".
  EXPECT_THAT(run("forget_project_fact", R"({"query":"past tense"})"), StartsWith("ok: "));
}

TEST_F(DispatchTest, ApproveAllCoversTheRunsEditsOnly) {
  // The third argument is the id of the chat run that the proposal belongs to.
  const ToolProposal first = propose("create_card", R"({"title":"One"})", "run-7");
  // Another run's id is not taken: approve-all belongs to the run of the confirmed proposal.
  ASSERT_EQ(outcome(confirm_tool_mutation(*tools_, "main", first.id, true, std::string("run-8"))), "ok");
  EXPECT_FALSE(tools_->run_approves_all("run-8"));
  const ToolProposal second = propose("create_card", R"({"title":"Two"})", "run-7");
  // Asking for approve-all without naming a run confirms this one change and marks nothing.
  ASSERT_EQ(outcome(confirm_tool_mutation(*tools_, "main", second.id, true, std::nullopt)), "ok");
  EXPECT_FALSE(tools_->run_approves_all("run-7"));
  const ToolProposal third = propose("create_card", R"({"title":"Three"})", "run-7");
  // Only here do the flag and the proposal's own run come together, and run-7 is marked.
  ASSERT_EQ(outcome(confirm_tool_mutation(*tools_, "main", third.id, true, std::string("run-7"))), "ok");
  EXPECT_TRUE(tools_->run_approves_all("run-7"));

  // No provider flag is set in this test, so it is the run's mark that lets this call through.
  EXPECT_THAT(describe(call("create_card", R"({"title":"Four"})", "main", "run-7")), StartsWith("ok: "));
  // With the mark set, a refusal is still a refusal: the unknown section is reported, not
  // proposed.
  EXPECT_THAT(describe(call("delete_section", R"({"board":")" + board_ + R"(","section":"x"})", "main", "run-7")),
              StartsWith("failed: section “x” is not on this board"));
  const model::Project project = project_of("main");
  const std::string root_section = project.boards.front().sections->id;
  // The root section does exist, so the reference is found, but it cannot be removed and the
  // answer is again a failure.
  EXPECT_THAT(describe(call("delete_section", R"({"board":")" + board_ + R"(","section":")" + root_section + "\"}",
                            "main", "run-7")),
              StartsWith("failed: Norvi could not remove that section"));
  // The mark covers edits but not destructive tools: trashing "Four" still waits for the author.
  EXPECT_THAT(describe(call("trash_card", R"({"card":"Four"})", "main", "run-7")), StartsWith("pending: "));
  // Another run does not share the mark.
  EXPECT_THAT(describe(call("create_card", R"({"title":"Five"})", "main", "run-9")), StartsWith("pending: "));
  clear_run_approve_all(*tools_, "run-7");
  // Once the mark is cleared, the same run is asked about its edits again.
  EXPECT_THAT(describe(call("create_card", R"({"title":"Six"})", "main", "run-7")), StartsWith("pending: "));
  // "Five" and "Six" are left out because they are only proposed; the superset check leaves room
  // for the cards the project began with.
  EXPECT_THAT(titles(), ::testing::IsSupersetOf({"One", "Two", "Three", "Four"}));
}

TEST_F(DispatchTest, AFailedApplyReachesTheWaiterAndTheAuthor) {
  const ToolProposal proposal = propose("rename_card", R"({"card":"Storm","title":"Squall"})");
  // Renames the card behind the waiting proposal's back. The proposal names it as "Storm", which
  // was valid when it was made and finds nothing when it is confirmed.
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> workspace::WorkspaceStatus {
              for (model::Card& card : project.cards) {
                if (std::string_view(card.title) == "Storm") card.title = "Gale";
              }
              return {};
            }, workspace::ChangeOptions::recorded("Rename"))),
            "ok");
  OneShotReceiver waiter = register_tool_waiter(*tools_, proposal.id);
  // The author gets the bare error, while the waiter is told of a cancelled action with the same
  // error and the proposal's id.
  EXPECT_EQ(outcome(confirm_tool_mutation(*tools_, "main", proposal.id, false, std::nullopt)), "card not found");
  EXPECT_EQ(text(*waiter.wait()), R"({"cancelled":true,"error":"card not found","proposalId":")" + proposal.id + "\"}");
}

TEST_F(DispatchTest, AChangeThatAltersNothingSavesNothing) {
  provider_.always_allow_editing = true;
  const model::Project before = project_of("main");
  const records::HistoryAvailability history = history_of("main");
  // The saves are counted because an unchanged project alone would not show a needless write.
  const int saves = log_->saves();
  // "storm" finds the card, and the new title equals the one it has. The call still reports
  // success, with the undo state that was there before.
  EXPECT_EQ(run("rename_card", R"({"card":"storm","title":"Storm"})"),
            R"(ok: {"applied":true,"history":{"canRedo":false,"canUndo":true},"tool":"rename_card"})");
  EXPECT_EQ(log_->saves(), saves);
  EXPECT_EQ(project_of("main"), before);
  // No empty undo step may be added either.
  EXPECT_EQ(history_of("main"), history);
}

TEST_F(DispatchTest, AFailedHistoryRecordRollsTheChangeBack) {
  provider_.always_allow_editing = true;
  const model::Project before = on_disk(root_);
  // The call is valid and only its history record fails. The change must then be taken back, as
  // one without a history step could not be undone.
  recorder_->fail_record_change = true;
  EXPECT_EQ(run("create_card", R"({"title":"Lost"})"), "failed: cannot write project history: disk quota exceeded");
  recorder_->fail_record_change = false;
  EXPECT_THAT(titles(), ::testing::Not(::testing::Contains("Lost")));
  // The saved cards must match those from before the call too, not only the ones in the window.
  EXPECT_EQ(card_titles(on_disk(root_)), card_titles(before));
}

TEST_F(DispatchTest, AChatRunsChangesBecomeOneHistoryEntry) {
  provider_.always_allow_editing = true;
  // No value means the group was opened; a value would be an error.
  ASSERT_EQ(begin_ai_changes_group(*workspace_, "main"), std::nullopt);
  EXPECT_THAT(run("create_card", R"({"title":"Alpha"})"), StartsWith("ok: "));
  // Switches editing approval off and makes a proposal, so that the group holds one change applied
  // at once and one that waited for the author.
  const ToolProposal held = [&] {
    provider_.always_allow_editing = false;
    return propose("rename_card", R"({"card":"Alpha","title":"Beta"})");
  }();
  ASSERT_EQ(outcome(confirm_tool_mutation(*tools_, "main", held.id, false, std::nullopt)), "ok");
  // The group must be closed before the undo, so that the undo meets one finished entry.
  ASSERT_EQ(end_ai_changes_group(*workspace_, "main"), std::nullopt);
  EXPECT_THAT(titles(), ::testing::Contains("Beta"));
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // A single undo removes both the creation of "Alpha" and its renaming to "Beta", leaving the
  // three cards of the start.
  EXPECT_THAT(titles(), ::testing::ElementsAre("Opening", "Storm", "Ending"));
}

TEST_F(DispatchTest, ASplitReportsItsCards) {
  provider_.always_allow_editing = true;
  const std::string result = run("split_card", R"({"card":"Opening","atLine":2,"newTitle":"Later"})");
  // Kept in a local because the pointer below leads into its cards.
  const model::Project project = project_of("main");
  const model::Card* later = nullptr;
  for (const model::Card& card : project.cards) {
    if (std::string_view(card.title) == "Later") later = &card;
  }
  ASSERT_NE(later, nullptr) << result;
  EXPECT_EQ(result, R"(ok: {"applied":true,"history":{"canRedo":false,"canUndo":true},"newCardId":")" +
                        std::string(later->id) +
                        R"(","newTitle":"Later","note":"Continue remaining planned splits without asking. Prefer card ids from this result. After another split on the source, re-read get_card_body for fresh line numbers; prefer highest atLine first on the same card.","sourceCardId":")" +
                        cards_[0] + R"(","sourceLineCount":1,"sourceTitle":"Opening","tool":"split_card"})");
  EXPECT_EQ(run("split_card", R"({"card":"Opening","atLine":1})"), "failed: cannot split at document start");
  // atLine must be written as a whole number: 3.0 is treated as if it were missing.
  EXPECT_EQ(run("split_card", R"({"card":"Opening","atLine":3.0})"), "failed: atLine is required");
  // The refusal states the card's real line count, so the model can correct the number.
  EXPECT_THAT(run("split_card", R"({"card":"Storm","atLine":3})"),
              StartsWith("failed: split line 3 is out of range (card “Storm” has 1 lines)."));
}

}  // namespace
}  // namespace norvi::ai::testing
