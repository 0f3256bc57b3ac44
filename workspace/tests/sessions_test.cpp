// Opening, finding, copying and closing sessions; the path rules they rely on.

#include "workspace/paths.hpp"
#include "workspace/project_names.hpp"
#include "workspace/tests/workspace_test_support.hpp"
#include "workspace/timestamps.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;

// The rows put drive, share and POSIX paths in one table, with the same answers expected on
// whatever system runs the test. Separator style, doubled or trailing separators and "."
// components do not count.
TEST(SamePath, ComparesComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Case is ignored for the drive letter alone: "c:" equals "C:", yet "novel" and "Novel" differ.
  // "C:Books" has no separator after the drive, which makes it relative to that drive's current
  // folder and so a different path from the rooted "C:\Books".
  const Case cases[] = {
      {"C:/Books/Novel/", "C:\\Books\\Novel", true},
      {"C:\\Books\\\\Novel\\.", "C:/Books/Novel", true},
      {"c:\\Books\\Novel", "C:\\Books\\Novel", true},
      {"C:\\Books\\novel", "C:\\Books\\Novel", false},
      {"C:\\Books\\Novel", "D:\\Books\\Novel", false},
      {"C:Books\\Novel", "C:\\Books\\Novel", false},
      {"\\\\server\\share\\Novel", "//server/share/Novel/", true},
      {"\\\\server\\share\\Novel", "\\\\other\\share\\Novel", false},
      {"/home/ada/Novel", "/home/ada/./Novel//", true},
      {"/home/ada/Novel", "home/ada/Novel", false},
      {"/home/ada/Novel", "/home/ada/Novel/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(NormalizeProjectRoot, RewritesVerbatimPrefixesAndKeepsUnknownFolders) {
  // The verbatim prefix is dropped for a drive path, while its UNC form has to come back with the
  // two leading backslashes of a share, or the result would be a relative path.
  EXPECT_EQ(normalize_project_root("\\\\?\\C:\\Books\\Novel").string(), "C:\\Books\\Novel");
  EXPECT_EQ(normalize_project_root("\\\\?\\UNC\\server\\share\\Novel").string(), "\\\\server\\share\\Novel");
  // A folder that does not exist cannot be resolved on disk, so the text comes back as given
  // instead of empty or as an error.
  EXPECT_EQ(normalize_project_root("/no/such/folder/anywhere").string(), "/no/such/folder/anywhere");
}

TEST(ProjectNameRule, TrimsAndRefusesWhatAFolderCannotBeNamedOnAnySystem) {
  struct Case {
    std::string_view name;
    std::string answer;
  };
  // Trimming comes before the other checks: "Novel. " ends in a space but is refused for its dot.
  // A device name is judged without case and by the part before the dot, so "nul.draft" is
  // refused, while "Console" merely begins with CON and passes.
  const Case cases[] = {
      {"  \t ", "Project name is required"},
      {"  My Novel  ", "My Novel"},
      {"Caf\u00e9 \u2013 draft with space", "Caf\u00e9 \u2013 draft with space"},
      // The name is a folder's, which Windows, macOS and Linux must all take.
      {"Caf\u00e9 \u2013 draft\twith tab", "project name cannot contain control characters"},
      {"Novel\x01", "project name cannot contain control characters"},
      {"Novel. ", "project name cannot end with a dot"},
      {"...", "project name cannot end with a dot"},
      {"CON", "project name cannot be a device name Windows reserves (such as CON, NUL or COM1)"},
      {"nul.draft", "project name cannot be a device name Windows reserves (such as CON, NUL or COM1)"},
      {"Console", "Console"},
      {"v1.2 draft", "v1.2 draft"},
      {"Part 1: Dawn", "project name cannot contain filesystem punctuation"},
      {"a/b", "project name cannot contain filesystem punctuation"},
      {"why?", "project name cannot contain filesystem punctuation"},
  };
  for (const Case& c : cases) {
    WorkspaceResult<std::string> checked = check_project_name(c.name);
    // One column serves both outcomes: the trimmed name when the check passes, the refusal's
    // message when it does not.
    EXPECT_EQ(checked ? *checked : checked.message(), c.answer) << c.name;
  }
  // The use changes only the noun of the message; the rules for a template's name are reached
  // through the same function.
  EXPECT_EQ(check_project_name(" ", NameUse::Template).message(), "Template name is required");
  EXPECT_EQ(check_project_name("a|b", NameUse::Template).message(),
            "template name cannot contain filesystem punctuation");
}

TEST(NowTimestamp, IsUtcWithMilliseconds) {
  // MatchesRegex has to match the whole string, so a missing "Z", a numeric offset or a fourth
  // fraction digit fails.
  EXPECT_THAT(now_timestamp(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"));
}

TEST_F(WorkspaceTest, OpeningStoresTheResolvedRoot) {
  const fs::path root = create("Novel");
  // The project is already open in "main" after create(), so it is closed first; the open below
  // then starts from the link with no session left over.
  workspace_->close_project_session("main");
  fs::create_directory_symlink(root, base_ / "link");
  WorkspaceResult<WorkspaceState> opened = workspace_->open_project_session("main", (base_ / "link").string() + "/");
  ASSERT_EQ(outcome(opened), "ok");
  // The root kept is the canonical folder, not the link or the trailing slash it was opened with,
  // so one folder has one spelling in the session.
  EXPECT_EQ(open_state(*opened).root, fs::canonical(root).string());
  // The folder is found again under either spelling.
  EXPECT_EQ(workspace_->project_window_for(base_ / "link"), "main");
  EXPECT_EQ(workspace_->project_window_for(root.string() + "/"), "main");
  // The parent of an open project is not the project: lookup compares whole paths and does not
  // search by prefix.
  EXPECT_EQ(workspace_->project_window_for(projects()), std::nullopt);
}

// One plain folder gives two different messages, depending on whether the caller says the path was
// a known project.
TEST_F(WorkspaceTest, OpeningAFolderThatIsNoProjectFailsAndKeepsTheSession) {
  create("Novel");
  const fs::path plain = projects() / "Plain";
  fs::create_directory(plain);
  EXPECT_EQ(outcome(workspace_->open_project_session("main", plain)),
            plain.string() + " is not a Norvi project (no .norvi/project.json)");
  // Of a path a project was opened from before, an empty folder is its folder not there.
  EXPECT_EQ(outcome(workspace_->open_project_session("main", plain, OpeningPath::known_project)),
            folder_missing_text(plain));
  const fs::path missing = projects() / "Missing";
  EXPECT_EQ(outcome(workspace_->open_project_session("main", missing)), folder_missing_text(missing));
  // None of the three failed opens may touch the session "main" had before, so the author still
  // sees the project that was open.
  EXPECT_EQ(project_of("main").name, "Novel");
}

TEST_F(WorkspaceTest, AProjectWindowIsPreferredOverAuxiliaryWindows) {
  const fs::path root = create("Novel");
  struct Case {
    std::vector<std::string> windows;
    std::vector<std::string> acceptable;
  };
  // The rows give the order of choice: "main" before a project window, a project window before the
  // others, and a filter window before a card window. Between a board and a card window either
  // answer is accepted, so the last row lists both.
  const std::vector<Case> cases{
      {{"board-a", "card-b", "project-c"}, {"project-c"}},
      {{"board-a", "main", "project-c"}, {"main"}},
      {{"card-b", "filter-d"}, {"filter-d"}},
      {{"board-a", "card-b"}, {"board-a", "card-b"}},
  };
  for (const Case& c : cases) {
    // A fresh workspace for each row keeps the windows opened by the row before out of the choice.
    workspace_ = make_workspace();
    for (const std::string& window : c.windows) {
      ASSERT_EQ(outcome(workspace_->open_project_session(window, root)), "ok");
    }
    const std::optional<std::string> chosen = workspace_->project_window_for(root);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_THAT(c.acceptable, ::testing::Contains(*chosen));
  }
}

TEST_F(WorkspaceTest, AuxiliaryWindowsCopyTheirOpenersSession) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "Words.")), "ok");
  const model::Project project = project_of("main");
  const std::string card = project.cards.front().id;

  // An unknown id is refused before the new window is given a session; otherwise "card-zzz" would
  // be left open on a project although its card does not exist.
  EXPECT_EQ(outcome(workspace_->card_window_session("main", "card-zzz", "zzz")), "card not found");
  EXPECT_FALSE(workspace_->session_for_window("card-zzz").is_open());
  EXPECT_EQ(outcome(workspace_->board_window_session("main", "board-zzz", "zzz")), "board not found");
  EXPECT_EQ(outcome(workspace_->filter_window_session("main", "filter-zzz", "zzz")), "filter not found");

  ASSERT_EQ(outcome(workspace_->card_window_session("main", "card-" + card, card)), "ok");
  ASSERT_EQ(outcome(workspace_->continuous_window_session("main", "continuous-x")), "ok");
  // The copied session shows the whole project, not just the card the window was opened for.
  EXPECT_EQ(project_of("card-" + card), project);

  // A change made in the card window reaches the project window, and the reverse.
  ASSERT_EQ(outcome(rename_first_board("card-" + card, "Plot")), "ok");
  EXPECT_EQ(project_of("main").boards.front().name, "Plot");
  ASSERT_EQ(outcome(add_card("main", "Second", "More.")), "ok");
  EXPECT_THAT(card_titles(project_of("continuous-x")), ElementsAre("Opening", "Second"));
}

TEST_F(WorkspaceTest, OpeningAnotherProjectInAWindowReplacesItsSession) {
  create("First");
  // create() opens the second project in the window named here, so "main" still holds "First"
  // until the next line replaces it.
  const fs::path second = create("Second", std::nullopt, "project-2222222222");
  ASSERT_EQ(outcome(workspace_->open_project_session("main", second)), "ok");
  EXPECT_EQ(project_of("main").name, "Second");
  // Both windows now show the same project. The rename made in "main" has to be visible in the
  // other window, which a private copy of the project would not give.
  ASSERT_EQ(outcome(rename_first_board("main", "Shared")), "ok");
  EXPECT_EQ(project_of("project-2222222222").boards.front().name, "Shared");
}

}  // namespace
}  // namespace norvi::workspace
