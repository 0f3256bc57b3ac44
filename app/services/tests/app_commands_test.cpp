// The application commands through their command functions, on the real stores in temporary
// folders and the fake host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/recents_store.hpp"
#include "app/services/tests/test_support.hpp"
#include "core/json/read.hpp"
#include "ipc/app_commands.hpp"
#include "ipc/tests/fake_app_handle.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using records::AppPreferences;
using testing::FakeCloud;
using testing::ManualClock;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// The default text shows up in a failed assertion when a handler returned without answering.
struct Answer {
  bool ok = false;
  std::string text = "<unanswered>";
};

// Each test gets its own folder, clock and cloud. The members are built in the order they are
// declared, so folder_, clock_ and cloud_ must stay ahead of the stores and diagnostics that take
// paths, clock and URL from them; the constructor body then only hands the finished stores to
// services_.
class AppCommandsTest : public ::testing::Test {
 protected:
  AppCommandsTest() {
    services_.preferences = preferences_;
    services_.recents = recents_;
    services_.diagnostics = diagnostics_;
  }

  // Runs one command as the given window would. The responder writes to a local variable by
  // reference, so this suits only handlers that answer before they return.
  Answer call(ipc::CommandHandler handler, std::string_view command, std::string arguments,
              std::string window = "main") {
    Answer answer;
    ipc::Invoke invoke{{std::string(command), window, std::move(arguments)},
                       ipc::Responder([&](bool ok, std::string text) { answer = {ok, std::move(text)}; })};
    const ipc::CommandContext context{services_, app_, tasks_, &app_, window, command};
    handler(std::move(invoke), context);
    return answer;
  }

  AppPreferences stored() const { return *preferences_->get(); }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on, with the failure
  // recorded.
  void store(const AppPreferences& p) { ASSERT_TRUE(preferences_->set(p)); }
  void set_telemetry(bool on) {
    AppPreferences p = stored();
    p.telemetry_enabled = on;
    store(p);
  }
  std::string preferences_argument(const AppPreferences& p) const {
    return "{\"preferences\":" + records::write_app_preferences_compact(p) + "}";
  }
  fs::path queue_path() const { return diagnostics_->telemetry_queue_path(); }

  TempFolder folder_;
  ManualClock clock_;
  FakeCloud cloud_;
  std::shared_ptr<FilePreferencesStore> preferences_ =
      load_preferences(folder_ / "Norvi" / "preferences.json", folder_.path(), nullptr);
  std::shared_ptr<FileRecentsStore> recents_ = load_recents(folder_ / "Norvi" / "recents.json", clock_.clock());
  // The diagnostics share the manual clock, so a test can work out the exact timestamp of a queued
  // event from clock_.now().
  std::shared_ptr<AppDiagnostics> diagnostics_ = create_diagnostics(
      diagnostics_config(folder_ / "Norvi", cloud_.url(), clock_.clock()));
  ipc::Services services_;
  ipc::testing::FakeAppHandle app_;
  // A single worker is enough here, since call() expects its answer before the handler returns.
  ipc::TaskPool tasks_{1};
};

TEST_F(AppCommandsTest, GetAppPreferencesAnswersTheStoredValue) {
  Answer answer = call(ipc::get_app_preferences_command, "get_app_preferences", "{}");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, records::write_app_preferences_compact(stored()));
}

// A font size of 200 is brought down to 72 instead of being refused. The answer, the store in
// memory and the file on disk must all agree on the normalised value, because the window that
// asked takes the answer as its new state.
TEST_F(AppCommandsTest, SetAppPreferencesStoresTheNormalisedValueAndTellsTheOthers) {
  AppPreferences p = stored();
  p.editor_font_size_pt = 200;
  Answer answer = call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(p));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(stored().editor_font_size_pt, 72u);
  EXPECT_EQ(answer.text, records::write_app_preferences_compact(stored()));
  // Parses the file itself, since stored() reads through the store object and would not show a
  // missing write.
  EXPECT_EQ(records::app_preferences_from_json(read_text(folder_ / "Norvi" / "preferences.json"))->editor_font_size_pt,
            72u);
  auto events = app_.events_named("app-preferences-changed");
  // The calling window learns the value from its answer, so events go to the others alone, and
  // with a null payload: they are told of the change but not given the preferences.
  ASSERT_EQ(events.size(), 2u);
  for (auto& e : events) {
    EXPECT_NE(e.window, "main");
    EXPECT_EQ(e.payload, "null");
  }
}

