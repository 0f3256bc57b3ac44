// The project-session commands through the dispatcher: which of them tell the other windows,
// closing a project shared by several windows, and the commands around templates, the
// tutorial project and the interface session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "ipc/tests/command_harness.hpp"
#include "workspace/aid_states.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Commands are sent through `call` under the label of a calling window, and the tests then compare
// the answer text with the workspace's sessions and with what the fake host recorded.
// `share_project` puts one folder into several windows, so that a command from one of them has
// others to tell, and `refreshed` lists the windows that were told. The host's records pile up
// over a test, so they are cleared just before the step whose effects are counted. The later tests
// chain commands on one stored state, which makes the order of their calls part of what they
// check.
constexpr const char* kNoProject = R"({"kind":"no-project-open"})";

class ProjectCommandsTest : public CommandTest {
 protected:
  // The three windows of the fake host all show one project.
  fs::path share_project() {
    const fs::path root = make_project("Shared");
    for (const char* window : {"main", "project-abcdefghij", "board-b1"}) {
      // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
      // so do not compile in a function that returns a path.
      EXPECT_TRUE(workspace_->open_project_session(window, root).ok());
    }
    return root;
  }
  // Gives the receiving windows in the order of the events and keeps duplicates, so a window told
  // twice makes the matchers below fail. The payload has to be the JSON text `null`: the event
  // carries no state, it only says that something changed.
  std::vector<std::string> refreshed() const {
    std::vector<std::string> windows;
    for (const auto& event : app_.events_named("workspace-refresh")) {
      EXPECT_EQ(event.payload, "null");
      windows.push_back(event.window);
    }
    return windows;
  }
};

TEST_F(ProjectCommandsTest, WhichCommandsRefreshTheOtherWindows) {
  share_project();
  // The rows run in this order against the same project, so a row may rest on an earlier one: the
  // history group is begun before it is ended, and the cover is set before it is cleared.
  struct Row {
    const char* command;
    std::string args;
    bool refreshes;
  } rows[] = {
      {"undo_project", "{}", true},  // nothing to undo: still answered and refreshed
      {"redo_project", "{}", true},
      {"begin_project_history_group", R"({"label":"New card"})", false},
      {"end_project_history_group", "{}", true},
      {"set_project_cover", R"({"fileName":"cover.png","bytes":[137,80,78,71]})", true},
      {"clear_project_cover", "{}", true},
      {"update_project_settings",
       R"({"name":"Renamed","defaultBoardId":null,"alwaysOpenCardsAsTabs":true,"industryScreenplayTypography":false,)"
       R"("lineBreaks":"hard","paragraphIndent":true,"pageWidth":"wide","colorThemeId":null,"commentShortcuts":null})",
       false},
      {"set_screenplay_mode", R"({"enabled":true})", false},
      {"set_board_sessions", R"({"sessions":{"tabs":[]}})", false},
      {"get_board_sessions", "{}", false},
      {"update_board_sessions", R"({"changes":{"c1":{"x":1}},"within":"cardWindowGeometry"})", false},
      {"save_as_template", R"({"name":"Mine"})", false},
      {"list_templates", "{}", false},
      {"search_index_status", "{}", false},
      {"workspace_state", "{}", false},
  };
  for (const auto& row : rows) {
    // Without this, the events of the rows before would be counted for this command too.
    app_.clear_records();
    Answer answer = call(row.command, row.args, "project-abcdefghij");
    EXPECT_TRUE(answer.ok) << row.command << ": " << answer;
    if (row.refreshes) {
      // The caller, project-abcdefghij, is missing from the list on purpose: it learns the new
      // state from its answer, and only the two other windows get the event.
      EXPECT_THAT(refreshed(), UnorderedElementsAre("main", "board-b1")) << row.command;
    } else {
      // Only workspace-refresh events are looked at here, so a command in such a row may still
      // send events of other names.
      EXPECT_THAT(refreshed(), IsEmpty()) << row.command;
    }
  }
}

