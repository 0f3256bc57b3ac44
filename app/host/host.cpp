#include "app/host/host.hpp"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>

namespace norvi::app {

namespace {

QString to_qt(const std::string& text) { return QString::fromStdString(text); }

bool is_app_url(const QUrl& url) {
  return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost);
}

QUrl page_url(const std::string& page) {
  QUrl url;
  url.setScheme(kAppScheme);
  url.setHost(kAppHost);
  const auto query = page.find('?');
  url.setPath(to_qt("/" + page.substr(0, query)));
  if (query != std::string::npos) url.setQuery(to_qt(page.substr(query + 1)));
  return url;
}

// The web channel's client library and the start of the channel, run before the page's own
// scripts. Only pages of the app origin open the channel.
QWebEngineScript bridge_script() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (library.open(QIODevice::ReadOnly)) source = QString::fromUtf8(library.readAll());
  source += QStringLiteral(R"JS(
;(function () {
  if (location.protocol !== '%1:' || location.host !== '%2') return;
  if (typeof QWebChannel !== 'function' || typeof qt === 'undefined') return;
  window.__norviHost = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) { resolve(channel.objects.host); });
  });
})();
)JS")
                .arg(QLatin1String(kAppScheme), QLatin1String(kAppHost));
  QWebEngineScript script;
  script.setName(QStringLiteral("norvi-bridge"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// --- serving the assets -------------------------------------------------------------------

AppSchemeHandler::AppSchemeHandler(const AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(kAppHost)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  PageResponse response = serve_page(assets_, url.path(QUrl::FullyEncoded).toStdString());
  if (response.status != 200) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(response.body));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(response.content_type), buffer);
}

// --- pages --------------------------------------------------------------------------------

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) { return is_app_url(url); }

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

// --- the bridge ---------------------------------------------------------------------------

HostBridge::HostBridge(Host& host, QString label, QWebEnginePage* page)
    : QObject(page), host_(host), label_(std::move(label)), page_(page) {}

QFuture<QString> HostBridge::invoke(const QString& command, const QString& argsJson) {
  auto promise = std::make_shared<QPromise<QString>>();
  QFuture<QString> future = promise->future();
  promise->start();
  auto settle = [promise](QString answer) {
    promise->addResult(std::move(answer));
    promise->finish();
  };
  if (page_ == nullptr || !is_app_url(page_->url())) {
    settle(to_qt(ipc::bridge_answer(false, "the native side only answers the application's own pages")));
    return future;
  }
  host_.invoke(label_, command, argsJson, std::move(settle));
  return future;
}

void HostBridge::emit(const QString& name, const QString& payloadJson) {
  host_.emit_all(name.toStdString(), payloadJson.toStdString());
}

void HostBridge::emitTo(const QString& label, const QString& name, const QString& payloadJson) {
  host_.emit_to(label.toStdString(), name.toStdString(), payloadJson.toStdString());
}

// --- the host -----------------------------------------------------------------------------

Host::Host(const ApplicationContext& context, ipc::Services services)
    : context_(context),
      services_(std::move(services)),
      tasks_(std::max(2u, std::thread::hardware_concurrency())),
      command_context_{services_, *this, tasks_} {
  profile_ = new QWebEngineProfile(QStringLiteral("norvi"), this);
  profile_->scripts()->insert(bridge_script());
  scheme_handler_ = new AppSchemeHandler(*context_.assets, this);
  profile_->installUrlSchemeHandler(kAppScheme, scheme_handler_);
}

Host::~Host() {
  // Pages go before the profile they belong to.
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [label, window] : windows) delete window.view.data();
}

Status Host::create_window(const WindowEntry& entry) {
  if (windows_.count(entry.label) != 0) return make_error("a window labelled " + entry.label + " already exists");
  auto* view = new QWebEngineView();
  view->setAttribute(Qt::WA_DeleteOnClose);
  auto* page = new AppPage(profile_, view);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, entry.javascript);
  page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  view->setPage(page);

  auto* channel = new QWebChannel(page);
  auto* bridge = new HostBridge(*this, to_qt(entry.label), page);
  channel->registerObject(QStringLiteral("host"), bridge);
  page->setWebChannel(channel);

  view->setWindowTitle(to_qt(entry.title));
  Qt::WindowFlags flags = Qt::Window;
  if (!entry.decorations) flags |= Qt::FramelessWindowHint;
  if (entry.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  view->setWindowFlags(flags);
  view->setMinimumSize(entry.minimum_inner_size.width, entry.minimum_inner_size.height);
  if (entry.maximum_inner_size) {
    view->setMaximumSize(entry.maximum_inner_size->width, entry.maximum_inner_size->height);
  }
  view->resize(entry.inner_size.width, entry.inner_size.height);
  view->setAcceptDrops(true);

  const std::string label = entry.label;
  QObject::connect(view, &QObject::destroyed, this, [this, label] { forget(label); });
  windows_[label] = HostWindow{view, bridge};
  view->load(page_url(entry.page));
  if (entry.visible) {
    if (entry.maximized) {
      view->showMaximized();
    } else {
      view->show();
    }
  }
  return {};
}

QWebEngineView* Host::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.view.data();
}

void Host::forget(const std::string& label) { windows_.erase(label); }

void Host::emit_to(const std::string& label, const std::string& name, const std::string& payload_json) {
  const QString qname = to_qt(name);
  const QString payload = to_qt(payload_json.empty() ? "null" : payload_json);
  QMetaObject::invokeMethod(this, [this, label, qname, payload] {
    auto it = windows_.find(label);
    if (it != windows_.end() && it->second.bridge) Q_EMIT it->second.bridge->event(qname, payload);
  }, Qt::QueuedConnection);
}

void Host::emit_all(const std::string& name, const std::string& payload_json) { emit_all_except("", name, payload_json); }

void Host::emit_all_except(const std::string& label, const std::string& name, const std::string& payload_json) {
  const QString qname = to_qt(name);
  const QString payload = to_qt(payload_json.empty() ? "null" : payload_json);
  QMetaObject::invokeMethod(this, [this, label, qname, payload] {
    for (auto& [window_label, window] : windows_) {
      if (window_label == label || !window.bridge) continue;
      Q_EMIT window.bridge->event(qname, payload);
    }
  }, Qt::QueuedConnection);
}

void Host::invoke(const QString& label, const QString& command, const QString& args_json,
                  std::function<void(QString)> answer) {
  // Answers come back on the main thread, whichever thread the command finished on.
  QPointer<Host> self(this);
  ipc::Responder responder([self, answer = std::move(answer)](bool ok, std::string text) {
    QString wire = to_qt(ipc::bridge_answer(ok, text));
    if (QThread::currentThread() == qApp->thread()) {
      answer(std::move(wire));
      return;
    }
    QMetaObject::invokeMethod(qApp, [answer, wire] { answer(wire); }, Qt::QueuedConnection);
  });
  ipc::Invoke call{{command.toStdString(), label.toStdString(), args_json.toStdString()}, responder};
  if (!ipc::invoke_handler(std::move(call), command_context_)) {
    responder.reject(ipc::command_not_found(command.toStdString()));
  }
}

}  // namespace norvi::app
