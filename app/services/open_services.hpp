#pragma once

// The application's own services for the current user, built once at start-up in this order:
// the diagnostics first (the preferences store logs an unusable file there), then the
// preferences and the recent projects, and the crash handler over them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/services/crash_reports.hpp"
#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/recents_store.hpp"
#include "platform/folders.hpp"

namespace norvi::app {

struct AppServices {
  std::shared_ptr<AppDiagnostics> diagnostics;
  std::shared_ptr<FilePreferencesStore> preferences;
  std::shared_ptr<FileRecentsStore> recents;
  // Not installed yet: install_crash_handler(crash_handler) once the shell runs.
  std::shared_ptr<CrashHandler> crash_handler;
};

// `documents` is the user's Documents folder (none when there is none); the cloud address
// comes from NORVI_CLOUD_URL or the default.
AppServices open_app_services(const platform::AppFolderProvider& folders, std::string app_version,
                              const std::optional<std::filesystem::path>& documents);

}  // namespace norvi::app
