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

// The data of the archive's first entry, whatever its name, decompressed and CRC-checked; the
// ZIP reader's text on failure, and a refusal once the data would exceed `max_content_bytes`.
Result<std::string> decode_blob_archive(const std::string& bytes, std::uint64_t max_content_bytes);

}  // namespace norvi::history
