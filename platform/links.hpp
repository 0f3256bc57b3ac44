#pragma once

#include <string>

#include "core/base/result.hpp"

namespace norvi::platform {

// Hands a web address to the user's default browser.
class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Fails with the reason when no browser could be started.
  virtual Status open_in_browser(const std::string& address) = 0;
};

}  // namespace norvi::platform
