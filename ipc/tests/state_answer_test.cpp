// The workspace state answered through the card form cache: over a run of edits, undo, redo,
// changes made to the files outside the program, deletions and renames, every answer has the
// bytes a fresh writing of the window's state gives, and a change of one card writes only that
// card afresh.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "core/records/card_form_cache.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

class StateAnswerTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    ASSERT_TRUE(open(root_).ok);
    const model::Project project = current();
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
  }

  model::Project current() { return workspace_->session_for_window("main").open()->project; }

  // The state the window holds, written afresh (no cached forms).
  std::string fresh_state() { return json::to_compact(workspace_->session_for_window("main")); }

  // Calls the command and checks that its answer, when it is the state, and the state asked for
  // right after are both the fresh writing's bytes.
  void step(const std::string& command, const std::string& args) {
    SCOPED_TRACE(command + " " + args);
    const Answer answer = call(command, args);
    ASSERT_TRUE(answer.ok) << answer;
    if (answer.text.starts_with(R"({"kind":)")) EXPECT_EQ(answer.text, fresh_state());
    const Answer state = call("workspace_state");
    ASSERT_TRUE(state.ok) << state;
    EXPECT_EQ(state.text, fresh_state());
  }

  std::string card_titled(const std::string& title) {
    for (const model::Card& card : current().cards) {
      if (card.title == title) return card.id;
    }
    ADD_FAILURE() << "no card " << title;
    return "";
  }

  std::string update(const std::string& card, const std::string& title, const std::string& body) {
    return R"({"card":")" + card + R"(","title":")" + title + R"(","body":")" + body + R"(","fields":{}})";
  }

  // The card file holding `text`, rewritten with `text` replaced by `by`, as another program would.
  void edit_file_outside(const std::string& text, const std::string& by) {
    for (const auto& entry : fs::directory_iterator(root_ / "cards")) {
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      std::string bytes = content.str();
      const std::size_t at = bytes.find(text);
      if (at == std::string::npos) continue;
      bytes.replace(at, text.size(), by);
      in.close();
      std::ofstream(entry.path(), std::ios::trunc) << bytes;
      return;
    }
    ADD_FAILURE() << "no card file holds " << text;
  }

  fs::path root_;
  std::string board_;
  std::string column_;
};

TEST_F(StateAnswerTest, EveryAnswerHasTheFreshBytesOverEditsUndoRedoOutsideChangesDeletionsAndRenames) {
  for (const char* title : {"One", "Two", "Three", "Four"}) {
    step("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}}));
  }
  const std::string one = card_titled("One");
  const std::string two = card_titled("Two");
  const std::string three = card_titled("Three");
  step("update_card", update(one, "One", "The tide is out."));
  step("update_card", update(two, "Two", "Lamps \\\"along\\\" the quay\\n\\nand a second paragraph."));
  step("create_project_field", R"({"label":"Mood","kind":{"type":"text"}})");
  step("update_card_field", R"({"card":")" + three + R"(","field":"mood","value":"grim"})");
  step("update_card_face_style", R"({"card":")" + three + R"(","faceColorId":"rose","faceGradientId":null})");
  step("undo_project", "{}");
  step("undo_project", "{}");
  step("redo_project", "{}");
  edit_file_outside("Lamps", "Boats");
  step("update_card", update(one, "One", "The tide comes in."));
  step("open_project", args_of({{"root", root_.string()}}));
  edit_file_outside("tide comes", "tide turns");
  step("open_project", args_of({{"root", root_.string()}}));
  step("update_card", update(two, "Second", "Boats along the quay."));  // a rename
  step("trash_card", R"({"card":")" + one + R"("})");
  step("undo_project", "{}");
  step("redo_project", "{}");
  step("create_card", args_of({{"board", board_}, {"column", column_}, {"title", "One"}}));  // a new card, a kept title
  EXPECT_EQ(current().cards.size(), 4u);
}

TEST_F(StateAnswerTest, AChangeOfOneCardWritesOnlyThatCardAfresh) {
  for (const char* title : {"One", "Two", "Three", "Four", "Five"}) {
    ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
  }
  ASSERT_TRUE(call("workspace_state").ok);
  const records::CardFormCache& forms = answer_card_form_cache();
  const std::uint64_t before = forms.fresh_count();
  ASSERT_TRUE(call("workspace_state").ok);
  EXPECT_EQ(forms.fresh_count(), before);
  const Answer changed = call("update_card", update(card_titled("Three"), "Three", "Words."));
  ASSERT_TRUE(changed.ok) << changed;
  EXPECT_EQ(changed.text, fresh_state());
  EXPECT_EQ(forms.fresh_count(), before + 1);
}

}  // namespace
}  // namespace norvi::ipc::testing
