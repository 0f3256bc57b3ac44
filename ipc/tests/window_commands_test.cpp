/*
 * Runs window commands against a workspace on a temporary project and a fake host, then compares
 * three things: the command's answer, what the host recorded, and which window labels have a
 * session. Each request is a JSON text handed straight to a handler, whose answer is caught on the
 * spot. A card's window depends on three pieces of state that must agree: the host's open windows,
 * the workspace's session for each label, and a card registry shared by the whole process, which
 * is why the fixture clears it. A derived fixture opens a copied project folder in a second
 * window, so the same record ids are live twice. The last tests cover fonts, links and shortcut
 * overrides, first as plain functions and then as commands through a host that offers them.
 */
#include "ipc/window_commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/model/card.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/app_services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "platform/files.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;
using namespace norvi::ipc;
using norvi::ipc::testing::FakeAppHandle;

// One command's answer: on success `text` is JSON, on failure it is the plain message. Equality
// compares both members, so a failure whose message happens to read "null" does not pass for
// `ok("null")`.
struct WindowAnswer {
  bool ok;
  std::string text;
  bool operator==(const WindowAnswer&) const = default;
};

// GoogleTest prints a failed comparison through this operator; without it the report would show
// the struct's raw bytes instead of, say, `error board not found`.
std::ostream& operator<<(std::ostream& out, const WindowAnswer& a) { return out << (a.ok ? "ok " : "error ") << a.text; }

// The text is compared as JSON source, so a string result keeps its quotes: `ok("\"opened\"")` for
// a string, `ok("null")` for a command with nothing to return.
WindowAnswer ok(std::string text) { return {true, std::move(text)}; }
WindowAnswer failed(std::string text) { return {false, std::move(text)}; }

// Usage events reach the queue only while telemetry is on.
class TelemetryOn : public PreferencesStore {
 public:
  // Builds the preferences anew on each call from the defaults with one flag changed, so nothing a
  // test does can switch telemetry off.
  Result<records::AppPreferences, PreferencesError> get() const override {
    records::AppPreferences preferences = records::default_app_preferences("linux");
    preferences.telemetry_enabled = true;
    return preferences;
  }
  // Reports success and drops the value; the next `get` still has telemetry on.
  Result<void, PreferencesError> set(const records::AppPreferences&) override { return {}; }
  std::string file_path() const override { return "preferences.json"; }
};

// Keeps the names of usage events in the order they arrive and accepts the other calls without
// effect. Event properties are dropped, so tests can check which events were queued but not what
// they carried.
class RecordingDiagnostics : public Diagnostics {
 public:
  Status append_log_line(std::string_view) override { return {}; }
  void log_save_failure(std::string_view) override {}
  void note_autosave_ok() override {}
  Status enqueue_telemetry_event(std::string_view name, const json::Object&) override {
    std::lock_guard lock(mutex);
    events.emplace_back(name);
    return {};
  }
  void discard_telemetry_queue() override {}
  Status send_telemetry_batch(PreferencesStore&) override { return {}; }
  Status submit_issue_report(const records::IssueReportInput&) override { return {}; }
  // A loopback address, so a request built from it would stay on this machine.
  std::string cloud_base_url() const override { return "http://127.0.0.1:9"; }

  // Hands over the events gathered since the last call and leaves the list empty, both under one
  // lock so that no event is lost or seen twice. Each check therefore covers just what happened
  // after the previous one.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
  // Guards `events`, so that an event may be queued on one thread while the test takes the list on
  // another.
  std::mutex mutex;
  std::vector<std::string> events;
};

// Keeps each path given to `set_last_project`, in order and with repeats, so a test sees how often
// it was called as well as with what. The list of recent projects stays empty.
class RecordingRecents : public RecentsStore {
 public:
  Result<records::RecentProjects, RecentsError> list() const override { return records::RecentProjects{}; }
  Result<records::RecentProjects, RecentsError> record_opened(std::string_view, std::optional<std::string>) override {
    return records::RecentProjects{};
  }
  Result<void, RecentsError> set_last_project(std::string_view path) override {
    last.emplace_back(path);
    return {};
  }
  std::vector<std::string> last;
};

// A real workspace over a project in a temporary folder, open in the window "main", and a fake
// host with the windows the test names.
class WindowCommands : public ::testing::Test {
 protected:
  // Builds the services from the bottom up: the history takes its index connections from the
  // store, and the workspace takes both. A failed ASSERT in here makes GoogleTest skip the test
  // body, so tests may count on the project and its ids being there.
  void SetUp() override {
    // The registry outlives the fixture object; an entry left by an earlier test in the same
    // process would otherwise answer for a card of this one.
    card_window_registry().clear();
    // The process id and the test's name keep test processes running side by side, and tests
    // within one process, out of each other's folders. What an earlier run left under the same
    // name is removed before use.
    dir_ = fs::temp_directory_path() / ("norvi-windows-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The trash lies inside the temporary folder, so TearDown removes it together with the
    // project.
    auto store = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(dir_ / "trash"));
    auto history = std::make_shared<history::ProjectHistoryStore>("windows-test", history::HistoryCaching::on,
                                                                  store::history_index_connections(store));
    services_.store = store;
    services_.history = history;
    services_.workspace = workspace::new_workspace(store, history);
    services_.preferences = std::make_shared<TelemetryOn>();
    services_.diagnostics = diagnostics_;
    services_.recents = recents_;
    ASSERT_TRUE(create_project(workspace(), "main", dir_, "Novel", std::nullopt));
    auto changed = workspace().run_change("main", [&](model::Project& project) {
      // The titles are chosen for the title tests: the padded one must come out as "Chapter 1",
      // and the one made of blanks as "Untitled".
      chapter_ = project.push_card(model::Card::create("  Chapter 1 "));
      blank_ = project.push_card(model::Card::create("   "));
      auto board = model::Board::new_kanban("Drafts");
      // The id has to be read before the next line moves the board into the project.
      board_ = board.id;
      project.push_board(std::move(board));
      // The filter's id is fixed by hand, so tests can write "f1" where cards and boards need the
      // ids kept in the fixture.
      project.filters.push_back(model::SavedFilter{"f1", "Villains", {}});
      return workspace::WorkspaceStatus();
    }, workspace::ChangeOptions::recorded("Fixture"));
    ASSERT_TRUE(changed) << changed.message();
    // Tests start from the window `main` with empty records, so that lists such as `created()`,
    // `closed()` and `taken()` hold what the test itself caused and not what the preparation did.
    app_.remove_window("project-abcdefghij");
    app_.remove_window("board-b1");
    app_.clear_records();
    diagnostics_->taken();
  }
  void TearDown() override {
    // Cleared here as well as in SetUp, so the entries do not reach tests that use another
    // fixture.
    card_window_registry().clear();
    fs::remove_all(dir_);
  }

  workspace::Workspace& workspace() { return *services_.workspace; }

