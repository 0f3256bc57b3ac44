#pragma once

// The ways a file received from outside can stand where a regular file is read: a FIFO (which
// holds a reader that opens it for good), a link to a device without end, and a file one byte past
// the reader's bound (sparse, so that it takes no room on the disk). The readers' tests plant each
// at every place the program reads a kind of file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace norvi::platform::testing {

enum class Planted { fifo, device_link, past_bound };

inline constexpr Planted kEveryPlanting[] = {Planted::fifo, Planted::device_link, Planted::past_bound};

inline void plant(const std::filesystem::path& file, Planted how, std::uint64_t bound) {
  namespace fs = std::filesystem;
  fs::create_directories(file.parent_path());
  std::error_code ignored;
  fs::remove(file, ignored);
  switch (how) {
    case Planted::fifo:
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
      break;
    case Planted::device_link:
      fs::create_symlink("/dev/zero", file);
      break;
    case Planted::past_bound: {
      { std::ofstream(file) << "{"; }
      ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(bound + 1)), 0) << file;
      break;
    }
  }
}

inline std::string name_of(Planted how) {
  switch (how) {
    case Planted::fifo:
      return "a FIFO";
    case Planted::device_link:
      return "a link to /dev/zero";
    case Planted::past_bound:
      return "a file one byte past its bound";
  }
  return "?";
}

}  // namespace norvi::platform::testing
