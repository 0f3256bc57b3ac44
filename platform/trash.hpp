#pragma once

#include <filesystem>

#include "core/base/result.hpp"

namespace norvi::platform {

// The user's recycle bin: a file moved there can be restored by the user.
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves one existing file (made absolute first) to the recycle bin, silently. The error's
  // message is the recycle bin's own description of the failure.
  virtual Status move_to_trash(const std::filesystem::path& file) = 0;
};

}  // namespace norvi::platform