  // Runs a handler to its end on the calling thread. `window` is the label the request comes from,
  // which decides the project the command works on. The answer lands in a local variable, so the
  // handler has to respond before it returns; if it does not, the check fails and "no answer" is
  // returned for the comparison that follows.
  WindowAnswer call(CommandHandler handler, std::string_view command, std::string args = "{}", std::string window = "main") {
    std::optional<WindowAnswer> answer;
    Responder responder([&](bool is_ok, std::string text) { answer = WindowAnswer{is_ok, std::move(text)}; });
    // The fake host goes in twice, by reference and by pointer. `call_on` further down passes two
    // different hosts in these places.
    CommandContext context{services_, app_, tasks_, &app_, window, command};
    handler(Invoke{{std::string(command), window, std::move(args)}, responder}, context);
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(failed("no answer"));
  }

  // `extra` is pasted in as raw JSON after the card, so it must bring its own leading comma: card
  // `c1` with `,"originFilter":null` gives `{"card":"c1","originFilter":null}`. Neither part is
  // escaped, so ids must not contain quotes.
  WindowAnswer open_card(const std::string& card, const std::string& extra = "", std::string window = "main") {
    return call(open_or_focus_card_window_command, "open_or_focus_card_window",
                R"({"card":")" + card + "\"" + extra + "}", std::move(window));
  }

  // True when the workspace has a project open for this label. The host's list of windows is not
  // consulted, so the two can be checked apart.
  bool has_session(const std::string& label) { return workspace().session_for_window(label).is_open(); }

  // A window of the project that the window `of` shows, as its opener would have made it.
  void add_window_of(const std::string& label, const std::string& of = "main") {
    // Adds the window and its session but no registry entry; a test that needs one binds it
    // itself. A failed ASSERT here ends this helper, not the test that called it.
    app_.add_window(label);
    ASSERT_TRUE(workspace().continuous_window_session(of, label));
  }

  // For functions that take a context directly, without a handler, a request or a responder.
  CommandContext context_of(const std::string& window) {
    return CommandContext{services_, app_, tasks_, &app_, window, "test"};
  }
  // The card's window as the window `from` finds it.
  std::optional<std::string> label_for(const std::string& card, const std::string& from = "main") {
    // This lookup can write: when it finds the card's open base window without an entry, it binds
    // one. Asking once can therefore change what a later question finds, even after that window
    // has gone.
    return card_window_label_for(context_of(from), card);
  }

  fs::path dir_;
  // Held by their concrete types beside `services_`, which shares the same objects, so that tests
  // can read what was recorded.
  std::shared_ptr<RecordingDiagnostics> diagnostics_ = std::make_shared<RecordingDiagnostics>();
  std::shared_ptr<RecordingRecents> recents_ = std::make_shared<RecordingRecents>();
  Services services_;
  FakeAppHandle app_{{"main"}};
  // Declared after `services_` and `app_` and so destroyed before them: while the pool shuts down,
  // both still exist.
  TaskPool tasks_{1};
  // The ids of the cards "  Chapter 1 " and "   " and of the board "Drafts", filled in by SetUp
  // because they differ from run to run.
  std::string chapter_, blank_, board_;
};

// --- labels and the registry -----------------------------------------------------------------

TEST_F(WindowCommands, FreshCardLabelsSkipOpenWindowsOnly) {
  // The first window of a card has no number, so the second is "--2" and no label ends in "--1".
  EXPECT_EQ(fresh_card_window_label(app_, "c1"), "card-c1");
  app_.add_window("card-c1");
  EXPECT_EQ(fresh_card_window_label(app_, "c1"), "card-c1--2");
  app_.add_window("card-c1--2");
  EXPECT_EQ(fresh_card_window_label(app_, "c1"), "card-c1--3");
  // With the base, "--2" and now 3 to 999 open, each numbered label is taken, and what is left is
  // the fixed ending "--alt".
  for (int n = 3; n <= 999; ++n) app_.add_window("card-c1--" + std::to_string(n));
  EXPECT_EQ(fresh_card_window_label(app_, "c1"), "card-c1--alt");
  // The registry plays no part.
  card_window_registry().bind("card-c2", "c9");
  // The label has an entry for another card, but the host has no such window open, so the plain
  // label still counts as free.
  EXPECT_EQ(fresh_card_window_label(app_, "c2"), "card-c2");
}

TEST_F(WindowCommands, ACardsWindowIsFoundByItsEntryOrByItsOpenBaseWindow) {
  // Neither an entry nor a window exists yet.
  EXPECT_EQ(label_for("c1"), std::nullopt);
  // The open base window without an entry gets one.
  add_window_of("card-c1");
  EXPECT_EQ(label_for("c1"), "card-c1");
  app_.remove_window("card-c1");
  EXPECT_EQ(label_for("c1"), "card-c1");  // the entry, whether or not its window is open
  // A base window rebound to another card does not show its own card.
  add_window_of("card-c2");
  // A window shows one card at a time, so binding it again replaces what it showed.
  card_window_registry().bind("card-c2", "c3");
  // The entry wins over the label: the window is called `card-c2` and is open, yet it counts as
  // showing c3.
  EXPECT_EQ(label_for("c2"), std::nullopt);
  EXPECT_EQ(label_for("c3"), "card-c2");
}

// Window a shows the chapter and window b the blank card; a then asks for the blank card. The card
// moves to a, and b, which showed it until now, is closed.
TEST_F(WindowCommands, RebindingGivesTheCardToTheCallerAndClosesItsOtherWindows) {
  // A label keeps the card id it was made with, even when the window later shows another card. The
  // rest of the test depends on that difference.
  const std::string a = "card-" + chapter_, b = "card-" + blank_;
  add_window_of(a);
  add_window_of(b);
  card_window_registry().bind(a, chapter_);
  card_window_registry().bind(b, blank_);
  EXPECT_EQ(call(rebind_card_window_command, "rebind_card_window",
                 R"({"card":")" + blank_ + R"(","previousCard":")" + chapter_ + "\"}", a),
            ok("null"));
  // The caller shows the card now too, but it is left out of the closing.
  EXPECT_EQ(app_.closed(), std::vector<std::string>{b});
  EXPECT_EQ(call(card_window_is_open_command, "card_window_is_open", R"({"card":")" + blank_ + "\"}"), ok("true"));
  // The window labelled for the chapter is still open, but it shows the blank card, so the chapter
  // counts as not open.
  EXPECT_EQ(call(card_window_is_open_command, "card_window_is_open", R"({"card":")" + chapter_ + "\"}"), ok("false"));

  // The rebound window shows the other card; the card its label names gets a second label.
  EXPECT_EQ(open_card(blank_), ok("\"focused\""));
  EXPECT_EQ(app_.focused(), std::vector<std::string>{a});
  EXPECT_EQ(open_card(chapter_), ok("\"opened\""));
  ASSERT_EQ(app_.created().size(), 1u);
  // The plain label is held by the rebound window, so the chapter's new window takes the next free
  // one.
  EXPECT_EQ(app_.created()[0].label, a + "--2");
  EXPECT_EQ(label_for(chapter_), a + "--2");
}

