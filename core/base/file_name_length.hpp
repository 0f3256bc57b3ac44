#pragma once

// The length of one file name (one folder entry): the bound every name the program makes for a
// file keeps to, with the cut that shortens a name to it.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace norvi::base {

// The longest name of one folder entry that the file systems a project is kept on accept, in
// bytes of its UTF-8 form.
inline constexpr std::size_t kFileNameBytes = 255;

// `stem` cut back to its longest start, ending at a character's boundary, that leaves room for
// `tail_bytes` more bytes in one file name; `stem` itself when it fits.
inline std::string_view stem_fitting(std::string_view stem, std::size_t tail_bytes) {
  if (tail_bytes >= kFileNameBytes) return stem.substr(0, 0);
  std::size_t length = std::min(stem.size(), kFileNameBytes - tail_bytes);
  // Never half a character: back over the continuation bytes of the one the cut falls in.
  if (length < stem.size()) {
    while (length > 0 && (static_cast<unsigned char>(stem[length]) & 0xC0) == 0x80) --length;
  }
  return stem.substr(0, length);
}

}  // namespace norvi::base
