/*
 * Checks what a crash leaves behind: one log line, naming a dump if there is one, and a queued
 * event if telemetry is on. The first tests call the collecting code directly on prepared folders.
 * The later ones install the handler inside a gtest death test, where a child process dies, and
 * the parent then reads the log and queue files from the shared temporary folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <string>

#include "app/services/crash_reports.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/tests/test_support.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Both parts are matched without regard to case, and the word may stand anywhere in the name, as
// in "xwebviewx.Crash". The ending must come last, so "norvi.dmp.txt" fails, as does "report.dmp",
// which has the ending but no known word.
TEST(CrashDumpName, NeedsAnEndingAndAWord) {
  const std::pair<const char*, bool> cases[] = {
      {"NORVI-1.DMP", true},        {"webview.mdmp", true},   {"chromium-x.ips", true},  {"a.norvi.crash", true},
      {"report.dmp", false},        {"webview.log", false},   {"", false},               {"norvi.dmp.txt", false},
      {"xwebviewx.Crash", true},    {"chromium", false},
  };
  for (auto [name, dump] : cases) EXPECT_EQ(is_crash_dump_name(name), dump) << name;
}

class CrashReportTest : public ::testing::Test {
 protected:
  fs::path base() const { return folder_ / "Norvi"; }
  std::vector<fs::path> folders() const { return crash_dump_folders(base()); }
  std::string log() const { return read_text(diagnostics_->log_path()); }
  std::string queue() const { return read_text(diagnostics_->telemetry_queue_path()); }

  TempFolder folder_;
  std::shared_ptr<AppDiagnostics> diagnostics_ = create_diagnostics(diagnostics_config(folder_ / "Norvi"));
};

TEST_F(CrashReportTest, SearchesTheFoldersInOrder) {
  EXPECT_EQ(folders(), (std::vector<fs::path>{base(), base() / "Crashpad" / "reports", base() / "CrashDumps"}));
}

TEST_F(CrashReportTest, NoDumpLogsCrashAndQueuesTheEventWhenOn) {
  collect_crash_reports(*diagnostics_, folders(), true);
  EXPECT_EQ(log(), "crash\n");
  EXPECT_NE(queue().find(R"({"name":"crash","props":{"dump_present":false})"), std::string::npos) << queue();
}

TEST_F(CrashReportTest, NamesTheDumpAsListedAndQueuesNothingWhenOff) {
  write_text(base() / "Crashpad" / "reports" / "NORVI-7.DMP", "x");
  write_text(base() / "CrashDumps" / "norvi-late.dmp", "x");
  collect_crash_reports(*diagnostics_, folders(), false);
  // The name keeps the case it has on disk, though it was matched without regard to case. The dump
  // in the last folder is ignored because an earlier folder already gave one.
  EXPECT_EQ(log(), "crash dump_name=NORVI-7.DMP\n");
  EXPECT_FALSE(fs::exists(diagnostics_->telemetry_queue_path()));
}

TEST_F(CrashReportTest, TheLastFolderCountsOnlyWhenTheOthersHoldNone) {
  write_text(base() / "notes.dmp", "x");  // not a dump: no word
  write_text(base() / "CrashDumps" / "norvi-9.dmp", "x");
  write_text(base() / "CrashDumps" / "webview-9.dmp", "x");
  collect_crash_reports(*diagnostics_, folders(), true);
  const std::string text = log();
  // The order in which a folder lists its entries is not specified, so either name is right, but
  // only one may be logged.
  EXPECT_TRUE(text == "crash dump_name=norvi-9.dmp\n" || text == "crash dump_name=webview-9.dmp\n") << text;
  EXPECT_NE(queue().find(R"("dump_present":true)"), std::string::npos);
}

// Preferences that cannot be read.
class UnreadablePreferences : public ipc::PreferencesStore {
 public:
  Result<records::AppPreferences, ipc::PreferencesError> get() const override {
    return ipc::PreferencesError{ipc::StoreErrorKind::read, "gone"};
  }
  Result<void, ipc::PreferencesError> set(const records::AppPreferences&) override { return {}; }
  std::string file_path() const override { return {}; }
};

// Without readable preferences there is no consent to rely on, so no event is queued; the local
// log line is written all the same.
TEST_F(CrashReportTest, UnreadablePreferencesCountAsTelemetryOff) {
  CrashHandler handler(std::make_shared<UnreadablePreferences>(), diagnostics_, folders());
  handler.report();
  EXPECT_EQ(log(), "crash\n");
  EXPECT_FALSE(fs::exists(diagnostics_->telemetry_queue_path()));
}

// Stores telemetry as on before the handler is made, so that its report also queues the event.
std::shared_ptr<CrashHandler> handler_with_telemetry(const fs::path& base, std::shared_ptr<AppDiagnostics> diagnostics) {
  auto preferences = load_preferences(base / "preferences.json", std::nullopt, nullptr);
  records::AppPreferences p = *preferences->get();
  p.telemetry_enabled = true;
  (void)preferences->set(p);
  return std::make_shared<CrashHandler>(preferences, diagnostics, crash_dump_folders(base));
}

// std::terminate ends in abort, which raises a signal of its own, so the handler is reached a
// second time and must not report again.
TEST_F(CrashReportTest, TerminateReportsOnceThenEndsTheProcess) {
  EXPECT_DEATH(
      {
        install_crash_handler(handler_with_telemetry(base(), diagnostics_));
        std::terminate();
      },
      "");
  EXPECT_EQ(log(), "crash\n") << "the abort that follows adds no second line";
  EXPECT_NE(queue().find(R"("dump_present":false)"), std::string::npos);
}

TEST_F(CrashReportTest, AnUncaughtExceptionIsReported) {
  // An exception leaving a thread's function calls std::terminate. The expected "boom" on stderr
  // shows that the usual message still appears after the report.
  EXPECT_DEATH(
      {
        install_crash_handler(handler_with_telemetry(base(), diagnostics_));
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "boom");
  EXPECT_EQ(log(), "crash\n");
}

TEST_F(CrashReportTest, AFatalSignalLogsALine) {
  EXPECT_EXIT(
      {
        install_crash_handler(handler_with_telemetry(base(), diagnostics_));
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(log(), "crash\n");
}

}  // namespace
}  // namespace norvi::app
