#pragma once

// A fresh, empty folder for the running test, named after the process and the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace norvi::platform::testing {

inline std::filesystem::path fresh_test_folder(std::string_view prefix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + test->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace norvi::platform::testing
