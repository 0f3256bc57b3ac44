// Opening, creating and closing projects: which window gets the project, its title, the recent
// projects, usage events, the tutorial bookkeeping, the index worker and the copy progress.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ipc/project_opening.hpp"
#include "ipc/tests/command_harness.hpp"
#include "ipc/window_support.hpp"
#include "workspace/paths.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Projects are opened and created through the dispatcher, while the index worker, the copy window
// and the tutorial list are also driven by calling their functions directly. A window without a
// project takes the opened one itself; a window that has one keeps it, and a new window is built
// on another thread. Tests therefore wait with `eventually` before they read what such a thread
// leaves behind. Results are read from the JSON answers and from the fakes for windows, recent
// projects, preferences and usage events.
const std::string kDash = " \u2014 Norvi";

// Text that does not parse is reported as a test failure, but a default value is still returned,
// so the helpers below go on and give an empty string instead of stopping the test.
json::Value parsed(const Answer& answer) {
  auto value = json::parse_json_value(answer.text);
  EXPECT_TRUE(value.ok()) << answer;
  return value ? *value : json::Value();
}

std::string kind_of(const Answer& answer) {
  // The parsed value is kept in a local because `find` gives a pointer into it; the string is
  // copied out before the local goes away.
  const json::Value value = parsed(answer);
  const json::Value* kind = value.find("kind");
  return kind && kind->is_string() ? kind->as_string() : "";
}

// Gives an empty string when the project, its name or a name of type string is missing, so an
// answer without a project compares unequal to any real name rather than dereferencing null.
std::string project_name_of(const Answer& answer) {
  const json::Value value = parsed(answer);
  const json::Value* project = value.find("project");
  const json::Value* name = project ? project->find("name") : nullptr;
  return name && name->is_string() ? name->as_string() : "";
}

std::vector<std::string> event_names(const std::vector<QueuedEvent>& queue) {
  std::vector<std::string> names;
  for (const auto& event : queue) names.push_back(event.name);
  return names;
}

class OpeningTest : public CommandTest {};

TEST_F(OpeningTest, OpenInAWindowWithoutProject) {
  const fs::path root = make_project("Alpha");
  // Usage events are queued only while telemetry is on, so without this line the queue checked
  // below would be empty.
  preferences_->set_telemetry(true);
  Answer answer = open(root);
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(kind_of(answer), "project-open");
  EXPECT_EQ(project_name_of(answer), "Alpha");
  EXPECT_EQ(app_.title_of("main"), "Alpha" + kDash);
  const auto recents = recents_->value();
  ASSERT_EQ(recents.recent_projects.size(), 1u);
  // Paths are compared with `same_path`, as the stored spelling may differ from the one the test
  // built.
  EXPECT_TRUE(workspace::same_path(recents.recent_projects[0].path, root.string()));
  EXPECT_EQ(recents.recent_projects[0].display_name, "Alpha");
  EXPECT_EQ(recents.last_project_path, recents.recent_projects[0].path);
  ASSERT_THAT(event_names(diagnostics_->queue()), ElementsAre("project_open"));
  EXPECT_TRUE(diagnostics_->queue()[0].props.empty());
  EXPECT_THAT(app_.created(), IsEmpty());
  // The answer of an open is exactly what `workspace_state` gives for the window afterwards, so a
  // page can use either.
  EXPECT_EQ(call("workspace_state").text, answer.text);
}

TEST_F(OpeningTest, UsageEventsWaitForTelemetry) {
  const fs::path root = make_project("Alpha");
  ASSERT_TRUE(open(root).ok);
  EXPECT_THAT(diagnostics_->queue(), IsEmpty());
  // board-b1 has no project yet, so the new one opens right there. Telemetry was never turned on
  // in this test, so creating queues no event, just as opening did not.
  Answer created = call("create_project", args_of({{"parent", base_.string()}, {"name", "Beta"}}), "board-b1");
  ASSERT_TRUE(created.ok) << created;
  EXPECT_THAT(diagnostics_->queue(), IsEmpty());
}

