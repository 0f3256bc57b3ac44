/*
 * Settles a new window's place in two steps. `place_window` asks the sources in table order and
 * lets the last one with an answer win, then `fit_to_screens` finds the screen that holds most of
 * the window, drops a position that is on none, and limits the size. Nothing is stored between
 * calls; the screens and kept places come in as arguments.
 */
#include "app/host/window_placement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace norvi::app {

namespace {

int rounded(double pixels) { return static_cast<int>(std::lround(pixels)); }

// The area of the overlap of the window at `at` with the screen; 0 when they do not overlap.
std::int64_t overlap(const ScreenArea& screen, WindowPoint at, int width, int height) {
  // The sums and the area are 64-bit, since a position plus a size, or a product of two sides, can
  // go past the range of int.
  const std::int64_t left = std::max<std::int64_t>(screen.x, at.x);
  const std::int64_t top = std::max<std::int64_t>(screen.y, at.y);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{screen.x} + screen.width, std::int64_t{at.x} + width);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{screen.y} + screen.height, std::int64_t{at.y} + height);
  // Edges that only touch do not count: a window at x 1600 beside a screen ending at 1600 shares
  // 0.
  if (right <= left || bottom <= top) return 0;
  return (right - left) * (bottom - top);
}

// The order decides precedence: the file comes last, so a kept place replaces the description's.
const std::array<PlacementSource, 2> kSources{{
    // The kind's size, and for a card window the size and position its project keeps for the card.
    {"window description",
     [](const ipc::WindowDescription& window, const platform::WindowStateStore*) -> std::optional<WindowPlace> {
       WindowPlace place{rounded(window.width), rounded(window.height), std::nullopt, false};
       if (window.position) place.position = WindowPoint{rounded(window.position->x), rounded(window.position->y)};
       return place;
     }},
    // Where the window of the label was when it last closed, kept in the configuration folder.
    {"window places file",
     [](const ipc::WindowDescription& window,
        const platform::WindowStateStore* places) -> std::optional<WindowPlace> {
       if (places == nullptr) return std::nullopt;
       const std::optional<platform::WindowPlacement> kept = places->placement(window.label);
       if (!kept) return std::nullopt;
       WindowPlace place{rounded(window.width), rounded(window.height), WindowPoint{kept->x, kept->y}, false};
       // A window that can't be resized takes only its position from the file; its size stays the
       // description's and it is not maximised.
       if (window.resizable) {
         place.width = kept->width;
         place.height = kept->height;
         place.maximized = kept->maximized;
       }
       return place;
     }},
}};

}  // namespace

std::span<const PlacementSource> placement_sources() { return kSources; }

WindowPlace place_window(const ipc::WindowDescription& window, const platform::WindowStateStore* places,
                         std::span<const ScreenArea> screens) {
  WindowPlace asked{rounded(window.width), rounded(window.height), std::nullopt, false};
  for (const PlacementSource& source : placement_sources()) {
    if (std::optional<WindowPlace> place = source.asked(window, places)) asked = *place;
  }
  return fit_to_screens(asked, screens, window.min_width ? rounded(*window.min_width) : 0,
                        window.min_height ? rounded(*window.min_height) : 0);
}

WindowPlace fit_to_screens(WindowPlace asked, std::span<const ScreenArea> screens, int min_width, int min_height) {
  const ScreenArea* home = nullptr;
  if (asked.position) {
    std::int64_t most = 0;
    for (const ScreenArea& screen : screens) {
      const std::int64_t shared = overlap(screen, *asked.position, asked.width, asked.height);
      // Strictly more, so on a tie the earlier screen stays and an overlap of 0 never makes a
      // screen the home.
      if (shared > most) {
        most = shared;
        home = &screen;
      }
    }
    // On none of today's screens: placed as a new window.
    if (home == nullptr && !screens.empty()) asked.position.reset();
  }
  // Also reached when the position was just dropped: 2400 by 1800 at 9000, 0 is then fitted to the
  // first screen with a real area.
  if (!asked.position) {
    auto usable = std::find_if(screens.begin(), screens.end(),
                               [](const ScreenArea& screen) { return screen.width > 0 && screen.height > 0; });
    if (usable != screens.end()) home = &*usable;
  }
  if (home != nullptr) {
    // The minimum is applied last and wins: a width of 1100 on a 640 wide screen with a minimum of
    // 720 becomes 640, then 720.
    asked.width = std::max(std::min(asked.width, home->width), min_width);
    asked.height = std::max(std::min(asked.height, home->height), min_height);
  }
  return asked;
}

}  // namespace norvi::app