// Turning telemetry off in the same request makes the order visible: the queue may be deleted only
// once the store has accepted the preferences. Here the blank font makes the store refuse, so the
// queue file, the old value and the silence towards other windows must all remain.
TEST_F(AppCommandsTest, SetAppPreferencesRefusesABlankFontWithThePlainMessage) {
  const AppPreferences before = stored();
  AppPreferences p = before;
  p.editor_font_family = "   ";
  p.telemetry_enabled = false;
  write_text(queue_path(), "[]");
  Answer answer = call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(p));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "editor font family cannot be empty");
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(app_.events().empty());
  EXPECT_TRUE(fs::exists(queue_path())) << "a failed store deletes nothing";
}

TEST_F(AppCommandsTest, SetAppPreferencesWithTelemetryOffDropsTheQueue) {
  AppPreferences p = stored();
  p.telemetry_enabled = true;
  // Only the file's existence matters to this test, so its one element need not be a real event.
  write_text(queue_path(), "[1]");
  ASSERT_TRUE(call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(p)).ok);
  EXPECT_TRUE(fs::exists(queue_path()));
  p.telemetry_enabled = false;
  ASSERT_TRUE(call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(p)).ok);
  EXPECT_FALSE(fs::exists(queue_path()));
  // Again, with no queue left: still a success.
  EXPECT_TRUE(call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(p)).ok);
}

TEST_F(AppCommandsTest, SetAppPreferencesNeedsTheArgumentAndAHostWindow) {
  Answer missing = call(ipc::set_app_preferences_command, "set_app_preferences", "{}");
  EXPECT_FALSE(missing.ok);
  // rfind with position 0 is a starts-with test. What follows the prefix is the reader's own
  // detail and is deliberately not pinned down.
  EXPECT_EQ(missing.text.rfind("invalid args `preferences` for command `set_app_preferences`: ", 0), 0u)
      << missing.text;
  // An empty window label stands for a caller that is not a host window; the arguments are valid,
  // so the refusal can come only from the window.
  Answer no_window = call(ipc::set_app_preferences_command, "set_app_preferences", preferences_argument(stored()), "");
  EXPECT_EQ(no_window.text, "current webview is not a host window");
}

// The telemetry switch and the font family are set beforehand to show that members absent from the
// changes keep their stored values, while the font size given is normalised on the way in.
TEST_F(AppCommandsTest, UpdateAppPreferencesChangesOnlyTheMembersGiven) {
  AppPreferences p = stored();
  p.telemetry_enabled = true;
  p.editor_font_family = "Georgia";
  store(p);
  Answer answer = call(ipc::update_app_preferences_command, "update_app_preferences",
                       R"({"changes":{"lastCelebratedAppVersion":"2026.2.0","editorFontSizePt":200}})");
  ASSERT_TRUE(answer.ok) << answer.text;
  AppPreferences expected = p;
  expected.last_celebrated_app_version = "2026.2.0";
  expected.editor_font_size_pt = 72;  // normalised as a whole store would be
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(answer.text, records::write_app_preferences_compact(expected));
  EXPECT_EQ(*records::app_preferences_from_json(read_text(folder_ / "Norvi" / "preferences.json")), expected);
  EXPECT_EQ(app_.events_named("app-preferences-changed").size(), 2u);
}

