#pragma once

// System notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): showing one with a title and a body, and
// hearing that the user clicked one.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/result.hpp"

namespace norvi::platform {

class QtNotifications : public QObject {
  Q_OBJECT
 public:
  explicit QtNotifications(QObject* parent = nullptr);

  // Whether the session bus is there for the notification service to be reached.
  bool available() const;
  // Shows the notification; the service's id for it, or the service's message. The click on it
  // is its "default" action.
  Result<std::uint32_t> notify(const std::string& title, const std::string& body);

  // Called on the main thread with the id of a notification the user clicked.
  std::function<void(std::uint32_t id)> on_activated;

 private Q_SLOTS:
  void action_invoked(uint id, const QString& action);
};

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

}  // namespace norvi::platform
