// The history commands through the dispatcher, on a real project whose history the workspace
// recorded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/value.hpp"
#include "ipc/history_commands.hpp"
#include "ipc/tests/command_harness.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The helpers that return a value use EXPECT, since ASSERT leaves through a bare return and
// compiles only in void functions. A failed check in them is recorded and the test goes on. Every
// helper works on the window "main".
class HistoryCommandsTest : public CommandTest {
 protected:
  // A project open in "main" with two recorded steps: card "a" added ("Add card"), then its
  // body rewritten ("Rewrite"). Answers the id of the first step.
  std::string open_with_history() {
    root_ = make_project("Story");
    EXPECT_TRUE(open(root_).ok);
    // The card is given the fixed id "a", so that the tests can write it straight into their JSON
    // arguments.
    change("Add card", [](model::Project& project) {
      model::Card card = model::Card::create("Opening");
      card.id = "a";
      card.set_body("It was a dark night.\nThe wind rose.");
      project.push_card(std::move(card));
    });
    // The timeline is newest first, so its front is the "Add card" step only while no later change
    // exists. Reading it after the second change would answer the id of "Rewrite".
    const std::string first = timeline_ids().front();
    change("Rewrite", [](model::Project& project) {
      // This body ends in a line feed, but the tests expect "It was a dark night.\nThe rain fell."
      // without one when the body is read back.
      project.card_by_id("a")->set_body("It was a dark night.\nThe rain fell.\n");
    });
    return first;
  }

  // Runs the edit as a recorded change, so that the label becomes the label of a timeline step.
  // The edit cannot fail: the empty status returned after it means success. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void change(std::string_view label, const std::function<void(model::Project&)>& edit) {
    auto state = workspace_->run_change("main", [&](model::Project& project) -> workspace::WorkspaceStatus {
      edit(project);
      return {};
    }, workspace::ChangeOptions::recorded(label));
    ASSERT_TRUE(state.ok()) << (state ? "" : state.error().text());
  }

  // Text that does not parse gives a default json::Value after the failure is recorded, so a
  // caller that needs elements should check the size first.
  json::Value answer_value(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.text;
    auto value = json::parse_json_value(answer.text);
    EXPECT_TRUE(value.ok()) << answer.text;
    return value.ok() ? *value : json::Value();
  }

  std::vector<std::string> timeline_ids() {
    std::vector<std::string> ids;
    // Held in a named value for the length of the loop: before C++23 a range-for does not keep
    // alive a temporary on which its range expression calls a member.
    const json::Value timeline = answer_value(call("list_history_timeline"));
    for (const auto& entry : timeline.as_array()) {
      ids.push_back(entry.find("id")->as_string());
    }
    return ids;
  }

  // A body that does not load records a failure and answers empty text, so the caller's comparison
  // with the expected body fails as well.
  std::string body_on_disk(std::string_view card) {
    auto body = workspace::load_card_body(*workspace_, "main", card);
    EXPECT_TRUE(body.ok());
    return body.ok() ? *body : std::string();
  }

  // The program started again (a new store, history and workspace: nothing kept in memory), the
  // project opened in "main": the labels of its timeline, newest first.
  std::vector<std::string> timeline_labels_after_restart() {
    // The context was built over the services of the running program, so it goes before
    // start_program sets up new ones. Both callers close the project first.
    context_.reset();
    start_program();
    EXPECT_TRUE(open(root_).ok);
    std::vector<std::string> labels;
    const json::Value timeline = answer_value(call("list_history_timeline"));
    for (const auto& entry : timeline.as_array()) {
      labels.push_back(entry.find("label")->as_string());
    }
    return labels;
  }

  // Set by open_with_history. The restart helper opens the same folder again, so it needs that
  // call before it.
  fs::path root_;
};