TEST_F(WindowCommands, RebindingReportsTheFirstFailedClose) {
  // The windows get sessions of the caller's project because rebinding closes windows of that
  // project; another project's window of the same card would be left alone.
  for (const char* label : {"card-A", "card-B", "card-C"}) add_window_of(label);
  card_window_registry().bind("card-B", "X");
  card_window_registry().bind("card-C", "X");
  // Of the two windows showing X, this one refuses to close, and its message becomes the command's
  // answer.
  app_.fail_requests_on("card-B", "close refused");
  EXPECT_EQ(call(rebind_card_window_command, "rebind_card_window", R"({"card":"X"})", "card-A"),
            failed("close refused"));
  // The entries are gone all the same.
  EXPECT_EQ(label_for("X"), "card-A");
}

// --- closing, focusing, listing --------------------------------------------------------------

TEST_F(WindowCommands, ClosingByKindClosesExactlyItsLabels) {
  // Labels of each sort, among them `main` and a `copy-` window, which stay open under all three
  // commands below.
  const std::vector<std::string> all{"main",    "project-abcdefghij", "project-history", "docs",         "card-c1--2",
                                     "board-b", "filter-f",           "continuous-b",    "copy-abcdefgh"};
  struct Case {
    CommandHandler handler;
    const char* command;
    // The labels expected to remain, in sorted order, since that is how `window_labels` is
    // compared.
    std::vector<std::string> left;
  };
  // From widest to narrowest: the reset leaves `main` and the copy; closing cards takes just the
  // `card-` label, numbered or not; closing auxiliary windows takes cards, boards, filters and
  // continuous documents but leaves the documentation, project and history windows.
  const Case cases[] = {
      {reset_windows_command, "reset_windows", {"copy-abcdefgh", "main"}},
      {close_all_card_windows_command,
       "close_all_card_windows",
       {"board-b", "continuous-b", "copy-abcdefgh", "docs", "filter-f", "main", "project-abcdefghij",
        "project-history"}},
      {close_all_auxiliary_windows_command,
       "close_all_auxiliary_windows",
       {"copy-abcdefgh", "docs", "main", "project-abcdefghij", "project-history"}},
  };
  for (const auto& c : cases) {
    // Each round puts back what the command before it closed. Some labels are still open at this
    // point, and adding them again must leave them listed once.
    for (const auto& label : all) app_.add_window(label);
    EXPECT_EQ(call(c.handler, c.command), ok("null")) << c.command;
    EXPECT_EQ(app_.window_labels(), c.left) << c.command;
  }
}

// The walk goes by label: board-a closes, board-b refuses and ends it, and board-c is not reached.
TEST_F(WindowCommands, AFailedCloseEndsTheWalk) {
  for (const char* label : {"board-a", "board-b", "board-c"}) app_.add_window(label);
  app_.fail_requests_on("board-b", "busy");
  EXPECT_EQ(call(close_all_auxiliary_windows_command, "close_all_auxiliary_windows"), failed("busy"));
  // board-a is gone although the command failed, so a failure here does not mean that nothing was
  // closed.
  EXPECT_EQ(app_.window_labels(), (std::vector<std::string>{"board-b", "board-c", "main"}));
}

TEST_F(WindowCommands, CloseProjectWindowSparesMainAndAcceptsMissingWindows) {
  app_.add_window("docs");
  // Asking to close `main` is answered like a success but leaves the window open; a label with no
  // window gets the same answer.
  EXPECT_EQ(call(close_project_window_command, "close_project_window", R"({"label":"main"})"), ok("null"));
  EXPECT_EQ(call(close_project_window_command, "close_project_window", R"({"label":"board-gone"})"), ok("null"));
  EXPECT_EQ(call(close_project_window_command, "close_project_window", R"({"label":"docs"})"), ok("null"));
  // Three requests succeeded, one window was closed.
  EXPECT_EQ(app_.closed(), std::vector<std::string>{"docs"});
  // A missing key is reported in the argument error's own wording, which names both the key and
  // the command.
  EXPECT_EQ(call(close_project_window_command, "close_project_window", "{}"),
            failed("invalid args `label` for command `close_project_window`: command close_project_window missing "
                   "required key label"));
}

TEST_F(WindowCommands, CloseCardWindowClosesTheWindowThatShowsTheCard) {
  // A card without a window is already in the wanted state, so this is no error.
  EXPECT_EQ(call(close_card_window_command, "close_card_window", R"({"card":"nothing"})"), ok("null"));
  add_window_of("card-other");
  card_window_registry().bind("card-other", "shown");
  EXPECT_EQ(call(close_card_window_command, "close_card_window", R"({"card":"shown"})"), ok("null"));
  // The label names another card; the window was found through its entry for "shown".
  EXPECT_EQ(app_.closed(), std::vector<std::string>{"card-other"});
}

TEST_F(WindowCommands, FocusShowsThenFocusesAndNamesAMissingWindow) {
  app_.add_window("docs");
  EXPECT_EQ(call(focus_project_window_command, "focus_project_window", R"({"label":"docs"})"), ok("null"));
  EXPECT_EQ(app_.shown(), std::vector<std::string>{"docs"});
  EXPECT_EQ(app_.focused(), std::vector<std::string>{"docs"});
  // Bringing a window forward asks the host to show and focus it, without a separate request to
  // restore it from its minimized state.
  EXPECT_TRUE(app_.unminimized().empty());
  // Unlike closing, focusing needs the window to exist, so a missing one is an error with a text
  // for the user.
  EXPECT_EQ(call(focus_project_window_command, "focus_project_window", R"({"label":"card-x"})"),
            failed("the window is no longer available"));
  // A refusal from the host is passed on word for word.
  app_.fail_requests_on("docs", "no display");
  EXPECT_EQ(call(focus_project_window_command, "focus_project_window", R"({"label":"docs"})"), failed("no display"));
}

// The window that refuses is passed over: `main` is still minimized and the command answers null.
TEST_F(WindowCommands, MinimizingIgnoresFailures) {
  app_.add_window("docs");
  app_.fail_requests_on("docs", "no");
  EXPECT_EQ(call(minimize_all_windows_command, "minimize_all_windows"), ok("null"));
  EXPECT_EQ(app_.minimized(), std::vector<std::string>{"main"});
}

