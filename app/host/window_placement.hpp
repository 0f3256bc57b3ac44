#pragma once

// Where a new window goes. Its size and position come from several places (the sources below);
// whichever gives them, they go through one rule against the screens as they are now: a
// position that puts the window on none of them is not used, and the window system places the
// window as a new one; a size larger than the screen's available area is fitted to it.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ipc/app_handle.hpp"
#include "platform/window_state.hpp"

namespace norvi::app {

// A screen's available area (without panels and docks), in the window system's pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

// A window's size, position and maximised state, as asked for or as decided.
struct WindowPlace {
  int width = 0;
  int height = 0;
  // None: the window system places the window.
  std::optional<WindowPoint> position = std::nullopt;
  bool maximized = false;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// One place a window's size and position come from: what it asks for the window, or none when it
// has nothing for it. A later source that has something replaces what the earlier ones asked.
struct PlacementSource {
  std::string_view name;
  std::function<std::optional<WindowPlace>(const ipc::WindowDescription&, const platform::WindowStateStore*)> asked;
};

// Every source of a window's placement, in the order they are asked.
std::span<const PlacementSource> placement_sources();

// The place asked for the window by its sources, put through `fit_to_screens`.
WindowPlace place_window(const ipc::WindowDescription& window, const platform::WindowStateStore* places,
                         std::span<const ScreenArea> screens);

// The one rule for the screens: the position is kept only when the window at it overlaps one of
// the screens; the size is fitted into the screen the window overlaps most (the first screen,
// the primary, when it has no position), never below the window's minimum size. Without
// screens the place is kept as asked.
WindowPlace fit_to_screens(WindowPlace asked, std::span<const ScreenArea> screens, int min_width = 0, int min_height = 0);

}  // namespace norvi::app