// Four ways to fail: an unknown member, a value the store refuses, a value of the wrong type, and
// changes that are not an object. After all of them the stored value is unchanged and no event has
// been sent, so a refused update leaves no partial effect.
TEST_F(AppCommandsTest, UpdateAppPreferencesRefusesWhatThePreferencesDoNotHold) {
  const AppPreferences before = stored();
  const struct {
    const char* changes;
    const char* answer;
  } cases[] = {
      {R"({"fontSize":12})", "invalid args `changes` for command `update_app_preferences`: no preference is named `fontSize`"},
      {R"({"editorFontFamily":"  "})", "editor font family cannot be empty"},
      {R"({"telemetryEnabled":"yes"})", "invalid args `changes` for command `update_app_preferences`: `telemetryEnabled`: "},
      {R"([])", "invalid args `changes` for command `update_app_preferences`: "},
  };
  for (const auto& c : cases) {
    Answer answer = call(ipc::update_app_preferences_command, "update_app_preferences",
                         std::string(R"({"changes":)") + c.changes + "}");
    EXPECT_FALSE(answer.ok) << c.changes;
    // Matched as a substring, because the last two expected texts stop where the reader's own
    // detail begins.
    EXPECT_NE(answer.text.find(c.answer), std::string::npos) << c.changes << " → " << answer.text;
  }
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(app_.events().empty());
}

// Two writers changing different members at the same time both keep what they wrote: neither
// puts back a value it read before the other's write.
TEST_F(AppCommandsTest, UpdatesFromTwoThreadsLoseNeitherWrite) {
  // Each writer changes a different member through update(), which must run its read, change and
  // write as one step. With a separate get and set, one thread could put back the other's older
  // value, and the final checks would then see a stale version or size.
  constexpr int kRounds = 100;
  std::thread versions([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(preferences_->update([i](AppPreferences p) -> Result<AppPreferences> {
        p.last_celebrated_app_version = "2026.1." + std::to_string(i);
        return p;
      }));
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(preferences_->update([i](AppPreferences p) -> Result<AppPreferences> {
      // The sizes run from 10 to 49, below the cap of 72, so normalisation does not lower them.
      p.editor_font_size_pt = 10 + static_cast<unsigned>(i % 40);
      return p;
    }));
  }
  // The join comes before the checks, so both writers have finished when the values are read.
  versions.join();
  EXPECT_EQ(stored().last_celebrated_app_version, "2026.1." + std::to_string(kRounds - 1));
  // The last round is 99, and 99 % 40 is 19, so the final size is 29.
  EXPECT_EQ(stored().editor_font_size_pt, 10u + (kRounds - 1) % 40);
  EXPECT_EQ(*records::app_preferences_from_json(read_text(folder_ / "Norvi" / "preferences.json")), stored());
}

// Only "kept" exists on disk, so the missing flag has to come from looking at the folder when the
// list is made. Recording a project that does not exist is still accepted.
TEST_F(AppCommandsTest, RecentProjectsAreListedWithTheirMissingFlag) {
  fs::create_directories(folder_ / "kept");
  ASSERT_TRUE(call(ipc::record_project_opened_command, "record_project_opened",
                   "{\"path\":" + json::to_compact((folder_ / "gone").string()) + "}")
                  .ok);
  Answer recorded = call(ipc::record_project_opened_command, "record_project_opened",
                         "{\"path\":" + json::to_compact((folder_ / "kept").string()) + ",\"displayName\":\"Kept\"}");
  ASSERT_TRUE(recorded.ok);
  EXPECT_EQ(recorded.text, "null");

  Answer listed = call(ipc::list_recent_projects_command, "list_recent_projects", "{}");
  ASSERT_TRUE(listed.ok);
  const std::string ts = std::to_string(clock_.now());
  // Both entries carry the same timestamp because the manual clock does not move, so the order
  // comes from recording: the latest leads. An entry recorded without a display name is listed
  // without that member, not with null.
  EXPECT_EQ(listed.text, "[{\"path\":" + json::to_compact((folder_ / "kept").string()) +
                             ",\"displayName\":\"Kept\",\"lastOpenedAt\":" + ts + ",\"missing\":false},{\"path\":" +
                             json::to_compact((folder_ / "gone").string()) + ",\"lastOpenedAt\":" + ts +
                             ",\"missing\":true}]");
  EXPECT_EQ(call(ipc::get_last_project_path_command, "get_last_project_path", "{}").text,
            json::to_compact((folder_ / "kept").string()));
}

TEST_F(AppCommandsTest, NoLastProjectIsNull) {
  Answer answer = call(ipc::get_last_project_path_command, "get_last_project_path", "{}");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
}

TEST_F(AppCommandsTest, ARecentsSaveFailureIsAnsweredAsTheStoreText) {
  // An ordinary file where the store needs a folder makes the save fail whatever rights the user
  // running the test has.
  write_text(folder_ / "blocked", "");
  services_.recents = load_recents(folder_ / "blocked" / "recents.json");
  Answer answer = call(ipc::record_project_opened_command, "record_project_opened", R"({"path":"/p"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("cannot save recent projects: ", 0), 0u) << answer.text;
}

// The path is trimmed before it is judged, so spaces and a tab count as empty, and "  /books  " is
// stored as "/books".
TEST_F(AppCommandsTest, RecordNewProjectParentTrimsAndRefusesBlanks) {
  Answer blank = call(ipc::record_new_project_parent_command, "record_new_project_parent", R"({"path":"  \t "})");
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.text, "parent folder cannot be empty");
  Answer padded = call(ipc::record_new_project_parent_command, "record_new_project_parent", R"({"path":"  /books  "})");
  ASSERT_TRUE(padded.ok) << padded.text;
  EXPECT_EQ(stored().last_new_project_parent_folder, "/books");
  // Unlike set and update, this command changes a preference without telling other windows.
  EXPECT_TRUE(app_.events().empty());
}

// The last parent is tried first, then the default folder, and a candidate counts only if it is an
// existing folder. The cases cover a deleted folder, a file in a folder's place, a padded path
// that is trimmed before the lookup, and no usable candidate, which answers null.
TEST_F(AppCommandsTest, SuggestedParentIsTheFirstExistingFolder) {
  fs::create_directories(folder_ / "default");
  write_text(folder_ / "a-file", "");
  struct Case {
    std::optional<std::string> last;
    std::optional<std::string> fallback;
    std::string expected;
  };
  const std::string existing = (folder_ / "default").string();
  const Case cases[] = {
      {(folder_ / "deleted").string(), existing, json::to_compact(existing)},
      {(folder_ / "a-file").string(), existing, json::to_compact(existing)},
      {" " + existing + " ", std::nullopt, json::to_compact(existing)},
      {(folder_ / "deleted").string(), std::nullopt, "null"},
  };
  for (const Case& c : cases) {
    AppPreferences p = stored();
    p.last_new_project_parent_folder = c.last;
    p.default_projects_folder = c.fallback;
    // Stored as given, past normalisation, as another writer might have left them.
    preferences_ = std::make_shared<FilePreferencesStore>(folder_ / "p.json", p);
    services_.preferences = preferences_;
    // The arguments are not JSON on purpose: the command takes none and must not try to parse
    // them.
    Answer answer = call(ipc::suggested_new_project_parent_command, "suggested_new_project_parent", "not json");
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.text, c.expected);
  }
}

