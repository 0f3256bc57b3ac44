#pragma once

// How the importers word a failure of the file system: the system's description followed by
// " (os error <number>)".

#include <string>
#include <system_error>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace norvi::import {

inline std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", platform::system_error_text(error_number), error_number);
}

inline std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

}  // namespace norvi::import
