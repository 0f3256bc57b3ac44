#pragma once

// The platform services a desktop host of the tests hands out when the test needs none of them:
// no fonts, links that open nowhere.

#include <string>
#include <vector>

#include "ipc/window_commands.hpp"

namespace norvi::ipc::testing {

class NoFonts : public platform::FontCatalog {
 public:
  std::vector<std::string> family_names() const override { return {}; }
};

class NoLinks : public platform::LinkOpener {
 public:
  Status open_in_browser(const std::string&) override { return {}; }
};

}  // namespace norvi::ipc::testing
