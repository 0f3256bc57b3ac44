/*
 * Turns a page's calls over the web channel into requests on the host. Calls that expect an answer
 * share one path, which checks the page's address first and returns a future settled when the host
 * answers; events go straight to the host and yield nothing.
 */
#include "app/host/host_bridge.hpp"

#include <QPromise>
#include <memory>
#include <utility>

#include "app/host/app_scheme_handler.hpp"
#include "app/host/host.hpp"
#include "app/host/qt_text.hpp"

namespace norvi::app {

// The page is also the QObject parent, so the bridge is deleted with it.
HostBridge::HostBridge(Host& host, QString label, QWebEnginePage* page)
    : QObject(page), host_(host), label_(std::move(label)), page_(page) {}

QFuture<QString> HostBridge::answer_page(const std::function<void(std::function<void(QString)>)>& run) {
  // Shared because std::function needs a copyable callable, while QPromise can only be moved.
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
  // Called before this returns, so the callers' lambdas can capture their arguments by reference;
  // only `settle` may live on.
  run(std::move(settle));
  return future;
}

QFuture<QString> HostBridge::invoke(const QString& command, const QString& argsJson) {
  return answer_page([&](std::function<void(QString)> settle) {
    host_.invoke(label_, command, argsJson, std::move(settle));
  });
}

QFuture<QString> HostBridge::call(const QString& command, const QString& argsJson, const QString& heldCards) {
  bool number = false;
  // "17" passes 17 and "0" passes 0, whereas "" or "x" leaves `number` false and passes nullopt.
  const qulonglong held = heldCards.toULongLong(&number);
  return answer_page([&](std::function<void(QString)> settle) {
    host_.invoke(label_, command, argsJson, std::move(settle), true,
                 number ? std::optional<std::uint64_t>(held) : std::nullopt);
  });
}

QFuture<QString> HostBridge::shell(const QString& operation, const QString& argsJson) {
  return answer_page([&](std::function<void(QString)> settle) {
    host_.shell(label_, operation, argsJson, std::move(settle));
  });
}

void HostBridge::emit(const QString& name, const QString& payloadJson) {
  host_.emit_all(name.toStdString(), payloadJson.toStdString());
}

void HostBridge::emitTo(const QString& label, const QString& name, const QString& payloadJson) {
  host_.emit_to(label.toStdString(), name.toStdString(), payloadJson.toStdString());
}

}  // namespace norvi::app