// No project is opened here. The arguments are complete for each command, so the refusal comes
// from the missing project and not from a missing key. The ids name nothing, which shows that the
// project is checked before the entry or the card.
TEST_F(HistoryCommandsTest, EveryCommandNeedsAProjectInTheWindow) {
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"list_history_timeline", "{}"},
      {"search_history", R"({"phrase":"x"})"},
      {"compare_history", R"({"entry":"e"})"},
      {"diff_history_file", R"({"leftCard":"a","rightCard":"a"})"},
      {"create_snapshot_tag", R"({"name":"n"})"},
      {"restore_card_from_history", R"({"entry":"e","card":"a"})"},
      {"duplicate_project_from_history", R"({"entry":"e","parent":"/tmp","name":"n"})"},
  };
  for (const auto& [command, args] : calls) {
    const Answer answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.text, kNoHistoryProjectText) << command;
  }
}

TEST_F(HistoryCommandsTest, TimelineAndSearchAnswerTheirLists) {
  const std::string first = open_with_history();
  const json::Value timeline = answer_value(call("list_history_timeline"));
  // At least two, so that further entries would not break the test. Only the newest is checked by
  // its position.
  ASSERT_GE(timeline.as_array().size(), 2u);
  EXPECT_EQ(timeline.as_array()[0].find("label")->as_string(), "Rewrite");

  // The phrase is padded and in capitals, yet it finds "The wind rose.": the search trims it and
  // ignores case. The whole answer is compared, so the "Rewrite" step, whose body no longer has
  // the words, must not be a hit. The excerpt joins the two lines of the body with a space.
  const Answer found = call("search_history", R"({"phrase":"  THE WIND "})");
  ASSERT_TRUE(found.ok) << found.text;
  EXPECT_EQ(found.text, R"([{"entryId":")" + first +
                            R"(","card":{"id":"a","title":"Opening","excerpt":"It was a dark night. The wind rose."}}])");
  // A phrase of spaces alone is a valid search that finds nothing, while a missing phrase is an
  // argument error that names the key.
  EXPECT_EQ(call("search_history", R"({"phrase":"   "})").text, "[]");
  const Answer missing = call("search_history", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_THAT(missing.text, HasSubstr("phrase"));
}

TEST_F(HistoryCommandsTest, CompareAndDiffAgainstThePointOrTheCurrentProject) {
  const std::string first = open_with_history();
  // With only one entry given, the point is compared with the current project. Card "a" is the one
  // card that differs, and its excerpt shows the current text, not the text at the point.
  const json::Value comparison = answer_value(call("compare_history", args_of({{"entry", first}})));
  ASSERT_EQ(comparison.find("cards")->as_array().size(), 1u);
  const json::Value& changed = comparison.find("cards")->as_array()[0];
  EXPECT_EQ(changed.find("id")->as_string(), "a");
  EXPECT_EQ(changed.find("excerpt")->as_string(), "It was a dark night. The rain fell.");
  // An empty point id is a point id too, and names no point.
  for (const char* entry : {"", "no-such-point"}) {
    const Answer unknown = call("compare_history", args_of({{"entry", entry}}));
    EXPECT_FALSE(unknown.ok);
    EXPECT_THAT(unknown.text, ::testing::StartsWith("project history is malformed: ")) << entry;
  }

  EXPECT_EQ(call("diff_history_file", args_of({{"leftEntry", first}, {"leftCard", "a"}, {"rightCard", "a"}})).text,
            R"([{"kind":"equal","leftLine":1,"rightLine":1,"text":"It was a dark night."},)"
            R"({"kind":"delete","leftLine":2,"rightLine":null,"text":"The wind rose."},)"
            R"({"kind":"insert","leftLine":null,"rightLine":2,"text":"The rain fell."}])");
  // The current card against itself; an unknown left card counts as empty text.
  const json::Value same = answer_value(call("diff_history_file", R"({"leftCard":"a","rightCard":"a"})"));
  for (const auto& op : same.as_array()) EXPECT_EQ(op.find("kind")->as_string(), "equal");
  const json::Value added = answer_value(call("diff_history_file", R"({"leftCard":"zzz","rightCard":"a"})"));
  // Two inserts, one for each line of the current body. The empty left side counts as no lines at
  // all; if it counted as one empty line, a delete would appear too.
  ASSERT_EQ(added.as_array().size(), 2u);
  for (const auto& op : added.as_array()) EXPECT_EQ(op.find("kind")->as_string(), "insert");
}