// The kind comes from the shape of the label. "documents" begins like "docs" but is not that
// label, so it falls under "main", as do the project, copy and history windows.
TEST_F(WindowCommands, ListingGivesEveryWindowItsKindSortedByLabel) {
  for (const char* label : {"project-history", "copy-abcdefgh", "docs", "card-c--2", "board-b", "filter-allCards",
                            "continuous-b", "project-abcdefghij", "documents"}) {
    app_.add_window(label);
  }
  // The bytes are the UTF-8 form of the long dash. The answer must contain the character itself,
  // not a JSON escape. Windows without a title of their own show their label in this fake.
  ASSERT_TRUE(app_.set_window_title("main", "Novel \xE2\x80\x94 Norvi"));
  EXPECT_EQ(call(list_project_windows_command, "list_project_windows"),
            ok(R"([{"label":"board-b","kind":"board","title":"board-b"},)"
               R"({"label":"card-c--2","kind":"card","title":"card-c--2"},)"
               R"({"label":"continuous-b","kind":"continuous","title":"continuous-b"},)"
               R"({"label":"copy-abcdefgh","kind":"main","title":"copy-abcdefgh"},)"
               R"({"label":"docs","kind":"docs","title":"docs"},)"
               R"({"label":"documents","kind":"main","title":"documents"},)"
               R"({"label":"filter-allCards","kind":"filter","title":"filter-allCards"},)"
               R"({"label":"main","kind":"main","title":"Novel — Norvi"},)"
               R"({"label":"project-abcdefghij","kind":"main","title":"project-abcdefghij"},)"
               R"({"label":"project-history","kind":"main","title":"project-history"}])"));
}

TEST_F(WindowCommands, WindowTestsLookAtTheFormedLabelOnly) {
  // The windows belong to the asking window's project, so the answers below turn on the label
  // alone.
  add_window_of("board-b");
  add_window_of("filter-f");
  add_window_of("continuous-b");
  struct Case {
    CommandHandler handler;
    const char* command;
    const char* args;
    const char* answer;
  };
  // Prefix and id are matched together: `board-b` and `filter-f` are open, but a board with the id
  // f is not, although a filter with that id is.
  const Case cases[] = {
      {board_window_is_open_command, "board_window_is_open", R"({"board":"b"})", "true"},
      {board_window_is_open_command, "board_window_is_open", R"({"board":"f"})", "false"},
      {filter_window_is_open_command, "filter_window_is_open", R"({"filter":"f"})", "true"},
      {continuous_window_is_open_command, "continuous_window_is_open", R"({"board":"b"})", "true"},
      {continuous_window_is_open_command, "continuous_window_is_open", R"({"board":"c"})", "false"},
      {documentation_window_is_open_command, "documentation_window_is_open", "{}", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.handler, c.command, c.args), ok(c.answer)) << c.command << c.args;
  app_.add_window("docs");
  // The asking window `card-x` has no session. The documentation belongs to no project, so it is
  // found all the same.
  EXPECT_EQ(call(documentation_window_is_open_command, "documentation_window_is_open", "{}", "card-x"), ok("true"));
}

// --- opening windows -------------------------------------------------------------------------

TEST_F(WindowCommands, ACardWindowOpensWithItsSessionTitleAndDefaultSize) {
  EXPECT_EQ(open_card(chapter_), ok("\"opened\""));
  ASSERT_EQ(app_.created().size(), 1u);
  // Copied out because the card is opened a second time further down, while these checks concern
  // the first opening.
  const WindowDescription window = app_.created()[0];
  EXPECT_EQ(window.label, "card-" + chapter_);
  EXPECT_EQ(window.kind, WindowKind::card);
  EXPECT_EQ(window.address, "index.html?cardWindow=" + chapter_);
  // The card's title without its surrounding blanks, followed by the application's name.
  EXPECT_EQ(window.title, "Chapter 1 \xE2\x80\x94 Norvi");
  // The size used when the request carries no geometry; the position is then left unset.
  EXPECT_EQ(window.width, 1100);
  EXPECT_EQ(window.height, 820);
  EXPECT_EQ(window.min_width, 720);
  EXPECT_EQ(window.min_height, 480);
  EXPECT_FALSE(window.position);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.clipboard);
  EXPECT_FALSE(window.shell_drag_drop);
  // The new window has its own session, so commands it sends later find the project without going
  // through the window that opened it.
  EXPECT_TRUE(has_session("card-" + chapter_));
  EXPECT_EQ(label_for(chapter_), "card-" + chapter_);
  EXPECT_EQ(diagnostics_->taken(), std::vector<std::string>{"edit_mode_window"});

  // Again while it is open: focused, nothing new, no event.
  EXPECT_EQ(open_card(chapter_), ok("\"focused\""));
  EXPECT_EQ(app_.created().size(), 1u);
  // The event counts windows opened, so bringing one forward adds none.
  EXPECT_TRUE(diagnostics_->taken().empty());
}

// Width is held to 720 through 2400 and height to 480 through 1800, while the position is passed
// on as given.
TEST_F(WindowCommands, TheGeometryBoundsTheSizeAndPlacesTheWindow) {
  struct Case {
    const char* geometry;
    double width, height;
  };
  // First case: 500 is raised to 720 and 3000 cut to 1800. Second: the array form reads x, y,
  // width, height, so 3000 becomes 2400 and 100 becomes 480. Third: keys may come in a different
  // order, an unknown one is ignored, and a fraction within the bounds is kept.
  const Case cases[] = {
      {R"({"x": 40, "y": 30, "width": 500, "height": 3000})", 720, 1800},
      {R"([40, 30, 3000, 100])", 2400, 480},
      {R"({"height": 900.5, "width": 1000, "y": 30, "x": 40, "extra": true})", 1000, 900.5},
  };
  for (const auto& c : cases) {
    app_.clear_records();
    // Entry and window both have to go, or the next round would focus the window already there and
    // the geometry would not be used.
    card_window_registry().clear();
    app_.remove_window("card-" + chapter_);
    ASSERT_EQ(open_card(chapter_, std::string(R"(,"geometry":)") + c.geometry), ok("\"opened\"")) << c.geometry;
    const WindowDescription window = app_.created().at(0);
    EXPECT_EQ(window.width, c.width) << c.geometry;
    EXPECT_EQ(window.height, c.height) << c.geometry;
    // An ASSERT, because the next lines dereference the position.
    ASSERT_TRUE(window.position) << c.geometry;
    EXPECT_EQ(window.position->x, 40);
    EXPECT_EQ(window.position->y, 30);
  }
}