TEST_F(OpeningTest, OpenFromAWindowWithAProjectOpensANewWindow) {
  const fs::path alpha = make_project("Alpha");
  const fs::path beta = make_project("Beta");
  const Answer first = open(alpha);
  ASSERT_TRUE(first.ok);
  const Answer second = open(beta);
  ASSERT_TRUE(second.ok) << second;
  EXPECT_EQ(second.text, first.text) << "the caller's own state, unchanged";
  EXPECT_EQ(app_.title_of("main"), "Alpha" + kDash);

  // The answer comes back before the window is built, so its record has to be waited for.
  ASSERT_TRUE(eventually([&] { return !app_.created().empty(); }));
  const WindowDescription window = app_.created()[0];
  EXPECT_TRUE(std::regex_match(window.label, std::regex("project-[-_0-9a-zA-Z]{10}"))) << window.label;
  EXPECT_EQ(window.kind, WindowKind::project);
  EXPECT_EQ(window.address, "index.html");
  EXPECT_EQ(window.title, "Beta" + kDash);
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 820);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_FALSE(window.decorations);
  // The session is found under the generated label, so the new window has its project from the
  // start and need not open it itself.
  const auto state = workspace_->session_for_window(window.label);
  ASSERT_TRUE(state.is_open());
  EXPECT_EQ(state.open()->project().name, "Beta");
  // The newest project comes first in the list, and a project opened in a new window counts as
  // well.
  EXPECT_TRUE(workspace::same_path(recents_->value().recent_projects.at(0).path, beta.string()));
}

TEST_F(OpeningTest, AProjectWindowThatCannotBeBuiltLeavesNoSession) {
  const fs::path alpha = make_project("Alpha");
  const fs::path beta = make_project("Beta");
  ASSERT_TRUE(open(alpha).ok);
  // Set after Alpha is open, so only the window for Beta is affected.
  app_.fail_creation("no display");
  ::testing::internal::CaptureStderr();
  // The open still succeeds: the answer does not wait for the window, so a builder that fails
  // later can only report on stderr and take back the session opened for its label.
  ASSERT_TRUE(open(beta).ok);
  ASSERT_TRUE(eventually([&] { return !workspace_->project_window_for(beta.string()).has_value(); }))
      << "the session of the window that never came stays behind";
  // Capturing ends here, as soon as the session is gone, so the builder has to write its line
  // before that point.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("failed to open project window"));
  EXPECT_TRUE(workspace_->session_for_window("main").is_open());
}

TEST_F(OpeningTest, AFolderShownElsewhereIsBroughtForward) {
  const fs::path alpha = make_project("Alpha");
  const fs::path beta = make_project("Beta");
  ASSERT_TRUE(open(beta).ok);
  ASSERT_TRUE(open(alpha, "project-abcdefghij").ok);
  const auto recents_before = recents_->value().recent_projects;
  app_.clear_records();

  // Main shows Beta and asks for Alpha, which the project window already has. That window is shown
  // and focused, and main gets its own state back instead of a second session on the same folder.
  Answer answer = open(alpha);
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(project_name_of(answer), "Beta") << "the caller keeps its project";
  EXPECT_THAT(app_.shown(), ElementsAre("project-abcdefghij"));
  EXPECT_THAT(app_.focused(), ElementsAre("project-abcdefghij"));
  EXPECT_EQ(recents_->value().recent_projects, recents_before) << "only the last project changes";
  EXPECT_TRUE(workspace::same_path(*recents_->value().last_project_path, alpha.string()));
  EXPECT_THAT(app_.created(), IsEmpty());

  // The folder the calling window shows itself: that window comes forward, nothing opens.
  app_.clear_records();
  answer = open(alpha, "project-abcdefghij");
  EXPECT_EQ(project_name_of(answer), "Alpha");
  EXPECT_THAT(app_.focused(), ElementsAre("project-abcdefghij"));
  EXPECT_THAT(app_.created(), IsEmpty());
}

TEST_F(OpeningTest, AStaleSessionIsClosedOnTheWay) {
  const fs::path alpha = make_project("Alpha");
  app_.add_window("project-gone123456");
  ASSERT_TRUE(open(alpha, "project-gone123456").ok);
  // The window goes but its session stays, so the workspace still names a window for this folder
  // that the host no longer knows.
  app_.remove_window("project-gone123456");

  // Bringing that window forward is impossible, so its session is closed first and the folder then
  // opens in the calling window as if nobody had it.
  Answer answer = open(alpha);
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(project_name_of(answer), "Alpha");
  EXPECT_FALSE(workspace_->session_for_window("project-gone123456").is_open());
}

TEST_F(OpeningTest, AWindowThatCannotComeForwardFailsTheOpen) {
  const fs::path alpha = make_project("Alpha");
  ASSERT_TRUE(open(alpha, "board-b1").ok);
  // The window exists here, unlike in the stale case, but refuses the request. The refusal is
  // passed on as the answer and main does not open the folder instead, which would show it twice.
  app_.fail_requests_on("board-b1", "the window system refused");
  Answer answer = open(alpha);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "the window system refused");
  EXPECT_FALSE(workspace_->session_for_window("main").is_open());
}

