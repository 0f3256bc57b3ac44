#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/config/assets.hpp"

namespace norvi::app {

// The scheme every page of the program is served from: norvi-app://app/<path>.
inline constexpr const char* kAppScheme = "norvi-app";
inline constexpr const char* kAppHost = "app";

// Registers the app scheme with the web engine; must run before the application object exists.
void register_app_scheme();

// Whether the address lies on the app origin.
bool is_app_url(const QUrl& url);

// Serves the embedded assets to the pages.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  // `project_roots` answers the real roots of the open projects, whose images are served too.
  AppSchemeHandler(const AssetTable& assets, std::function<std::vector<std::filesystem::path>()> project_roots,
                   QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetTable& assets_;
  std::function<std::vector<std::filesystem::path>()> project_roots_;
};

}  // namespace norvi::app