TEST_F(WindowCommands, AnIllFormedGeometryOpensNothing) {
  const std::string prefix = "invalid args `geometry` for command `open_or_focus_card_window`: ";
  struct Case {
    const char* geometry;
    std::string error;
  };
  // Of several missing fields the first in the order x, y, width, height is named: `{"y": 2}` also
  // lacks width and height, but the message speaks of `x`.
  const Case cases[] = {
      {"[10, 20, 800]", "invalid length 3, expected struct CardWindowGeometryArg with 4 elements"},
      {R"({"x": 1, "y": 2, "width": 3})", "missing field `height`"},
      {R"({"y": 2})", "missing field `x`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open_card(chapter_, std::string(R"(,"geometry":)") + c.geometry), failed(prefix + c.error)) << c.geometry;
  }
  // The arguments are checked before anything is set up, so neither a window nor a registry entry
  // comes of a bad request.
  EXPECT_TRUE(app_.created().empty());
  EXPECT_FALSE(label_for(chapter_));
}

TEST_F(WindowCommands, CardTitlesAreTrimmedAndAddressesCarryTheOriginsEncoded) {
  // An empty origin and a null one are both treated as absent, so the address below ends after the
  // card.
  EXPECT_EQ(open_card(blank_, R"(,"originBoard":"","originFilter":null)"), ok("\"opened\""));
  EXPECT_EQ(app_.created().at(0).title, "Untitled \xE2\x80\x94 Norvi");
  EXPECT_EQ(app_.created().at(0).address, "index.html?cardWindow=" + blank_);

  // Unencoded, the `&` would start a further parameter and the `#` would cut the address off. They
  // become %26 and %23, `=` becomes %3D and the blank %20.
  EXPECT_EQ(open_card(chapter_, R"(,"originBoard":"b&x=1#y","originFilter":"all Cards")"), ok("\"opened\""));
  EXPECT_EQ(app_.created().at(1).address,
            "index.html?cardWindow=" + chapter_ + "&originBoard=b%26x%3D1%23y&originFilter=all%20Cards");
}

TEST_F(WindowCommands, AnUnknownCardLeavesNoEntryAndNoWindow) {
  EXPECT_EQ(open_card("nope"), failed("card not found"));
  // The failed opening must leave no entry, or the card would be reported as open without a
  // window.
  EXPECT_EQ(call(card_window_is_open_command, "card_window_is_open", R"({"card":"nope"})"), ok("false"));
  EXPECT_TRUE(app_.created().empty());
  EXPECT_FALSE(has_session("card-nope"));
  // The card exists, but the asking window has no session, so the answer is about the missing
  // project and not about the card.
  EXPECT_EQ(open_card(chapter_, "", "project-abcdefghij"), failed("no project is open in this window"));
}

TEST_F(WindowCommands, AWindowThatCannotBeCreatedAnswersTheFailureAndLeavesNothingBehind) {
  // Creation keeps failing for the rest of the test, through all the cases below.
  app_.fail_creation("the display is gone");
  ::testing::internal::CaptureStderr();
  const WindowAnswer answer = open_card(chapter_);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string label = "card-" + chapter_;
  EXPECT_EQ(answer, failed("failed to open card window " + label + ": the display is gone"));
  // The same text as the answer, with the program's name in front and a line end behind.
  EXPECT_EQ(err, "norvi: failed to open card window " + label + ": the display is gone\n");
  // The opening is undone as a whole: a leftover entry or session would stand for a window that
  // does not exist, and a later request would take it for open.
  EXPECT_FALSE(label_for(chapter_));
  EXPECT_FALSE(has_session(label));
  EXPECT_TRUE(diagnostics_->taken().empty());

  struct Case {
    CommandHandler handler;
    const char* command;
    std::string args;
    std::string error;
    // The label the window would have had, used to check that no session stays behind for it.
    std::string label;
  };
  const Case cases[] = {
      {open_or_focus_board_window_command, "open_or_focus_board_window", R"({"board":")" + board_ + "\"}",
       "failed to open board window board-" + board_ + ": the display is gone", "board-" + board_},
      {open_or_focus_documentation_window_command, "open_or_focus_documentation_window", "{}",
       "failed to open documentation window: the display is gone", "docs"},
      {open_or_focus_project_history_window_command, "open_or_focus_project_history_window", "{}",
       "failed to open the Project History window: the display is gone", "project-history"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call(c.handler, c.command, c.args), failed(c.error)) << c.command;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "norvi: " + c.error + "\n");
    EXPECT_FALSE(has_session(c.label)) << c.command;
  }
}

TEST_F(WindowCommands, AnOpenLabelWithoutEntryIsBoundAndFocused) {
  // Window and session are there, but no registry entry. Opening the card must adopt this window
  // instead of making a second one.
  add_window_of("card-" + chapter_);
  EXPECT_EQ(open_card(chapter_), ok("\"focused\""));
  EXPECT_TRUE(app_.created().empty());
  EXPECT_EQ(app_.focused(), std::vector<std::string>{"card-" + chapter_});
}

TEST_F(WindowCommands, BoardFilterAndContinuousWindowsTakeTheirTitlesFromTheProject) {
  struct Case {
    CommandHandler handler;
    const char* command;
    std::string args;
    std::string label, address, title;
  };
  const std::string dash = " \xE2\x80\x94 ";
  // Boards and saved filters give their own names, and the two built-in filters have fixed titles.
  // A continuous window opens even for an unknown board and then uses the word "Board", whereas
  // the board window command refuses an unknown id.
  const Case cases[] = {
      {open_or_focus_board_window_command, "open_or_focus_board_window", R"({"board":")" + board_ + "\"}",
       "board-" + board_, "index.html?boardWindow=" + board_, "Drafts" + dash + "Norvi"},
      {open_or_focus_filter_window_command, "open_or_focus_filter_window", R"({"filter":"allCards"})",
       "filter-allCards", "index.html?filterWindow=allCards", "All cards" + dash + "Norvi"},
      {open_or_focus_filter_window_command, "open_or_focus_filter_window", R"({"filter":"cardsWithoutBoards"})",
       "filter-cardsWithoutBoards", "index.html?filterWindow=cardsWithoutBoards",
       "Cards without boards" + dash + "Norvi"},
      {open_or_focus_filter_window_command, "open_or_focus_filter_window", R"({"filter":"f1"})", "filter-f1",
       "index.html?filterWindow=f1", "Villains" + dash + "Norvi"},
      {open_or_focus_continuous_window_command, "open_or_focus_continuous_window", R"({"board":")" + board_ + "\"}",
       "continuous-" + board_, "index.html?continuousWindow=" + board_,
       "Continuous document" + dash + "Drafts" + dash + "Norvi"},
      {open_or_focus_continuous_window_command, "open_or_focus_continuous_window", R"({"board":"none"})",
       "continuous-none", "index.html?continuousWindow=none", "Continuous document" + dash + "Board" + dash + "Norvi"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's window from the record, so `created()` has one entry per round.
    app_.clear_records();
    EXPECT_EQ(call(c.handler, c.command, c.args), ok("\"opened\"")) << c.args;
    ASSERT_EQ(app_.created().size(), 1u);
    EXPECT_EQ(app_.created()[0].label, c.label);
    EXPECT_EQ(app_.created()[0].address, c.address);
    EXPECT_EQ(app_.created()[0].title, c.title);
    EXPECT_FALSE(app_.created()[0].decorations);
    EXPECT_TRUE(has_session(c.label));
    // Again: focused, the session and title as they were.
    EXPECT_EQ(call(c.handler, c.command, c.args), ok("\"focused\"")) << c.args;
    EXPECT_EQ(app_.created().size(), 1u);
  }
  // Twelve requests leave one event: the board window's opening. Filter and continuous windows
  // queue none, nor does focusing the board again.
  EXPECT_EQ(diagnostics_->taken(), std::vector<std::string>{"board_popout"});
}