TEST_F(OpeningTest, OpenFailuresAreTheWorkspaceTexts) {
  fs::create_directories(base_ / "plain");
  Answer answer = open(base_ / "plain");
  EXPECT_FALSE(answer.ok);
  EXPECT_THAT(answer.text, ::testing::HasSubstr("is not a Norvi project"));
  // The fake window still has its first title, equal to its label: a failed open changes neither
  // the title nor the recent projects.
  EXPECT_EQ(app_.title_of("main"), "main");
  EXPECT_THAT(recents_->value().recent_projects, IsEmpty());
}

TEST_F(OpeningTest, CreateProjectRecordsItsTemplate) {
  preferences_->set_telemetry(true);
  // The spaces around the name are trimmed before use, so the folder, the project name and the
  // title are all `Alpha`.
  Answer answer = call("create_project", args_of({{"parent", base_.string()}, {"name", "  Alpha "}}));
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(project_name_of(answer), "Alpha");
  EXPECT_TRUE(fs::exists(base_ / "Alpha" / ".norvi" / "project.json"));
  EXPECT_EQ(app_.title_of("main"), "Alpha" + kDash);

  // Main already has a project, so this one goes to a new window. Unlike an open, which answers
  // with the caller's own state, creating answers with the project just made.
  answer = call("create_project", args_of({{"parent", base_.string()}, {"name", "Novel"}, {"template", "shipped:Novel"}}));
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(project_name_of(answer), "Novel") << "the answer is the project made, opened in a new window";
  ASSERT_TRUE(workspace_->session_for_window("main").is_open());
  EXPECT_EQ(workspace_->session_for_window("main").open()->project().name, "Alpha");
  EXPECT_EQ(app_.title_of("main"), "Alpha" + kDash);
  const auto queue = diagnostics_->queue();
  ASSERT_THAT(event_names(queue), ElementsAre("project_create", "project_create"));
  // The property is present even when no template was chosen; its value is then the default JSON
  // value rather than a missing key, which the dereference here relies on.
  EXPECT_EQ(*queue[0].props.find("template"), json::Value());
  EXPECT_EQ(*queue[1].props.find("template"), json::Value("shipped:Novel"));
  // One window is expected for two projects, because the first one took main itself.
  ASSERT_TRUE(eventually([&] { return app_.created().size() == 1; }));
  EXPECT_EQ(app_.created()[0].title, "Novel" + kDash);
}

TEST_F(OpeningTest, CreateProjectRefusals) {
  fs::create_directories(base_ / "Taken");
  const std::string parent = base_.string();
  struct Case {
    std::string args;
    std::string text;
  } cases[] = {
      {args_of({{"parent", parent}, {"name", "   "}}), "Project name is required"},
      {args_of({{"parent", parent}, {"name", "a/b"}}), "project name cannot contain filesystem punctuation"},
      {args_of({{"parent", parent}, {"name", "Taken"}}), (base_ / "Taken").string() + " already exists"},
      {args_of({{"parent", parent}, {"name", "T"}, {"template", "shipped:Poem"}}), "template not found"},
      {R"({"name":"x"})", "invalid args `parent` for command `create_project`: command create_project missing required key parent"},
      {args_of({{"parent", "relative-parent-probe/deeper"}, {"name", "X"}}),
       "the parent folder \"relative-parent-probe/deeper\" is not an absolute path"},
      {args_of({{"parent", ""}, {"name", "relative-parent-probe"}}), "the parent folder \"\" is empty"},
      {args_of({{"parent", parent}, {"name", std::string(1001, 'n')}}),
       "Project name is too long (at most 1000 characters)"},
  };
  // With telemetry on, the empty queue checked after the loop shows that refused creations are not
  // counted, and not merely that nothing is recorded.
  preferences_->set_telemetry(true);
  for (const auto& c : cases) {
    Answer answer = call("create_project", c.args);
    EXPECT_FALSE(answer.ok) << c.args;
    EXPECT_EQ(answer.text, c.text);
  }
  EXPECT_FALSE(workspace_->session_for_window("main").is_open());
  EXPECT_THAT(diagnostics_->queue(), IsEmpty());
  EXPECT_THAT(recents_->value().recent_projects, IsEmpty());
  EXPECT_FALSE(fs::exists("relative-parent-probe")) << "nothing is made below the working folder";
}

