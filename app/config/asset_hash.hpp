#pragma once

#include <cstdint>
#include <string_view>

namespace norvi::app {

// The hash behind the embedded-asset table's perfect-hash index. The table generator and
// the lookup must use this one function.
constexpr std::uint32_t asset_hash(std::string_view key, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ (seed * 0x9E3779B9u);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace norvi::app