TEST_F(WindowCommands, UnknownBoardsAndFiltersAnswerTheWorkspaceText) {
  EXPECT_EQ(call(open_or_focus_board_window_command, "open_or_focus_board_window", R"({"board":"x"})"),
            failed("board not found"));
  EXPECT_EQ(call(open_or_focus_filter_window_command, "open_or_focus_filter_window", R"({"filter":"x"})"),
            failed("filter not found"));
  // The record is looked up before the window is made, so an unknown id creates nothing and queues
  // no event.
  EXPECT_TRUE(app_.created().empty());
  EXPECT_TRUE(diagnostics_->taken().empty());
}

TEST_F(WindowCommands, DocumentationNeedsNoProjectButTheHistoryWindowDoes) {
  // A window of the host without a session: no project is open in it.
  app_.add_window("project-abcdefghij");
  EXPECT_EQ(call(open_or_focus_documentation_window_command, "open_or_focus_documentation_window", "{}",
                 "project-abcdefghij"),
            ok("\"opened\""));
  const WindowDescription docs = app_.created().at(0);
  EXPECT_EQ(docs.label, "docs");
  EXPECT_EQ(docs.address, "index.html?docsWindow=1");
  EXPECT_EQ(docs.title, "Documentation \xE2\x80\x94 Norvi");
  EXPECT_FALSE(docs.decorations);
  EXPECT_EQ(docs.width, 880);
  // The documentation opens without a session, since it shows no project.
  EXPECT_FALSE(has_session("docs"));

  EXPECT_EQ(call(open_or_focus_project_history_window_command, "open_or_focus_project_history_window", "{}",
                 "project-abcdefghij"),
            failed("no project is open in this window"));
  // Neither the documentation nor the refused history window queued an event.
  EXPECT_TRUE(diagnostics_->taken().empty());

  // From a window with the project: opened, then focused, each time with its event.
  EXPECT_EQ(call(open_or_focus_project_history_window_command, "open_or_focus_project_history_window"),
            ok("\"opened\""));
  const WindowDescription history = app_.created().at(1);
  EXPECT_EQ(history.address, "index.html?projectHistory=1");
  EXPECT_EQ(history.title, "Project History \xE2\x80\x94 Norvi");
  // Unlike the documentation, card and board windows, the history window asks for decorations.
  EXPECT_TRUE(history.decorations);
  EXPECT_TRUE(has_session("project-history"));
  // The asking window still has no project. The open window is looked for first, so the project is
  // needed just for making one.
  EXPECT_EQ(call(open_or_focus_project_history_window_command, "open_or_focus_project_history_window", "{}",
                 "project-abcdefghij"),
            ok("\"focused\""));
  EXPECT_EQ(diagnostics_->taken(), (std::vector<std::string>{"history_view_open", "history_view_open"}));
}

// --- windows of two projects that share ids ---------------------------------------------------

TEST_F(WindowCommands, FurtherWindowsOfARecordAreLabelledWithANumberOrAlt) {
  // The recognised endings are the ones new labels are given: none, "--2" to "--999", and "--alt".
  struct Case {
    const char* label;
    bool of_base;
  };
  // "--1" is refused because the first window has no number, "--02" for its leading zero and
  // "--1000" for lying past the range. "board-bb" merely starts with the base, and "board-" is
  // shorter than it.
  const Case cases[] = {
      {"board-b", true},      {"board-b--2", true},  {"board-b--999", true}, {"board-b--alt", true},
      {"board-b--1", false},  {"board-b--02", false}, {"board-b--1000", false}, {"board-b--", false},
      {"board-b-2", false},   {"board-bb", false},   {"board-b--2x", false},  {"board-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_window_label_of(c.label, "board-b"), c.of_base) << c.label;
}

// The project's folder copied as it is (its cards, boards and filters keep their ids) and open
// beside it in a second window: each window of a record belongs to one of the two.
class CopiedProjectWindows : public WindowCommands {
 protected:
  // The base fixture must run first, as it creates the project that is copied here. The copy lies
  // inside the same temporary folder, so the base's TearDown removes both.
  void SetUp() override {
    WindowCommands::SetUp();
    original_ = workspace().session_for_window("main").open()->root;
    copy_ = (dir_ / "Copy").string();
    fs::copy(original_, copy_, fs::copy_options::recursive);
    app_.add_window(kCopy);
    ASSERT_TRUE(workspace().open_project_session(kCopy, copy_));
  }

  // The root folder of the project a window shows. The state is kept in a local because `open()`
  // points into it. A window without a project gives "(none)", which makes a failed comparison
  // readable.
  std::string root_of(const std::string& label) {
    const records::WorkspaceState state = workspace().session_for_window(label);
    return state.open() != nullptr ? state.open()->root : "(none)";
  }

  // How the test opens, finds and closes the windows of each kind.
  struct Kind {
    // Both handlers of a kind take the same arguments: an object with the record's id under `key`.
    CommandHandler open, is_open;
    std::string open_command, is_open_command, key;
    std::vector<std::string> ids;
  };
  // Finds a kind's commands by its label prefix. A prefix with no branch here gives nullopt, which
  // makes the test below fail with that prefix in its message, so a kind added to the table cannot
  // go untested unnoticed.
  std::optional<Kind> kind_named(std::string_view prefix) {
    if (prefix == kCardWindows.prefix) {
      return Kind{open_or_focus_card_window_command, card_window_is_open_command, "open_or_focus_card_window",
                  "card_window_is_open", "card", {chapter_}};
    }
    if (prefix == kBoardWindows.prefix) {
      return Kind{open_or_focus_board_window_command, board_window_is_open_command, "open_or_focus_board_window",
                  "board_window_is_open", "board", {board_}};
    }
    if (prefix == kFilterWindows.prefix) {
      // The saved filter has its id from the copied folder; the built-in ids need no saved record
      // at all and so meet in two projects even without copying.
      return Kind{open_or_focus_filter_window_command, filter_window_is_open_command, "open_or_focus_filter_window",
                  "filter_window_is_open", "filter", {"f1", "allCards", "cardsWithoutBoards"}};
    }
    if (prefix == kContinuousWindows.prefix) {
      // A continuous window is keyed by a board, so its requests use the key "board" although its
      // labels have their own prefix.
      return Kind{open_or_focus_continuous_window_command, continuous_window_is_open_command,
                  "open_or_focus_continuous_window", "continuous_window_is_open", "board", {board_}};
    }
    return std::nullopt;
  }

  static constexpr const char* kCopy = "project-abcdefghij";
  std::string original_, copy_;
};

// Goes through each kind in the program's own table: open from both projects, ask again, close
// one, open it again. At each step a project must find its own window and not the other's.
TEST_F(CopiedProjectWindows, EachProjectOpensFindsAndClosesItsOwnWindowOfARecord) {
  for (const RecordWindowKind& record : kRecordWindowKinds) {
    const std::optional<Kind> kind = kind_named(record.prefix);
    ASSERT_TRUE(kind) << "no case for the windows labelled " << record.prefix;
    for (const std::string& id : kind->ids) {
      SCOPED_TRACE(std::string(record.prefix) + id);
      // For a board this gives `{"board":"<id>"}`, accepted by the opening command and by the
      // question whether it is open.
      const std::string args = "{\"" + kind->key + "\":\"" + id + "\"}";
      const std::string base = std::string(record.prefix) + id;
      auto open_from = [&](const std::string& window) { return call(kind->open, kind->open_command, args, window); };
      auto is_open_from = [&](const std::string& window) {
        return call(kind->is_open, kind->is_open_command, args, window);
      };
      app_.clear_records();

      // Opened from the original, then from the copy: two windows, each showing its own folder.
      EXPECT_EQ(open_from("main"), ok("\"opened\""));
      // A window with the base label is open, but its session shows the original folder, so for
      // the copy it does not count.
      EXPECT_EQ(is_open_from(kCopy), ok("false"));
      EXPECT_EQ(open_from(kCopy), ok("\"opened\""));
      ASSERT_EQ(app_.created().size(), 2u);
      EXPECT_EQ(app_.created()[0].label, base);
      const std::string copys = app_.created()[1].label;
      // The base label is taken in the host by the other project's window, so the copy gets the
      // next one.
      EXPECT_EQ(copys, base + "--2");
      // The addresses are equal because the ids are. What tells the windows apart is the session
      // under each label.
      EXPECT_EQ(app_.created()[1].address, app_.created()[0].address);
      EXPECT_EQ(root_of(base), original_);
      EXPECT_EQ(root_of(copys), copy_);

      // Asked for again, each project's own comes forward.
      EXPECT_EQ(open_from(kCopy), ok("\"focused\""));
      EXPECT_EQ(open_from("main"), ok("\"focused\""));
      // In the order asked for: the copy's window first, then the original's.
      EXPECT_EQ(app_.focused(), (std::vector<std::string>{copys, base}));
      EXPECT_EQ(app_.created().size(), 2u);
      EXPECT_EQ(is_open_from("main"), ok("true"));
      EXPECT_EQ(is_open_from(kCopy), ok("true"));

      // The original's window gone, the copy's stays its own; and the original gets a new one.
      ASSERT_TRUE(app_.close_window(base));
      // Closing the window in the fake host and reporting its end are separate steps here; the
      // second is what drops the session and the registry entry.
      on_window_destroyed(services_, base);
      EXPECT_EQ(is_open_from("main"), ok("false"));
      EXPECT_EQ(is_open_from(kCopy), ok("true"));
      EXPECT_EQ(open_from("main"), ok("\"opened\""));
      // The base label is free again and is reused, while the copy's window keeps its "--2" and is
      // not renumbered.
      EXPECT_EQ(app_.created().back().label, base);
      EXPECT_EQ(root_of(base), original_);

      // Both windows go before the next id, which expects to start with its base label free.
      for (const std::string& label : {base, copys}) {
        ASSERT_TRUE(app_.close_window(label));
        on_window_destroyed(services_, label);
      }
    }
  }
}

TEST_F(CopiedProjectWindows, ClosingAndRebindingACardLeaveTheOtherProjectsWindowAlone) {
  // Both projects have a window of the same card, the original's under the plain label and the
  // copy's under "--2".
  ASSERT_EQ(open_card(chapter_), ok("\"opened\""));
  ASSERT_EQ(open_card(chapter_, "", kCopy), ok("\"opened\""));
  const std::string original_window = "card-" + chapter_, copy_window = original_window + "--2";

  // The copy's card window shows another card, then the copy's first card again: the original's
  // window of that card is no window of the copy and stays.
  EXPECT_EQ(call(rebind_card_window_command, "rebind_card_window", R"({"card":")" + blank_ + "\"}", copy_window),
            ok("null"));
  EXPECT_EQ(call(rebind_card_window_command, "rebind_card_window", R"({"card":")" + chapter_ + "\"}", copy_window),
            ok("null"));
  // The blank card had no window to close. The chapter did have one, but it shows the other
  // project, so rebinding passed it over.
  EXPECT_TRUE(app_.closed().empty());
  EXPECT_EQ(label_for(chapter_, "main"), original_window);
  EXPECT_EQ(label_for(chapter_, kCopy), copy_window);

  EXPECT_EQ(call(close_card_window_command, "close_card_window", R"({"card":")" + chapter_ + "\"}", kCopy), ok("null"));
  EXPECT_EQ(app_.closed(), std::vector<std::string>{copy_window});
  // The same card id is still open when asked from the original, whose window was not touched.
  EXPECT_EQ(call(card_window_is_open_command, "card_window_is_open", R"({"card":")" + chapter_ + "\"}"), ok("true"));
}