// A second context is built over the same services and tasks but with a host that has one window.
// Since the services are shared, the state answered there can be compared with what
// `workspace_state` answers through the usual context.
TEST_F(ProjectCommandsTest, ARefreshingCommandAnswersTheSameAlone) {
  const fs::path root = make_project("Alone");
  FakeAppHandle lonely({"main"});
  CommandContext alone{*services_, lonely, tasks_, &lonely};
  ASSERT_TRUE(workspace_->open_project_session("main", root).ok());
  std::optional<Answer> answer;
  // The responder writes into `answer` by reference, so `answer` is declared first and outlives
  // it. Nothing waits after the call: the answer has to be there when `invoke_handler` returns.
  Responder responder([&](bool ok, std::string text) { answer = Answer{ok, std::move(text)}; });
  ASSERT_TRUE(invoke_handler(Invoke{{"undo_project", "main", "{}"}, responder}, alone));
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->text, call("workspace_state").text);
  EXPECT_THAT(lonely.events(), IsEmpty());
}

// No project is opened in this test, so each command of the loop fails on its missing session. The
// check covers events of every name, not just the refresh.
TEST_F(ProjectCommandsTest, FailedCommandsTellNobody) {
  for (const char* command : {"undo_project", "redo_project", "end_project_history_group", "clear_project_cover"}) {
    app_.clear_records();
    Answer answer = call(command, "{}", "board-b1");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "no project is open in this window") << command;
    EXPECT_THAT(app_.events(), IsEmpty()) << command;
  }
  // This window has no project either, yet the answer is about `bytes`: arguments are decoded
  // before the session is looked up. 1 fits into a u8, 256 is one above its largest value of 255.
  Answer answer = call("set_project_cover", R"({"fileName":"c.png","bytes":[1,256]})", "board-b1");
  EXPECT_EQ(answer.text, "invalid args `bytes` for command `set_project_cover`: invalid value: integer `256`, expected u8");
}

TEST_F(ProjectCommandsTest, ClosingEndsTheProjectInEveryWindowOfItsFolder) {
  share_project();
  // A fourth window with a different folder shows where closing has to stop: its session must
  // survive, although the window is still told to refresh.
  app_.add_window("card-other");
  ASSERT_TRUE(workspace_->open_project_session("card-other", make_project("Other")).ok());
  app_.clear_records();
  // The windows of the folder save their drafts while their sessions still take them.
  std::vector<std::string> open_while_flushing;
  // The callback runs during the flush and keeps the labels whose session is still open at that
  // moment. If the sessions were ended first, the list would stay empty and the drafts would have
  // nowhere to go.
  app_.on_draft_flush([&](const std::vector<std::string>& labels) {
    for (const auto& label : labels) {
      if (workspace_->session_for_window(label).is_open()) open_while_flushing.push_back(label);
    }
  });
  Answer answer = call("close_project", "{}", "project-abcdefghij");
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(answer.text, kNoProject);
  for (const char* window : {"main", "project-abcdefghij", "board-b1"}) {
    EXPECT_FALSE(workspace_->session_for_window(window).is_open()) << window;
  }
  // The outer ElementsAre demands a single flush that names all three windows at once; their order
  // within it is free.
  EXPECT_THAT(app_.draft_flushes(), ElementsAre(UnorderedElementsAre("main", "project-abcdefghij", "board-b1")));
  EXPECT_THAT(open_while_flushing, UnorderedElementsAre("main", "project-abcdefghij", "board-b1"));
  EXPECT_TRUE(workspace_->session_for_window("card-other").is_open());
  // Of the three windows only the board window is closed. The caller and main stay and simply have
  // no project any more.
  EXPECT_THAT(app_.closed(), ElementsAre("board-b1"));
  EXPECT_TRUE(app_.window_exists("main"));
  // board-b1 is already closed and the caller has its answer, which leaves main and the window of
  // the other folder.
  EXPECT_THAT(refreshed(), UnorderedElementsAre("main", "card-other"));

  app_.clear_records();
  // Closing again from a window without a project is answered like a success and has no side
  // effects: no event, no closed window, no flush.
  answer = call("close_project", "{}", "main");
  EXPECT_EQ(answer.text, kNoProject);
  EXPECT_THAT(app_.events(), IsEmpty());
  EXPECT_THAT(app_.closed(), IsEmpty());
  EXPECT_THAT(app_.draft_flushes(), IsEmpty());
}

