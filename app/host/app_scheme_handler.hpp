#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/config/assets.hpp"
#include "ipc/answer_handoff.hpp"

namespace norvi::app {

// The scheme every page of the program is served from: norvi-app://app/<path>.
inline constexpr const char* kAppScheme = "norvi-app";
inline constexpr const char* kAppHost = "app";

// Registers the app scheme with the web engine; must run before the application object exists.
void register_app_scheme();

// Whether the address lies on the app origin.
bool is_app_url(const QUrl& url);

// Where a window reads an answer handed to it by token: <prefix><label>/<token>.
inline constexpr const char* kHandedAnswerPrefix = "/__answer/";

// The address of an answer held for the window `label` under `token`.
QString handed_answer_address(const std::string& label, const std::string& token);

// Serves the embedded assets to the pages, the images of open projects and the answers handed
// to windows by token (each once, to the window it was held for).
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  // `project_roots` answers the real roots of the open projects, whose images are served too.
  AppSchemeHandler(const AssetTable& assets, std::function<std::vector<std::filesystem::path>()> project_roots,
                   ipc::HandedAnswers& handed, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void serve_handed_answer(QWebEngineUrlRequestJob* job, const QString& rest);

  const AssetTable& assets_;
  std::function<std::vector<std::filesystem::path>()> project_roots_;
  ipc::HandedAnswers& handed_;
};

// A page's request filter: the page of the window `label` may read only the answers handed to
// that window; any other window's answer address is blocked before it is served.
class HandedAnswerGuard : public QWebEngineUrlRequestInterceptor {
 public:
  HandedAnswerGuard(std::string label, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::string label_;
};

}  // namespace norvi::app
