#pragma once

// The desktop's default application for a local file, through QDesktopServices.

#include "platform/file_opener.hpp"

namespace norvi::platform {

class QtFileOpener : public FileOpener {
 public:
  Status open_with_default_application(const std::filesystem::path& file) override;
};

}  // namespace norvi::platform
