/*
 * Checks where a new window goes when its place comes from the description or from the kept places
 * file. `placed_through` makes one source ask for a given place, then calls `place_window`. The
 * first test runs a table of places through the listed sources; the others cover the minimum size,
 * the file winning over the description, and placement with neither a store nor screens.
 */
#include "app/host/window_placement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_window_state.hpp"
#include "platform/tests/test_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;
using namespace norvi::app;

// A card window's description, as the card-window command makes it.
ipc::WindowDescription card_window() {
  return ipc::describe_window(ipc::WindowKind::card, "card-abc", "index.html?cardWindow=abc", "Chapter One");
}

// Each source of a placement made to ask for the given size and position, the others asking
// nothing. A source added to the code without a way here fails by its name.
using AskThrough = std::function<void(ipc::WindowDescription&, platform::WindowStateStore&, int x, int y, int w, int h)>;
// The keys have to match the names in `placement_sources()`; `std::less<>` lets `find` take a
// string_view without making a string.
const std::map<std::string, AskThrough, std::less<>> kAskThrough = {
    {"window description",
     [](ipc::WindowDescription& window, platform::WindowStateStore&, int x, int y, int w, int h) {
       window.position = ipc::WindowPosition{double(x), double(y)};
       window.width = w;
       window.height = h;
     }},
    {"window places file",
     [](ipc::WindowDescription& window, platform::WindowStateStore& places, int x, int y, int w, int h) {
       // ASSERT_TRUE returns from the function it stands in, which must return void. This lambda
       // does, while `placed_through` has to use EXPECT and return by hand.
       ASSERT_TRUE(places.remember(window.label, {x, y, w, h, false}));
     }},
};

class WindowPlacement : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = platform::testing::fresh_test_folder("norvi-window-placement"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The place a card window takes when the source asks for the place, on the screens.
  WindowPlace placed_through(std::string_view source, WindowPlace asked, const std::vector<ScreenArea>& screens) {
    ipc::WindowDescription window = card_window();
    // A new file name per call keeps a place remembered for one case from answering in the next,
    // where it would override the description.
    platform::QtWindowStateFile places(dir_ / ("places-" + std::to_string(++files_) + ".json"));
    const auto ask = kAskThrough.find(source);
    EXPECT_NE(ask, kAskThrough.end()) << "no case for the placement source \"" << source << "\"";
    if (ask == kAskThrough.end()) return {};
    // A place asked without a position is passed on as 0, 0; the cases in the table all have one.
    const WindowPoint at = asked.position.value_or(WindowPoint{});
    ask->second(window, places, at.x, at.y, asked.width, asked.height);
    return place_window(window, &places, screens);
  }

  fs::path dir_;
  int files_ = 0;
};

const std::vector<ScreenArea> kOneScreen = {{0, 0, 1600, 1000}};
const std::vector<ScreenArea> kTwoScreens = {{0, 0, 1600, 1000}, {1600, 0, 1920, 1200}};

TEST_F(WindowPlacement, EverySourceGoesThroughTheScreenRule) {
  struct Case {
    const char* what;
    WindowPlace asked;
    const std::vector<ScreenArea>& screens;
    WindowPlace placed;
  };
  // A window of 900 by 700 at 1500, 900 still shares 100 by 100 pixels with the 1600 by 1000
  // screen, so it stays. At 1700, 10 a window shares nothing with the first screen, whose right
  // edge is 1600, so its 2400 by 1800 is cut to the second screen's 1920 by 1200.
  const Case cases[] = {
      {"on the screen: kept", {900, 700, WindowPoint{100, 50}}, kOneScreen, {900, 700, WindowPoint{100, 50}}},
      {"beyond the screen's corner: placed as new", {900, 700, WindowPoint{5000, 3000}}, kOneScreen, {900, 700}},
      {"left of and above every screen", {800, 600, WindowPoint{-4000, -2000}}, kOneScreen, {800, 600}},
      {"partly on the screen: kept", {900, 700, WindowPoint{1500, 900}}, kOneScreen, {900, 700, WindowPoint{1500, 900}}},
      {"on today's second screen: kept", {900, 700, WindowPoint{2000, 100}}, kTwoScreens, {900, 700, WindowPoint{2000, 100}}},
      {"larger than the screen: fitted", {2400, 1800, WindowPoint{0, 0}}, kOneScreen, {1600, 1000, WindowPoint{0, 0}}},
      {"larger and off the screens: fitted, placed as new", {2400, 1800, WindowPoint{9000, 0}}, kOneScreen, {1600, 1000}},
      {"fitted to the screen it is on", {2400, 1800, WindowPoint{1700, 10}}, kTwoScreens, {1920, 1200, WindowPoint{1700, 10}}},
  };
  // With no sources the loops below would pass without checking anything.
  ASSERT_FALSE(placement_sources().empty());
  for (const PlacementSource& source : placement_sources()) {
    for (const Case& c : cases) {
      EXPECT_EQ(placed_through(source.name, c.asked, c.screens), c.placed) << source.name << ": " << c.what;
    }
  }
}

TEST_F(WindowPlacement, TheSizeIsNeverFittedBelowTheWindowsMinimum) {
  // A card window's minimum is 720 by 480.
  const std::vector<ScreenArea> small = {{0, 0, 640, 400}};
  // Fitting gives 640 by 400, then the minimum raises it to 720 by 480, larger than the screen.
  EXPECT_EQ(placed_through("window description", {1100, 820, WindowPoint{0, 0}}, small),
            (WindowPlace{720, 480, WindowPoint{0, 0}}));
}

TEST_F(WindowPlacement, TheWindowPlacesFileOverridesTheDescriptionAndKeepsMaximised) {
  ipc::WindowDescription window = card_window();
  window.position = ipc::WindowPosition{10, 10};
  platform::QtWindowStateFile places(dir_ / "places.json");
  ASSERT_TRUE(places.remember(window.label, {200, 100, 1000, 700, true}));
  // The description's 10, 10 is on the screen too, so getting 200, 100 shows that the file won.
  EXPECT_EQ(place_window(window, &places, kOneScreen), (WindowPlace{1000, 700, WindowPoint{200, 100}, true}));
  // Without screens to go by, the place is taken as asked.
  window.position = ipc::WindowPosition{5000, 3000};
  EXPECT_EQ(place_window(window, nullptr, {}), (WindowPlace{1100, 820, WindowPoint{5000, 3000}}));
}

}  // namespace