TEST_F(ProjectCommandsTest, HistoryGroupsMakeOneUndoStep) {
  share_project();
  ASSERT_TRUE(call("begin_project_history_group", R"({"label":"Settings"})").ok);
  // The `%s` is replaced by a text search in `with_name`, not by a format function.
  // `defaultBoardId`, `colorThemeId` and `commentShortcuts` are left out, and the command accepts
  // that.
  const std::string settings =
      R"({"name":"%s","alwaysOpenCardsAsTabs":false,"industryScreenplayTypography":false,"lineBreaks":"hard",)"
      R"("paragraphIndent":false,"pageWidth":"wide"})";
  auto with_name = [&](const std::string& name) {
    std::string text = settings;
    return text.replace(text.find("%s"), 2, name);
  };
  ASSERT_TRUE(call("update_project_settings", with_name("One")).ok);
  ASSERT_TRUE(call("set_screenplay_mode", R"({"enabled":true})").ok);
  Answer ended = call("end_project_history_group");
  ASSERT_TRUE(ended.ok) << ended;
  EXPECT_THAT(ended.text, ::testing::HasSubstr(R"("name":"One")"));

  // Several required keys are missing here, among them `lineBreaks` and `pageWidth`; the message
  // names just one, `industryScreenplayTypography`.
  Answer missing = call("update_project_settings", R"({"name":"x","alwaysOpenCardsAsTabs":false})");
  EXPECT_EQ(missing.text,
            "invalid args `industryScreenplayTypography` for command `update_project_settings`: command "
            "update_project_settings missing required key industryScreenplayTypography");
  // Replacing the first character, the opening brace, with a brace and one more entry turns
  // `{"name":"x",...` into `{"commentShortcuts":"yes","name":"x",...`. The key may be absent, but
  // when it is there its type is checked.
  Answer mistyped = call("update_project_settings", with_name("x").replace(0, 1, R"({"commentShortcuts":"yes",)"));
  EXPECT_EQ(mistyped.text,
            "invalid args `commentShortcuts` for command `update_project_settings`: invalid type: string \"yes\", "
            "expected a boolean");
}

TEST_F(ProjectCommandsTest, TemplatesAndTheInterfaceSession) {
  share_project();
  Answer saved = call("save_as_template", R"({"name":"a:b"})");
  EXPECT_EQ(saved.text, "template name cannot contain filesystem punctuation");
  ASSERT_TRUE(call("save_as_template", R"({"name":"Mine"})").ok);
  // Neither an argument object nor an open project is needed to list templates: the arguments are
  // an array and the docs window shows no project.
  Answer templates = call("list_templates", "[]", "docs");
  ASSERT_TRUE(templates.ok) << templates;
  EXPECT_THAT(templates.text, ::testing::HasSubstr(R"("name":"Mine")"));
  EXPECT_THAT(templates.text, ::testing::HasSubstr(R"("id":"shipped:Novel")"));

  ASSERT_TRUE(call("set_board_sessions", R"({"sessions":{"b1":{"tabs":["c1"]}}})").ok);
  EXPECT_EQ(call("get_board_sessions").text, R"({"b1":{"tabs":["c1"]}})");
  // Changes are merged key by key into the stored object, so b1 stays when b2 is added. With
  // `within`, the merge happens one level down: c1 joins the tabs inside b1 and b2 is untouched.
  EXPECT_EQ(call("update_board_sessions", R"({"changes":{"b2":{}}})").text, R"({"b1":{"tabs":["c1"]},"b2":{}})");
  EXPECT_EQ(call("update_board_sessions", R"({"changes":{"c1":1},"within":"b1"})").text,
            R"({"b1":{"c1":1,"tabs":["c1"]},"b2":{}})");
  EXPECT_FALSE(call("update_board_sessions", R"({"changes":[]})").ok);
  EXPECT_EQ(call("get_board_sessions", "{}", "docs").text, "no project is open in this window");
}