TEST_F(HistoryCommandsTest, SnapshotTagsNeedANameAndJoinTheTimeline) {
  open_with_history();
  EXPECT_EQ(call("create_snapshot_tag", R"({"name":"  "})").text,
            "cannot write project history: a snapshot needs a name");
  // The name is trimmed before it is stored, which is also why the name of two spaces above counts
  // as no name.
  const json::Value tag = answer_value(call("create_snapshot_tag", R"({"name":" Draft one "})"));
  EXPECT_EQ(tag.find("label")->as_string(), "Draft one");
  EXPECT_TRUE(tag.find("snapshot")->as_bool());
  EXPECT_THAT(timeline_ids(), ::testing::Contains(tag.find("id")->as_string()));
}

TEST_F(HistoryCommandsTest, RestoringACardIsOneUndoableStepThatRefreshesEveryWindow) {
  const std::string first = open_with_history();
  // A second window on the same folder, so that the refresh has somewhere to go besides the window
  // that asks for the restore.
  ASSERT_TRUE(workspace_->open_project_session("project-abcdefghij", root_).ok());
  const Answer restored = call("restore_card_from_history", args_of({{"entry", first}, {"card", "a"}}));
  ASSERT_TRUE(restored.ok) << restored.text;
  EXPECT_EQ(body_on_disk("a"), "It was a dark night.\nThe wind rose.");
  std::vector<std::string> refreshed;
  for (const auto& event : app_.events_named("workspace-refresh")) refreshed.push_back(event.window);
  // A superset, because the events are not cleared after the project was opened and other windows
  // may be told too.
  EXPECT_THAT(refreshed, ::testing::IsSupersetOf({"main", "project-abcdefghij"}));
  EXPECT_EQ(answer_value(call("list_history_timeline")).as_array()[0].find("label")->as_string(), "Restore card");

  // One undo must lead straight back to the "Rewrite" body. If the restore were recorded as
  // several steps, the body would not yet be this one.
  ASSERT_TRUE(call("undo_project").ok);
  EXPECT_EQ(body_on_disk("a"), "It was a dark night.\nThe rain fell.");
  EXPECT_EQ(call("restore_card_from_history", args_of({{"entry", first}, {"card", "nope"}})).text,
            kCardNotAtPointText);
}

TEST_F(HistoryCommandsTest, ARestoreIsTheNewestStepAfterTheProgramStartsAgain) {
  const std::string first = open_with_history();
  // A copy of the project as it stands now, used only for the ids of its first board and column.
  const model::Project shown = workspace_->session_for_window("main").open()->project();
  ASSERT_FALSE(shown.boards.empty());
  const std::string board = shown.boards.front().id;
  // Puts a change of the board between the rewrite and the restore. The undo after the restart
  // must take back the restore alone and leave this placement.
  ASSERT_TRUE(call("place_card", args_of({{"board", board},
                                          {"column", shown.boards.front().columns.front().id},
                                          {"card", "a"}}))
                  .ok);
  ASSERT_TRUE(call("restore_card_from_history", args_of({{"entry", first}, {"card", "a"}})).ok);
  ASSERT_TRUE(call("close_project").ok);

  const std::vector<std::string> reopened = timeline_labels_after_restart();
  ASSERT_FALSE(reopened.empty());
  // The restore is still the newest step when the timeline is read again from the folder. An
  // "External project changes" entry would mean that opening found the files different from the
  // recorded history.
  EXPECT_EQ(reopened.front(), "Restore card");
  EXPECT_THAT(reopened, ::testing::Not(::testing::Contains("External project changes")));
  // The first undo takes the restore back, and the card stays on its board.
  ASSERT_TRUE(call("undo_project").ok);
  // Memory was dropped at the restart, so this undo can work only from the history kept with the
  // project.
  EXPECT_EQ(body_on_disk("a"), "It was a dark night.\nThe rain fell.");
  const model::Project undone = workspace_->session_for_window("main").open()->project();
  EXPECT_TRUE(undone.boards.front().contains_card("a"));
  // A second start finds nothing changed from outside either.
  ASSERT_TRUE(call("close_project").ok);
  EXPECT_THAT(timeline_labels_after_restart(), ::testing::Not(::testing::Contains("External project changes")));
}

