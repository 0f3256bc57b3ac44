/*
 * Opens all application services at once over a prepared data folder and checks that each uses its
 * own file there. The folder already holds broken preferences and valid recents, so one call shows
 * both the fallback and the normal load, and how the preferences report to the log.
 */
#include <gtest/gtest.h>

#include "app/services/open_services.hpp"
#include "app/services/tests/test_support.hpp"
#include "platform/testing/fakes.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::folders_at;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// The per-user folders of a test: all under one temporary folder.
platform::testing::FixedFolders temp_folders(const fs::path& root) {
  return platform::testing::FixedFolders(folders_at(root / "share" / "Norvi"));
}

TEST(OpenAppServices, KeepsEveryFileInTheLocalDataFolder) {
  TempFolder folder;
  const fs::path data = folder / "share" / "Norvi";
  // This text ends inside an object and cannot be parsed, which forces the fallback to the
  // defaults.
  write_text(data / "preferences.json", "{broken");
  write_text(data / "recents.json", R"({"lastProjectPath":"/p","recentProjects":[]})");

  AppServices services = open_app_services(temp_folders(folder.path()), "2026.1.12", folder / "Documents");
  EXPECT_EQ(services.preferences->file_path(), (data / "preferences.json").string());
  // The default projects folder comes from the Documents folder passed in, since the file gave no
  // usable value.
  EXPECT_EQ(services.preferences->get()->default_projects_folder, (folder / "Documents").string());
  // Unusable preferences do not affect the recents, which are read from their own file.
  EXPECT_EQ(services.recents->list()->last_project_path, "/p");
  EXPECT_EQ(services.diagnostics->log_path(), data / "logs" / "norvi.log");
  EXPECT_EQ(services.diagnostics->telemetry_queue_path(), data / "telemetry-queue.json");
  // The unusable preferences were kept aside, and the log says so.
  EXPECT_EQ(read_text(data / "preferences.json.corrupt"), "{broken");
  // The entry is written while the preferences load, so the log has to be available to them by
  // then.
  EXPECT_NE(read_text(data / "logs" / "norvi.log").find("preferences.json.corrupt"), std::string::npos);

  ASSERT_TRUE(services.recents->record_opened("/q", std::nullopt));
  EXPECT_TRUE(fs::exists(data / "recents.json"));
}

}  // namespace
}  // namespace norvi::app