TEST_F(ProjectCommandsTest, ASpellingListsChangeIsStoredOnlyOverTheListsItWasMadeFrom) {
  share_project();
  // The lists as the page completes them when none are stored, then as the native side answered them.
  const std::string empty =
      R"({"languageOverride":null,"fieldOverrides":{},"ignoredWords":[],"ignoredIssues":[],"learnedWords":[]})";
  const std::string mine =
      R"({"languageOverride":"en-GB","fieldOverrides":{"mood":{"spelling":false,"mechanics":true}},"ignoredWords":["Yorick"],)"
      R"("ignoredIssues":[{"word":"dokc","kind":"spelling","message":"Unknown word \"dokc\""}],"learnedWords":[]})";
  ASSERT_TRUE(call("set_spelling_state", R"({"state":)" + mine + R"(,"expected":)" + empty + "}").ok);
  // Learning a word changes the stored lists without naming expected ones. From here on `mine` is
  // out of date, which is what makes the next change stale.
  ASSERT_TRUE(call("learn_spelling_word", R"({"word":"Elsinore"})").ok);
  const Answer stored = call("get_spelling_state");
  // Made from lists another window has changed since: refused, nothing stored.
  const Answer stale = call("set_spelling_state", R"({"state":)" + empty + R"(,"expected":)" + mine + "}");
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.text, workspace::kStateChangedMeanwhileText);
  EXPECT_EQ(call("get_spelling_state").text, stored.text);
  // Made from the lists as they were answered: stored.
  EXPECT_TRUE(call("set_spelling_state", R"({"state":)" + empty + R"(,"expected":)" + stored.text + "}").ok);
  EXPECT_THAT(call("get_spelling_state").text, Not(HasSubstr("Elsinore")));
}

TEST_F(ProjectCommandsTest, ExistingTutorialProject) {
  fs::create_directories(base_ / "Tour");
  records::AppPreferences preferences = preferences_->value();
  // The entries are tried in order: the blank one and the folder that does not exist are passed
  // over, and the last matches once its trailing space is trimmed. The answer is the trimmed path.
  preferences.tutorial_project_paths = {"  ", (base_ / "gone").string(), (base_ / "Tour").string() + " "};
  preferences_->put(preferences);
  EXPECT_EQ(call("existing_tutorial_project").text, "\"" + (base_ / "Tour").string() + "\"");
  preferences.tutorial_project_paths.clear();
  preferences_->put(preferences);
  EXPECT_EQ(call("existing_tutorial_project").text, "null");
  // Unreadable preferences are an error with its own text, not the `null` that stands for no
  // tutorial project.
  preferences_->fail_reads("bad json");
  EXPECT_EQ(call("existing_tutorial_project").text, "cannot read preferences: bad json");
}

TEST_F(ProjectCommandsTest, SuggestTutorialProjectName) {
  const std::string parent = args_of({{"parent", base_.string()}});
  EXPECT_EQ(call("suggest_tutorial_project_name", parent).text, R"("Getting Started Tutorial")");
  fs::create_directories(base_ / "Getting Started Tutorial");
  // Number 3 is taken but 2 is free, so the suggestion is 2: the first gap counts, not the highest
  // number plus one.
  fs::create_directories(base_ / "Getting Started Tutorial 3");
  EXPECT_EQ(call("suggest_tutorial_project_name", parent).text, R"("Getting Started Tutorial 2")");
  // A plain file blocks a name just as a folder does. With 2 and 3 both taken, the next free
  // number is 4.
  std::ofstream(base_ / "Getting Started Tutorial 2") << "a file";
  EXPECT_EQ(call("suggest_tutorial_project_name", parent).text, R"("Getting Started Tutorial 4")");
  EXPECT_EQ(call("suggest_tutorial_project_name", args_of({{"parent", (base_ / "none").string()}})).text,
            R"("Getting Started Tutorial")");
}

TEST_F(ProjectCommandsTest, WorkspaceStateOfEachWindow) {
  EXPECT_EQ(call("workspace_state").text, kNoProject);
  const fs::path root = make_project("Seen");
  ASSERT_TRUE(workspace_->open_project_session("board-b1", root).ok());
  // The arguments are not valid JSON and the command still answers, because it does not read them.
  Answer state = call("workspace_state", "not json", "board-b1");
  EXPECT_THAT(state.text, ::testing::StartsWith(R"({"kind":"project-open","root":)"));
  EXPECT_THAT(state.text, ::testing::HasSubstr(R"("history":{"canUndo":false,"canRedo":false})"));
  EXPECT_EQ(call("workspace_state").text, kNoProject);
}

}  // namespace
}  // namespace norvi::ipc::testing
