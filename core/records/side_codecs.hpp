#pragma once

// Member codecs shared by the side-file and writing-aid records.

#include <cstdint>

#include "core/json/codec.hpp"

namespace norvi::records {

// An unsigned 64-bit offset or count held as std::uint64_t and named "usize" in reading failures
// ("invalid value: integer `-1`, expected usize").
struct UsizeMember {
  using Shape = json::Usize;
  template <class Src>
  static bool read(Src& src, std::uint64_t& out) {
    json::Usize u;
    if (!json::Codec<json::Usize>::read(src, u)) return false;
    out = u.value;
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, std::uint64_t v) {
    sink.unsigned_int(v);
  }
};

}  // namespace norvi::records
