// System notifications against a real session bus (the test runs under dbus-run-session): the
// test serves org.freedesktop.Notifications itself, sees what was asked to be shown and sends
// the click back as the service's "ActionInvoked" signal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <QVariantMap>

#include "platform/qt/qt_notifications.hpp"

namespace norvi::platform {

// The notification service as the desktop offers it, answering on a thread of its own as
// another process would.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  QStringList shown_so_far() {
    std::lock_guard lock(mutex_);
    return shown;
  }

 public Q_SLOTS:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    (void)replaces;
    (void)icon;
    (void)hints;
    (void)timeout;
    std::lock_guard lock(mutex_);
    shown << app + "|" + summary + "|" + body + "|" + actions.join(",");
    return static_cast<uint>(shown.size() + 40);
  }

 private:
  std::mutex mutex_;
  QStringList shown;  // "app|title|body|actions"
};

namespace {

template <class Done>
bool process_until(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(Notifications, AreShownByTheServiceAndTheirClickComesBack) {
  FakeNotificationService service;
  QThread service_thread;
  service.moveToThread(&service_thread);
  service_thread.start();
  struct Stop {
    QThread& thread;
    ~Stop() {
      thread.quit();
      thread.wait();
    }
  } stop{service_thread};
  QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "norvi-notification-server");
  ASSERT_TRUE(server.isConnected());
  ASSERT_TRUE(server.registerObject(kNotificationsPath, &service, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(server.registerService(kNotificationsService));

  QtNotifications notifications;
  ASSERT_TRUE(notifications.available());
  std::vector<std::uint32_t> clicked;
  notifications.on_activated = [&](std::uint32_t id) { clicked.push_back(id); };

  Result<std::uint32_t> id = notifications.notify("Chat is ready", "Open Chat to review the result. «é»");
  ASSERT_TRUE(id.ok()) << id.message();
  EXPECT_EQ(*id, 41u);
  const QStringList shown = service.shown_so_far();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].toStdString(), "Norvi|Chat is ready|Open Chat to review the result. «é»|default,Open");

  // Another action than the click, then the click.
  for (const char* action : {"dismiss", "default"}) {
    QDBusMessage signal = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, "ActionInvoked");
    signal << 41u << QString(action);
    ASSERT_TRUE(server.send(signal));
  }
  ASSERT_TRUE(process_until([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, (std::vector<std::uint32_t>{41u}));

  // Without the service, showing fails with a message.
  server.unregisterService(kNotificationsService);
  Result<std::uint32_t> refused = notifications.notify("t", "b");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message().rfind("the notification could not be shown: ", 0), 0u) << refused.message();
}

}  // namespace
}  // namespace norvi::platform

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "notification_test.moc"
