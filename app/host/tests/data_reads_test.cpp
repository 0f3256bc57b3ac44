// Every kind of file the program keeps for itself in the user's folders is read only as a regular
// file within its bound: a FIFO, a link to a device or a file one byte past the bound, put where the
// program reads that kind, leaves its reader answering as for a file it cannot use, never waiting
// on the FIFO or reading without end. The kinds come from the budget table itself, so that a kind
// added there without a row here fails by its name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ai/providers/provider_store.hpp"
#include "app/host/dialogs.hpp"
#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/recents_store.hpp"
#include "core/model/read_budgets.hpp"
#include "history/files/history_files.hpp"
#include "ipc/window_commands.hpp"
#include "platform/qt/qt_desktop.hpp"
#include "platform/qt/qt_window_state.hpp"
#include "platform/testing/planted_files.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using model::DataFileKind;
using platform::testing::Planted;

// Where a kind is read, relative to the test's folder, and the reader that reads it there.
struct ReadPlace {
  std::string path;
  std::function<void(const fs::path& folder)> read;
};

DiagnosticsConfig diagnostics_at(const fs::path& folder) {
  DiagnosticsConfig config;
  config.base_folder = folder;
  config.cloud_base_url = "http://127.0.0.1:9";
  return config;
}

const std::map<DataFileKind, ReadPlace>& read_places() {
  static const std::map<DataFileKind, ReadPlace> places = {
      {DataFileKind::preferences,
       {"preferences.json", [](const fs::path& folder) { load_preferences(folder / "preferences.json", {}, nullptr); }}},
      {DataFileKind::recent_projects,
       {"recents.json", [](const fs::path& folder) { load_recents(folder / "recents.json"); }}},
      {DataFileKind::shortcuts,
       {"shortcuts.json", [](const fs::path& folder) { ipc::get_shortcut_overrides_body(folder); }}},
      {DataFileKind::window_placements,
       {"windows.json", [](const fs::path& folder) { platform::QtWindowStateFile windows(folder / "windows.json"); }}},
      {DataFileKind::ai_providers,
       {"ai-providers.json",
        [](const fs::path& folder) {
          ai::AiStateOptions options;
          options.file = folder / "ai-providers.json";
          ai::load_ai_state(std::move(options));
        }}},
      {DataFileKind::log,
       {"logs/norvi.log",
        [](const fs::path& folder) { (void)create_diagnostics(diagnostics_at(folder))->append_log_line("line"); }}},
      {DataFileKind::installation_id,
       {"device-id", [](const fs::path& folder) { (void)create_diagnostics(diagnostics_at(folder))->device_id(); }}},
      {DataFileKind::telemetry_queue,
       {"telemetry-queue.json",
        [](const fs::path& folder) { (void)create_diagnostics(diagnostics_at(folder))->read_telemetry_queue(); }}},
      {DataFileKind::history_origin_id,
       {"norvi-history/origin-id",
        [](const fs::path& folder) {
          ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
          (void)history::load_origin_id();
        }}},
      {DataFileKind::scheme_handler_entry,
       {platform::kSchemeHandlerEntry,
        [](const fs::path& folder) {
          (void)platform::register_scheme_handler(folder, "Norvi", "/usr/bin/norvi", {"norvi"});
        }}},
      {DataFileKind::dialog_answers,
       {"dialog-answers.json", [](const fs::path& folder) { (void)take_dialog_answer(folder / "dialog-answers.json"); }}},
  };
  return places;
}

// Runs the reader, and, should it still wait after a while, lets it go by opening the FIFO's
// other end, so that the test fails by its row rather than hanging.
bool answers_without_waiting(const ReadPlace& place, const fs::path& folder, Planted how) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> answered = done->get_future();
  std::thread reader([place, folder, done] {
    place.read(folder);
    done->set_value();
  });
  bool in_time = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!in_time && how == Planted::fifo) {
    const int writer = ::open((folder / place.path).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  reader.join();
  return in_time;
}

TEST(DataReads, EveryKindOfTheProgramsOwnFileIsReadOnlyAsARegularFileWithinItsBound) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string kept_cache = cache == nullptr ? "" : cache;
  const fs::path base = fs::temp_directory_path() / ("norvi-data-reads-" + std::to_string(::getpid()));
  for (const model::DataReadBudget& budget : model::kDataReadBudgets) {
    const auto place = read_places().find(budget.kind);
    if (place == read_places().end()) {
      ADD_FAILURE() << "the kind \"" << budget.name << "\" has no place here where it is read";
      continue;
    }
    for (const Planted how : platform::testing::kEveryPlanting) {
      SCOPED_TRACE(std::string(budget.name) + " as " + platform::testing::name_of(how) + " at " + place->second.path);
      const fs::path folder = base / (std::to_string(static_cast<int>(budget.kind)) + "-" +
                                      std::to_string(static_cast<int>(how)));
      fs::create_directories(folder);
      platform::testing::plant(folder / place->second.path, how, budget.max_bytes);
      EXPECT_TRUE(answers_without_waiting(place->second, folder, how)) << "the reader waited on the file";
    }
  }
  if (kept_cache.empty()) {
    ::unsetenv("XDG_CACHE_HOME");
  } else {
    ::setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1);
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
}

}  // namespace
}  // namespace norvi::app