// The first call runs with the default preferences, where telemetry is off: it still answers null,
// as a success, but creates no queue file. A page can therefore report events without knowing the
// setting.
TEST_F(AppCommandsTest, RecordAppEventQueuesOnlyWithTelemetryOn) {
  const std::string args = R"({"name":"view_list","props":{"count":2,"cardTitle":"secret"}})";
  ASSERT_EQ(call(ipc::record_app_event_command, "record_app_event", args).text, "null");
  EXPECT_FALSE(fs::exists(queue_path()));

  set_telemetry(true);
  ASSERT_EQ(call(ipc::record_app_event_command, "record_app_event", args).text, "null");
  // "cardTitle" is dropped because its lowercase form contains "title". The exact text also pins
  // the member order and the clock's timestamp.
  EXPECT_EQ(read_text(queue_path()),
            "[{\"name\":\"view_list\",\"props\":{\"count\":2},\"ts\":" + std::to_string(clock_.now()) + "}]");

  Answer wrong = call(ipc::record_app_event_command, "record_app_event", R"({"name":"x","props":[1]})");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.text.rfind("invalid args `props` for command `record_app_event`: ", 0), 0u) << wrong.text;
}

TEST_F(AppCommandsTest, RecordAppEventAnswersTheQueueFailure) {
  set_telemetry(true);
  // Reading a folder as the queue gives an empty queue, so the failure comes from the write, which
  // cannot put a file in its place.
  fs::create_directories(queue_path());  // a folder where the file belongs
  Answer answer = call(ipc::record_app_event_command, "record_app_event", R"({"name":"x","props":{}})");
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(answer.text.empty());
}

