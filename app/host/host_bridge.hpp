#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <functional>

namespace norvi::app {

class Host;

// The object a page reaches as "host" over the web channel.
class HostBridge : public QObject {
  Q_OBJECT

 public:
  HostBridge(Host& host, QString label, QWebEnginePage* page);

  // Answers, through the page's callback, {"ok":true,"value":...} or {"ok":false,"error":"..."}.
  Q_INVOKABLE QFuture<QString> invoke(const QString& command, const QString& argsJson);
  // As invoke, except that an answer of ipc::kHandedAnswerBytes or more comes as
  // {"ok":true,"fetch":"<address>"}: the page reads the answer's bytes from that address of the
  // app scheme, once (the web channel would copy it as text on the main thread).
  // `heldCards` is the number of the answer whose cards the page holds ("0" for none yet): an
  // answer holding the workspace state then names those cards by place (ipc::AnswerCards);
  // anything else than a decimal number asks for whole answers.
  Q_INVOKABLE QFuture<QString> call(const QString& command, const QString& argsJson, const QString& heldCards);
  // One of the host's own operations ("plugin:window|minimize"), when the access list grants it
  // to this window; answers as invoke does.
  Q_INVOKABLE QFuture<QString> shell(const QString& operation, const QString& argsJson);
  // Events sent by the page: to every window, or to the window with the label. They reach
  // pages only, never the native side.
  Q_INVOKABLE void emit(const QString& name, const QString& payloadJson);
  Q_INVOKABLE void emitTo(const QString& label, const QString& name, const QString& payloadJson);

  const QString& label() const { return label_; }
  // The signal below shares its name with QObject's event handler, which stays as it is.
  using QObject::event;

 Q_SIGNALS:
  void event(const QString& name, const QString& payloadJson);

 private:
  // Hands the call to `run` with the page's answer, or refuses it for a page off the app origin.
  QFuture<QString> answer_page(const std::function<void(std::function<void(QString)>)>& run);

  Host& host_;
  QString label_;
  QPointer<QWebEnginePage> page_;
};

}  // namespace norvi::app
