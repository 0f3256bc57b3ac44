#pragma once

// The remembered placement of the windows, by label, kept across runs: the inner size, the
// position and whether the window was maximised (for a maximised window, the size and position
// it returns to).

#include <optional>
#include <string>

#include "core/base/result.hpp"

namespace norvi::platform {

struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

class WindowStateStore {
 public:
  virtual ~WindowStateStore() = default;
  virtual std::optional<WindowPlacement> placement(const std::string& label) const = 0;
  // Stores the window's placement, replacing what the label had, and writes the file.
  virtual Status remember(const std::string& label, const WindowPlacement& placement) = 0;
};

}  // namespace norvi::platform