TEST_F(OpeningTest, TutorialProjectsAreRememberedNewestFirst) {
  app_.set_resource_folder(source_resources().string());
  records::AppPreferences preferences = preferences_->value();
  // A different parent is stored first, so the later check shows that it was replaced.
  preferences.last_new_project_parent_folder = "/somewhere/else";
  preferences_->put(preferences);

  Answer first = call("create_tutorial_project", args_of({{"parent", base_.string()}, {"name", "Tour"}}));
  ASSERT_TRUE(first.ok) << first;
  EXPECT_EQ(project_name_of(first), "Tour");
  // The name is taken, so this fails and board-b1 is left without a project; the next call can use
  // the same window again. The failed attempt adds nothing to the list, which is why it holds two
  // paths and not three.
  Answer again = call("create_tutorial_project", args_of({{"parent", base_.string()}, {"name", "Tour"}}), "board-b1");
  EXPECT_EQ(again.text, (base_ / "Tour").string() + " already exists");
  Answer second = call("create_tutorial_project", args_of({{"parent", base_.string()}, {"name", "Tour 2"}}), "board-b1");
  ASSERT_TRUE(second.ok) << second;

  const auto paths = preferences_->value().tutorial_project_paths;
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(workspace::same_path(paths[0], (base_ / "Tour 2").string()));
  EXPECT_TRUE(workspace::same_path(paths[1], (base_ / "Tour").string()));
  EXPECT_EQ(preferences_->value().last_new_project_parent_folder, base_.string());
  EXPECT_TRUE(diagnostics_->queue().empty());
}

TEST_F(OpeningTest, ATutorialWhosePreferencesCannotBeSavedFailsButStaysOpen) {
  app_.set_resource_folder(source_resources().string());
  // Only saving fails; the project is made and opened before its path is remembered. The caller
  // therefore gets an error although the session is open, and nothing is rolled back.
  preferences_->fail_saves("disk full");
  Answer answer = call("create_tutorial_project", args_of({{"parent", base_.string()}, {"name", "Tour"}}));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "cannot save preferences: disk full");
  EXPECT_TRUE(workspace_->session_for_window("main").is_open());
}

TEST_F(OpeningTest, RememberTutorialProject) {
  records::AppPreferences preferences = preferences_->value();
  // Both entries for `/t` are removed before it is put in front, so `/a, /t, /b, /t` becomes `/t,
  // /a, /b`: no duplicates, and the order of the rest is kept.
  preferences.tutorial_project_paths = {"/a", "/t", "/b", "/t"};
  preferences.last_new_project_parent_folder = "/kept";
  preferences_->put(preferences);
  const auto state = records::project_open_state("/t", model::Project{}, {});
  // A parent made of white space counts as none and leaves the stored folder alone, while the path
  // itself is still remembered. A real parent is stored trimmed, as the next call shows.
  ASSERT_TRUE(remember_tutorial_project(*context_, state, " \t ").ok());
  EXPECT_THAT(preferences_->value().tutorial_project_paths, ElementsAre("/t", "/a", "/b"));
  EXPECT_EQ(preferences_->value().last_new_project_parent_folder, "/kept");
  ASSERT_TRUE(remember_tutorial_project(*context_, state, "  /parent ").ok());
  EXPECT_EQ(preferences_->value().last_new_project_parent_folder, "/parent");

  const int saves = preferences_->saves();
  // A state without an open project has no path to remember. The call succeeds without a save, so
  // the preferences are not written for nothing.
  ASSERT_TRUE(remember_tutorial_project(*context_, records::WorkspaceState{}, "/x").ok());
  EXPECT_EQ(preferences_->saves(), saves);
  preferences_->fail_reads("unreadable");
  EXPECT_EQ(remember_tutorial_project(*context_, state, "/x").message(), "cannot read preferences: unreadable");
}

TEST_F(OpeningTest, AnIndexStillBuildingIsRebuiltOnAThreadOfItsOwn) {
  const fs::path root = make_project("Alpha");
  ASSERT_TRUE(open(root).ok);
  // Ready already: no worker, no event.
  app_.clear_records();
  watch_search_index_status(*context_, "main");
  EXPECT_THAT(app_.events(), IsEmpty());

  // Index states are looked up by the normalized root, so the raw path might set the status of a
  // key that no command reads.
  workspace_->index_states().set_status(workspace::normalize_project_root(root), records::SearchIndexStatus::Building);
  EXPECT_EQ(call("search_index_status").text, R"("building")");
  watch_search_index_status(*context_, "main");
  // Four events come from one rebuild: one to the window that was watched, then one to each of the
  // three windows. Main is in both groups and is told twice.
  ASSERT_TRUE(eventually([&] { return app_.events_named("search-index-status").size() == 4; }));
  const auto events = app_.events_named("search-index-status");
  EXPECT_EQ(events[0], (SentEvent{"main", "search-index-status", R"("ready")"}));
  int to_main = 0;
  for (const auto& event : events) {
    EXPECT_EQ(event.payload, R"("ready")");
    to_main += event.window == "main";
  }
  EXPECT_EQ(to_main, 2) << "the window itself, then every window";
  EXPECT_EQ(call("search_index_status").text, R"("ready")");
}