// The history window has one fixed label for the whole program, so a request from the second
// project brings the existing window forward and does not switch its project.
TEST_F(CopiedProjectWindows, TheHistoryWindowIsOneAndKeepsTheProjectItWasOpenedFor) {
  EXPECT_EQ(call(open_or_focus_project_history_window_command, "open_or_focus_project_history_window"),
            ok("\"opened\""));
  EXPECT_EQ(call(open_or_focus_project_history_window_command, "open_or_focus_project_history_window", "{}", kCopy),
            ok("\"focused\""));
  EXPECT_EQ(app_.created().size(), 1u);
  EXPECT_EQ(root_of("project-history"), original_);
}

// --- window events ---------------------------------------------------------------------------

TEST_F(WindowCommands, ADestroyedWindowLosesItsEntryAndSessionOnly) {
  ASSERT_EQ(open_card(chapter_), ok("\"opened\""));
  const std::string label = "card-" + chapter_;
  // Reports the end of the window while the fake host still lists it, so what changes in the next
  // checks is the work of this call alone.
  on_window_destroyed(services_, label);
  EXPECT_FALSE(has_session(label));
  EXPECT_TRUE(has_session("main"));
  // Now the host's window goes too, so that the lookup cannot find an open base window and the
  // result depends on the registry entry being gone.
  app_.remove_window(label);
  EXPECT_FALSE(label_for(chapter_));
  on_window_destroyed(services_, "never-open");  // no entry, no session: nothing
}

TEST_F(WindowCommands, AFocusedWindowsProjectBecomesTheLastProject) {
  // Passes the project's root on to the recent projects' store as the last project.
  on_window_focused(services_, "main");
  // This label has no session, so the list checked below must still hold a single path.
  on_window_focused(services_, "docs");  // no project: nothing
  // Kept in a local, since the pointer taken from it on the next line refers into it.
  const records::WorkspaceState state = workspace().session_for_window("main");
  const auto* open = state.open();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(recents_->last, std::vector<std::string>{open->root});
}

// --- desktop services ------------------------------------------------------------------------

using platform::testing::FixedFonts;
using platform::testing::RecordingLinks;

// Byte order puts capitals before small letters and the accented name last, as its first byte lies
// above ASCII. "arial" and "Arial" differ in bytes and both stay, while the repeated "Arial" is
// listed once.
TEST(DesktopServices, FontNamesAreSortedByBytesAndListedOnce) {
  EXPECT_EQ(
      list_system_fonts_body(FixedFonts({"arial", "Zapf", "Arial", "Arial", "\xC3\x89toile", "Liberation Serif"})),
      (std::vector<std::string>{"Arial", "Liberation Serif", "Zapf", "arial", "\xC3\x89toile"}));
  // With no fonts found the list is a fixed fallback in its own order; it is not sorted, or
  // "Georgia" would come first.
  EXPECT_EQ(list_system_fonts_body(FixedFonts({})), (std::vector<std::string>{"Times New Roman", "Georgia", "serif"}));
}

