/*
 * Looks up the user's folders once and builds the services from them, each later one receiving the
 * earlier ones it depends on.
 */
#include "app/services/open_services.hpp"

#include <utility>

namespace norvi::app {

AppServices open_app_services(const platform::AppFolderProvider& provider, std::string app_version,
                              const std::optional<std::filesystem::path>& documents) {
  const platform::AppFolders folders = provider.folders();
  AppServices services;
  services.diagnostics = open_diagnostics(folders, std::move(app_version));
  // The log is lent for this call only; the store does not keep the pointer, whereas the crash
  // handler below is given shared ownership.
  services.preferences = load_preferences(preferences_file_path(folders), documents, services.diagnostics.get());
  services.recents = load_recents(recents_file_path(folders));
  services.crash_handler = std::make_shared<CrashHandler>(services.preferences, services.diagnostics,
                                                          crash_dump_folders(services.diagnostics->base_folder()));
  return services;
}

}  // namespace norvi::app
