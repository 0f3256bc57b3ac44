#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace norvi::app {

// A window's page: stays on the app origin and opens no windows of its own.
class AppPage : public QWebEnginePage {
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace norvi::app
