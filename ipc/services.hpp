#pragma once

#include <memory>
#include <string>

#include "core/records/app_preferences.hpp"

namespace norvi::ipc {

// The product name and the build's version text, answered by `app_info`.
using AppInfo = records::AppInfo;

class AppInfoProvider {
 public:
  virtual ~AppInfoProvider() = default;
  virtual AppInfo app_identity() const = 0;
};

// The application's services, built once at start-up and handed to every command.
struct Services {
  std::shared_ptr<const AppInfoProvider> identity;
};

}  // namespace norvi::ipc