// The failed send must leave both queue and stamp alone. Had the 500 set the stamp, the second
// flush would fall inside the send interval and return without a request, and the count would be 1
// instead of 2.
TEST_F(AppCommandsTest, FlushTelemetrySendsTheQueueOrAnswersTheFailure) {
  set_telemetry(true);
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", {}));
  cloud_.answer_with(500);
  Answer failed = call(ipc::flush_telemetry_command, "flush_telemetry", "");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "telemetry HTTP 500");
  cloud_.answer_with(200);
  Answer flushed = call(ipc::flush_telemetry_command, "flush_telemetry", "");
  ASSERT_TRUE(flushed.ok) << flushed.text;
  EXPECT_EQ(flushed.text, "null");
  EXPECT_EQ(cloud_.requests().size(), 2u);
  EXPECT_FALSE(fs::exists(queue_path()));
}

TEST_F(AppCommandsTest, SubmitIssueReportReadsItsRecord) {
  Answer sent = call(ipc::submit_issue_report_command, "submit_issue_report",
                     R"({"report":{"title":"T","description":"D","contactEmail":null,"includeLog":false}})");
  ASSERT_TRUE(sent.ok) << sent.text;
  ASSERT_EQ(cloud_.requests().size(), 1u);
  EXPECT_EQ(cloud_.requests()[0].path, "/issues");

  Answer missing = call(ipc::submit_issue_report_command, "submit_issue_report", R"({"report":{"title":"T"}})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text.rfind("invalid args `report` for command `submit_issue_report`: ", 0), 0u) << missing.text;
  cloud_.answer_with(404);
  // The report is given here as an array, its members taken by position. The 404 then shows that
  // the record was read and sent, and that the status reaches the user as a plain sentence instead
  // of a number.
  EXPECT_EQ(call(ipc::submit_issue_report_command, "submit_issue_report", R"({"report":["T","D",null,true]})").text,
            "Could not send the report: the service does not know the address asked for. Check the address, then try "
            "again.");
}

TEST_F(AppCommandsTest, AServiceLeftOutIsNamed) {
  // Empties only the slot in services_; the fixture's own pointer still keeps the store alive.
  services_.preferences.reset();
  Answer answer = call(ipc::get_app_preferences_command, "get_app_preferences", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("state not managed for field `preferences` on command `get_app_preferences`", 0), 0u);
}

// The "-deb" key needs both: not running as an AppImage, and a program path under the folder /usr.
// The match is on whole path components from the root, so "/usrlocal/bin" and "/opt/usr" do not
// qualify, and an unknown path falls back to the plain key.
TEST(LinuxUpdaterPlatformKey, FollowsTheAppImageAndTheInstallFolder) {
  using ipc::linux_updater_platform_key_for;
  EXPECT_EQ(linux_updater_platform_key_for(true, fs::path("/usr/bin/norvi")), "linux-x86_64");
  EXPECT_EQ(linux_updater_platform_key_for(false, fs::path("/usr/bin/norvi")), "linux-x86_64-deb");
  EXPECT_EQ(linux_updater_platform_key_for(false, fs::path("/usrlocal/bin/norvi")), "linux-x86_64");
  EXPECT_EQ(linux_updater_platform_key_for(false, fs::path("/opt/usr/norvi")), "linux-x86_64");
  EXPECT_EQ(linux_updater_platform_key_for(false, std::nullopt), "linux-x86_64");

  ::setenv("APPIMAGE", "", 1);
  ipc::Services services;
  ipc::testing::FakeAppHandle app;
  ipc::TaskPool tasks{1};
  const ipc::CommandContext context{services, app, tasks, &app, "main", "linux_updater_platform_key"};
  EXPECT_EQ(ipc::linux_updater_platform_key_body(context), "linux-x86_64");
  ::unsetenv("APPIMAGE");
}

}  // namespace
}  // namespace norvi::app