// The address is compared as exact text: a trailing slash, another letter case, another scheme, a
// path or a leading blank is each enough for a refusal.
TEST(DesktopServices, OnlyTheSiteAddressIsOpened) {
  RecordingLinks links;
  for (const char* url : {"https://norvi.app/", "https://NORVI.app", "http://norvi.app", "https://norvi.app/pricing",
                          "", " https://norvi.app", "file:///etc/passwd"}) {
    const Status opened = open_external_url_body(links, url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.message(), "unsupported url");
  }
  // A refused address is stopped before the opener is called, not merely reported afterwards.
  EXPECT_TRUE(links.opened.empty());
  EXPECT_TRUE(open_external_url_body(links, kSiteAddress));
  links.fail = true;
  EXPECT_EQ(open_external_url_body(links, kSiteAddress).message(), "no browser");
  // Two entries, because the attempt that failed had reached the opener as well; its message is
  // passed on unchanged.
  EXPECT_EQ(links.opened, (std::vector<std::string>{std::string(kSiteAddress), std::string(kSiteAddress)}));
}

TEST(DesktopServices, ShortcutOverridesKeepTheStringMembersOfAnObject) {
  const fs::path dir = fs::temp_directory_path() / ("norvi-shortcuts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    // nullopt stands for no file at all, as distinct from an empty one.
    std::optional<std::string> file;
    records::ShortcutOverrides expected;
  };
  // A missing or empty file, a document that is not an object and one with an invalid UTF-8 byte
  // all give an empty result without an error. Within a valid object the members are judged one by
  // one: number, null and nested object are dropped and the string beside them is kept.
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"[]", {}},
      {"not json", {}},
      {"\"Ctrl+K\"", {}},
      {std::string("{\"a\": \"\xFF\"}"), {}},
      {R"({"global.search.focus": "Ctrl+K", "editor.toggle-markdown": 5, "x": null, "y": {"z": "1"}})",
       {{"global.search.focus", "Ctrl+K"}}},
      // Saved by another editor with a byte-order mark and CRLF line ends.
      {"\xEF\xBB\xBF{\"global.search.focus\": \"Ctrl+K\",\r\n\"x\": 1}\r\n", {{"global.search.focus", "Ctrl+K"}}},
  };
  for (const auto& c : cases) {
    // Removed before each case, so the case without a file does not read the one written before
    // it. Removing a file that is not there is no error.
    fs::remove(dir / "shortcuts.json");
    if (c.file) {
      ASSERT_TRUE(platform::write_file_atomically(dir / "shortcuts.json", *c.file));
    }
    EXPECT_EQ(get_shortcut_overrides_body(dir), c.expected) << c.file.value_or("(none)");
  }
  // No data folder is known at all; this too gives an empty result.
  EXPECT_TRUE(get_shortcut_overrides_body(std::nullopt).empty());
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A host that also offers the desktop services.
class FakeDesktopHost : public FakeAppHandle, public DesktopHost {
 public:
  // Passing nullopt for `local_data` makes a host that knows no data folder.
  FakeDesktopHost(std::vector<std::string> fonts, std::optional<fs::path> local_data)
      : FakeAppHandle({"main"}), fonts_(std::move(fonts)), local_data_(std::move(local_data)) {}
  const platform::FontCatalog& fonts() const override { return fonts_; }
  platform::LinkOpener& links() override { return links_; }
  std::optional<fs::path> local_data_folder() const override { return local_data_; }
  void ask_file_dialog(const std::string&, const FileDialogRequest&,
                       std::function<void(std::optional<std::string>)> answer) override {
    // Answers at once and without a path, as when nothing was chosen.
    answer(std::nullopt);
  }
  ChosenFiles& chosen_files() override { return chosen_; }

  FixedFonts fonts_;
  ChosenFiles chosen_;
  RecordingLinks links_;
  std::optional<fs::path> local_data_;
};

// Calls a handler with services left at their defaults, so it suits commands that work through the
// host alone and need no workspace. `app` is the host under test, kept apart from the `events`
// host so that it can be one with or without desktop services.
WindowAnswer call_on(AppHandle* app, CommandHandler handler, std::string_view command, std::string args) {
  Services services;
  FakeAppHandle events;
  TaskPool tasks(1);
  std::optional<WindowAnswer> answer;
  Responder responder([&](bool is_ok, std::string text) { answer = WindowAnswer{is_ok, std::move(text)}; });
  CommandContext context{services, events, tasks, app, "main", command};
  handler(Invoke{{std::string(command), "main", std::move(args)}, responder}, context);
  return answer.value_or(failed("no answer"));
}

TEST(DesktopServiceCommands, AnswerThroughTheDesktopHostWhateverTheArguments) {
  const fs::path dir = fs::temp_directory_path() / ("norvi-desktop-commands-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(platform::write_file_atomically(dir / "shortcuts.json", R"({"global.search.focus": "Ctrl+K", "n": 1})"));
  // The fonts are unsorted and one is repeated, so the answer shows that the command sorts them
  // and drops repeats.
  FakeDesktopHost host({"Zed", "Arial", "Zed"}, dir);

  // Raw bytes instead of JSON, or keys they do not name, change nothing.
  EXPECT_EQ(call_on(&host, list_system_fonts_command, "list_system_fonts", "\x01\x02"), ok(R"(["Arial","Zed"])"));
  EXPECT_EQ(call_on(&host, list_system_fonts_command, "list_system_fonts", R"({"x":1})"), ok(R"(["Arial","Zed"])"));
  EXPECT_EQ(call_on(&host, get_shortcut_overrides_command, "get_shortcut_overrides", "{}"),
            ok(R"({"global.search.focus":"Ctrl+K"})"));
  EXPECT_EQ(call_on(&host, open_external_url_command, "open_external_url", R"({"url":"https://norvi.app"})"),
            ok("null"));
  // The added slash is refused through the command as well, and the opener's record below holds
  // just the accepted address.
  EXPECT_EQ(call_on(&host, open_external_url_command, "open_external_url", R"({"url":"https://norvi.app/"})"),
            failed("unsupported url"));
  EXPECT_EQ(host.links_.opened, std::vector<std::string>{"https://norvi.app"});

  // An application handle without the desktop services.
  FakeAppHandle plain({"main"});
  // The handle has windows but is no `DesktopHost`, so the command answers an error naming the
  // `app` field instead of a font list.
  EXPECT_EQ(call_on(&plain, list_system_fonts_command, "list_system_fonts", "{}"),
            failed("state not managed for field `app` on command `list_system_fonts`. The host must provide it before "
                   "using this command"));
  fs::remove_all(dir);
}

}  // namespace
