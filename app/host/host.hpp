#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWebEngineUrlSchemeHandler>

#include <map>
#include <memory>
#include <string>

#include <QFuture>
#include <functional>

#include "app/config/app_config.hpp"
#include "core/json/result.hpp"
#include "ipc/dispatcher.hpp"

class QWebEngineProfile;
class QWebChannel;

namespace norvi::app {

class Host;

// The scheme every page of the program is served from: norvi-app://app/<path>.
inline constexpr const char* kAppScheme = "norvi-app";
inline constexpr const char* kAppHost = "app";

// Registers the app scheme with the web engine; must run before the application object exists.
void register_app_scheme();

// Serves the embedded assets to the pages.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  AppSchemeHandler(const AssetTable& assets, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetTable& assets_;
};

// A window's page: stays on the app origin and opens no windows of its own.
class AppPage : public QWebEnginePage {
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// The object a page reaches as "host" over the web channel.
class HostBridge : public QObject {
  Q_OBJECT

 public:
  HostBridge(Host& host, QString label, QWebEnginePage* page);

  // Answers, through the page's callback, {"ok":true,"value":...} or {"ok":false,"error":"..."}.
  Q_INVOKABLE QFuture<QString> invoke(const QString& command, const QString& argsJson);
  // Events sent by the page: to every window, or to the window with the label.
  Q_INVOKABLE void emit(const QString& name, const QString& payloadJson);
  Q_INVOKABLE void emitTo(const QString& label, const QString& name, const QString& payloadJson);

  const QString& label() const { return label_; }

 Q_SIGNALS:
  void event(const QString& name, const QString& payloadJson);

 private:
  Host& host_;
  QString label_;
  QPointer<QWebEnginePage> page_;
};

// One program window: a frameless web view showing a page of the app scheme.
struct HostWindow {
  QPointer<QWebEngineView> view;
  QPointer<HostBridge> bridge;
};

// The desktop host: the web profile, the windows by label, the bridge to the dispatcher.
class Host : public QObject, public ipc::EventEmitter {
 public:
  Host(const ApplicationContext& context, ipc::Services services);
  ~Host() override;

  // Creates and shows a window from its entry; fails when the label is taken.
  Status create_window(const WindowEntry& entry);

  QWebEngineView* window(const std::string& label) const;

  void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) override;
  void emit_all(const std::string& name, const std::string& payload_json) override;
  void emit_all_except(const std::string& label, const std::string& name, const std::string& payload_json) override;

  // Runs one call from the page of the window `label`; `answer` gets the bridge's answer text
  // on the main thread.
  void invoke(const QString& label, const QString& command, const QString& args_json,
              std::function<void(QString)> answer);

 private:
  void forget(const std::string& label);

  const ApplicationContext& context_;
  ipc::Services services_;
  ipc::TaskPool tasks_;
  ipc::CommandContext command_context_;
  QWebEngineProfile* profile_;
  AppSchemeHandler* scheme_handler_;
  std::map<std::string, HostWindow> windows_;
};

// The program: start-up, the main window, the event loop.
int run(int argc, char** argv);

}  // namespace norvi::app
