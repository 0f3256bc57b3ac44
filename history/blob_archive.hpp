#pragma once

// The ZIP form of one blob: an archive with the single entry "o", Deflate level 6, dated
// 1980-01-01 00:00 (DOS date 0x0021, time 0), recorded as a Unix regular file with mode 0644,
// no ZIP64, no encryption.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::history {

// The archive bytes holding `content`, or the ZIP writer's text.
Result<std::string> encode_blob_archive(std::string_view content);

// Content above this many bytes is refused when it is more than kMaxInflationRatio times the
// size of the archive it came from: no text or image the program stores compresses so far, but
// a crafted archive does (Deflate reaches about 1000 to 1).
inline constexpr std::uint64_t kInflationCheckFloorBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxInflationRatio = 200;

// The data of the archive's first entry, whatever its name, decompressed and CRC-checked; the
// ZIP reader's text on failure, and a refusal once the data would exceed `max_content_bytes`.
// Data out of proportion (more than the entry declares, or inflating past the ratio above, told
// from the declared sizes before anything is inflated and checked again while reading) is
// refused too, with `*out_of_proportion` set when given.
Result<std::string> decode_blob_archive(const std::string& bytes, std::uint64_t max_content_bytes,
                                        bool* out_of_proportion = nullptr);

}  // namespace norvi::history