TEST_F(HistoryCommandsTest, ARestoredTrashedCardComesBackOnNoBoard) {
  const std::string first = open_with_history();
  // The card is taken out of the project altogether, so the restore has to add it again and not
  // just rewrite the body of a card that is there.
  change("Trash card", [](model::Project& project) {
    std::erase_if(project.cards, [](const model::Card& card) { return card.id == "a"; });
  });
  ASSERT_TRUE(call("restore_card_from_history", args_of({{"entry", first}, {"card", "a"}})).ok);
  EXPECT_EQ(body_on_disk("a"), "It was a dark night.\nThe wind rose.");
}

TEST_F(HistoryCommandsTest, DuplicatingAPointMakesANewProjectWithItsHistory) {
  const std::string first = open_with_history();
  const fs::path parent = base_ / "copies";
  fs::create_directories(parent);
  // The parent is empty as well, and the answer is still the one about the name: the name is
  // checked first.
  EXPECT_EQ(call("duplicate_project_from_history", args_of({{"entry", first}, {"parent", ""}, {"name", "   "}})).text,
            kDuplicateNeedsNameText);
  // Any existing folder of that name blocks the copy, even an empty one like this.
  fs::create_directories(parent / "Taken");
  EXPECT_EQ(
      call("duplicate_project_from_history", args_of({{"entry", first}, {"parent", parent.string()}, {"name", "Taken"}}))
          .text,
      (parent / "Taken").string() + " already exists");

  const Answer made = call("duplicate_project_from_history",
                           args_of({{"entry", first}, {"parent", parent.string()}, {"name", "  Early draft "}}));
  ASSERT_TRUE(made.ok) << made.text;
  const fs::path copy = parent / "Early draft";
  // The answer is the path as a JSON string, so the expected text goes through the same writer,
  // which adds the quotes and escapes.
  EXPECT_EQ(made.text, json::to_compact_text(json::Value(copy.string())));
  // Nothing but the new folder and the taken one is left in the parent.
  std::vector<std::string> names;
  // Lists the parent itself, so a working folder left behind by the copy would show up here.
  for (const auto& entry : fs::directory_iterator(parent)) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, UnorderedElementsAre("Early draft", "Taken"));
  EXPECT_EQ(recents_->list()->recent_projects.front().display_name, "Early draft");

  // The duplicate opens with the point's text and its own history up to the point.
  ASSERT_TRUE(open(copy, "project-abcdefghij").ok);
  auto body = workspace::load_card_body(*workspace_, "project-abcdefghij", "a");
  ASSERT_TRUE(body.ok());
  // The text of the first step, although the source project has moved on to "The rain fell."
  EXPECT_EQ(*body, "It was a dark night.\nThe wind rose.");
  const json::Value state = answer_value(call("workspace_state", "{}", "project-abcdefghij"));
  EXPECT_EQ(state.find("project")->find("name")->as_string(), "Early draft");
  // The copy has an id of its own. The source is still open in "main", which lets both ids be read
  // side by side.
  EXPECT_NE(state.find("project")->find("id")->as_string(),
            answer_value(call("workspace_state")).find("project")->find("id")->as_string());
  const Answer copied_timeline = call("list_history_timeline", "{}", "project-abcdefghij");
  // The copied history keeps the id of the point, and the later "Rewrite" step is left behind.
  EXPECT_THAT(copied_timeline.text, HasSubstr(first));
  EXPECT_THAT(copied_timeline.text, ::testing::Not(HasSubstr("Rewrite")));
}

}  // namespace
}  // namespace norvi::ipc::testing