TEST_F(OpeningTest, CopyProgress) {
  // A total of zero gives 0 instead of a division by zero.
  EXPECT_EQ(copy_progress_percent(3, 0), 0u);
  // Half done gives 42, not 50: done times 100 is 5,000,000,000, which stops at the 32-bit maximum
  // of 4,294,967,295, and dividing that by 100,000,000 leaves 42. A product that wrapped round
  // would give 7.
  EXPECT_EQ(copy_progress_percent(50000000, 100000000), 42u);
  // 100 divided by 3 is rounded down to 33.
  EXPECT_EQ(copy_progress_percent(1, 3), 33u);
  EXPECT_EQ(copy_progress_percent(7, 7), 100u);

  const std::string label = new_copy_window_label();
  EXPECT_TRUE(std::regex_match(label, std::regex("copy-[-_0-9a-zA-Z]{8}"))) << label;
  // Progress may be reported before the window is there. The event still reaches the existing
  // windows, but no progress is set for a label the host does not know.
  report_copy_progress(*context_, label, 1, 4, "Saving history");
  EXPECT_EQ(app_.events().size(), 3u) << "no such window yet: the three others only";
  EXPECT_THAT(app_.progress(), IsEmpty());

  open_copy_progress_window(*context_, label);
  ASSERT_TRUE(eventually([&] { return app_.window_exists(label); }));
  const WindowDescription window = app_.created().at(0);
  EXPECT_EQ(window.kind, WindowKind::copy_progress);
  EXPECT_EQ(window.address, "index.html?copyProgress=1");
  EXPECT_EQ(window.title, "Copying files");
  EXPECT_EQ(window.width, 360);
  EXPECT_EQ(window.height, 140);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.window_buttons);
  EXPECT_TRUE(window.shell_drag_drop);

  app_.clear_records();
  report_copy_progress(*context_, label, 3, 4, "Copying cards");
  const auto events = app_.events_named("copy-progress");
  // One event goes to the copy window directly, then one to each of the four windows there are
  // now, so the copy window hears it twice.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], (SentEvent{label, "copy-progress", R"({"done":3,"label":"Copying cards","total":4})"}));
  // The progress of the window is the percentage, 3 times 100 divided by 4, while the event
  // carries the raw counts.
  EXPECT_THAT(app_.progress(), ElementsAre(std::pair{label, std::optional<std::uint32_t>(75)}));

  close_copy_progress_window(*context_, label);
  // The progress is cleared with an empty value as part of closing, so no indicator is left at its
  // last percentage.
  EXPECT_EQ(app_.progress().back(), (std::pair{label, std::optional<std::uint32_t>()}));
  EXPECT_THAT(app_.closed(), ElementsAre(label));
  // Closing a second time is harmless: the window is gone and no further close is recorded.
  close_copy_progress_window(*context_, label);
  EXPECT_EQ(app_.closed().size(), 1u);
}

TEST_F(OpeningTest, ABuilderThatFailsWritesOneLine) {
  app_.fail_creation("the label is in use");
  ::testing::internal::CaptureStderr();
  {
    // The pool lives in a block of its own, so it is destroyed, with both builders finished,
    // before the captured text is read. A single worker keeps the two lines in the order of the
    // calls.
    TaskPool pool(1);
    spawn_window_builder(app_, pool, describe_window(WindowKind::project, "project-0123456789", "index.html", "Norvi"));
    // The line for a project window names its label, since there can be several; the one for the
    // documentation window does not.
    spawn_window_builder(app_, pool, describe_window(WindowKind::documentation, "docs", "index.html?docsWindow=1", "d"));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "norvi: failed to open project window project-0123456789: the label is in use\n"
            "norvi: failed to open documentation window: the label is in use\n");
}

TEST_F(OpeningTest, ExitSendsTheUsageEventsFirst) {
  Answer answer = call("exit_app");
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(answer.text, "null");
  // One batch is sent although this test opens no project and queues no event itself. The fake
  // host records the exit status instead of ending the process, so it can be checked after the
  // answer.
  EXPECT_EQ(diagnostics_->batches(), 1);
  EXPECT_EQ(app_.exit_status(), 0);
}

}  // namespace
}  // namespace norvi::ipc::testing
