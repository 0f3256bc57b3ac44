#pragma once

// The one Qt application of a test program, made on first use on the offscreen platform, so
// that GUI services (fonts, the desktop) work without a display; and a fixture with a folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/tests/test_folder.hpp"

namespace norvi::platform::testing {

inline void ensure_qt_app() {
  if (QCoreApplication::instance() != nullptr) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "norvi-platform-qt-tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// A test with the Qt application and a fresh folder of its own, removed afterwards.
class QtFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_qt_app();
    dir_ = fresh_test_folder("norvi-qt-test");
  }
  // The desktop's own tools, which the program starts without waiting for them, may still be
  // writing their caches into the folder: it is removed again until they are done with it.
  void TearDown() override {
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::remove_all(dir_, ec);
      if (!ec && !std::filesystem::exists(dir_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "could not remove " << dir_ << ": " << ec.message();
  }

  std::filesystem::path dir_;
};

}  // namespace norvi::platform::testing
