#pragma once

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/window_state.hpp"

namespace norvi::platform {

// The placements in one JSON file (".window-state.json" in the configuration folder): an
// object of labels, each {"x", "y", "width", "height", "maximized"}. Read once when made (a
// missing or unreadable file holds nothing); every change rewrites the whole file atomically.
class QtWindowStateFile : public WindowStateStore {
 public:
  explicit QtWindowStateFile(std::filesystem::path file);

  std::optional<WindowPlacement> placement(const std::string& label) const override;
  Status remember(const std::string& label, const WindowPlacement& placement) override;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, WindowPlacement> placements_;
};

inline constexpr const char* kWindowStateFile = ".window-state.json";

}  // namespace norvi::platform
