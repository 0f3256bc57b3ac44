/*
 * Talks to the notification service over the session bus. The constructor subscribes to the
 * service's action signal, notify() sends a call and waits for the id, and a later click arrives
 * at action_invoked(), which passes the id on to the callback.
 */
#include "platform/qt/qt_notifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace norvi::platform {

namespace {

constexpr int kNotifyTimeoutMs = 5000;

QString to_qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QtNotifications::QtNotifications(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    // The slot is found by its text signature at run time, so a change to the parameters of
    // action_invoked() must be repeated here.
    bus.connect(kNotificationsService, kNotificationsPath, kNotificationsService, "ActionInvoked", this,
                SLOT(action_invoked(uint, QString)));
  }
}

bool QtNotifications::available() const { return QDBusConnection::sessionBus().isConnected(); }

Result<std::uint32_t> QtNotifications::notify(const std::string& title, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return make_error("the desktop's notification service cannot be reached");
  QDBusMessage call =
      QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath, kNotificationsService, "Notify");
  // Order and types follow the signature of Notify, hence the unsigned 0u and the empty map.
  call << QStringLiteral("Norvi") << 0u << QString() << to_qt(title) << to_qt(body)
       << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << -1;
  // Blocks the calling thread until the service replies, for 5 seconds at most.
  QDBusReply<uint> reply = bus.call(call, QDBus::Block, kNotifyTimeoutMs);
  if (!reply.isValid()) {
    return make_error("the notification could not be shown: " + reply.error().message().toStdString());
  }
  return static_cast<std::uint32_t>(reply.value());
}

void QtNotifications::action_invoked(uint id, const QString& action) {
  if (action == QStringLiteral("default") && on_activated) on_activated(id);
}

}  // namespace norvi::platform
