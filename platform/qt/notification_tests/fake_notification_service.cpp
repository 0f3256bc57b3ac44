// A stand-in for the desktop's notification service, for the end-to-end tests: it serves
// org.freedesktop.Notifications on the session bus of DBUS_SESSION_BUS_ADDRESS, writes
// "ready" once it does, then one line "shown <id> <title>|<body>" for each notification, and on
// the input line "click <id>" sends that notification's click ("ActionInvoked", "default").

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

}  // namespace

class FakeService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public Q_SLOTS:
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap&, int) {
    const uint id = ++last_;
    std::printf("shown %u %s|%s\n", id, summary.toUtf8().constData(), body.toUtf8().constData());
    std::fflush(stdout);
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

 private:
  uint last_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  FakeService service;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(kService)) {
    std::fprintf(stderr, "the notification service could not be registered\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line)) {
      QCoreApplication::quit();
      return;
    }
    if (line.rfind("click ", 0) == 0) {
      QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
      signal << static_cast<uint>(std::stoul(line.substr(6))) << QStringLiteral("default");
      bus.send(signal);
    }
  });
  return app.exec();
}

#include "fake_notification_service.moc"
