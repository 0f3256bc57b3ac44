#pragma once
// What the fuzz programs share: the input as text, and a scratch folder of the process where
// readers that take a path find the input as a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace norvi::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold; a failure is a finding like a crash.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// An empty folder of this process under the temporary folder, removed at exit.
inline const std::filesystem::path& scratch_dir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      path = std::filesystem::temp_directory_path() / ("norvi-fuzz-" + std::to_string(::getpid()));
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Dir dir;
  return dir.path;
}

// Empties the scratch folder, so that nothing of one input is left for the next.
inline void clear_scratch_dir() {
  for (const auto& entry : std::filesystem::directory_iterator(scratch_dir())) {
    std::filesystem::remove_all(entry.path());
  }
}

// Writes the bytes as the file at `path`, making the folders above it.
inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  check(static_cast<bool>(out));
}

// Writes the bytes as `name` in the (emptied) scratch folder and answers its path.
inline std::filesystem::path scratch_file(std::string_view name, std::string_view bytes) {
  clear_scratch_dir();
  std::filesystem::path path = scratch_dir() / std::string(name);
  put_file(path, bytes);
  return path;
}

}  // namespace norvi::fuzz
