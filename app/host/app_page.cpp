#include "app/host/app_page.hpp"

#include "app/host/app_scheme_handler.hpp"
#include "app/host/project_files.hpp"

namespace norvi::app {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

// Project files are shown inside pages, never as pages of their own.
bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  return is_app_url(url) && !url.path(QUrl::FullyEncoded).startsWith(QLatin1String(kProjectFilesPrefix.data()));
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace norvi::app
