#pragma once

// The whole of a file a test wrote or expects, without the bound the program's own readers keep
// (`platform::read_regular_file` with a kind's bound from `core/model/read_budgets.hpp`).

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "core/base/result.hpp"
#include "platform/files.hpp"

namespace norvi::platform::testing {

inline Result<std::string> read_file(const std::filesystem::path& path) {
  return read_regular_file(path, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace norvi::platform::testing
