#pragma once

// The program's name and version as the tests expect them, without the build's own.

#include "ipc/services.hpp"

namespace norvi::ipc::testing {

class FixedIdentity : public AppInfoProvider {
 public:
  AppInfo app_identity() const override { return {"Norvi", "2026.1.12"}; }
};

}  // namespace norvi::ipc::testing
