#pragma once

#include <filesystem>

#include "core/base/result.hpp"

namespace norvi::platform {

// Hands a local file to the application the desktop registered for its type, without waiting
// for that application and never through a command interpreter.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Fails with the desktop's reason when the request could not be made.
  virtual Status open_with_default_application(const std::filesystem::path& file) = 0;
};

}  // namespace norvi::platform
