/*
 * Writes two collection answers as compact JSON, bytes one by one and shortcut overrides as a
 * whole.
 */
#include "core/records/app_results.hpp"

#include "core/json/read.hpp"

namespace norvi::records {

std::string write_file_bytes_compact(std::span<const std::uint8_t> bytes) {
  json::Writer w(json::Layout::compact);
  w.begin_array();
  // Bytes 0 and 255 give [0,255].
  for (std::uint8_t b : bytes) w.unsigned_int(b);
  w.end_array();
  return w.take();
}

std::string write_shortcut_overrides_compact(const ShortcutOverrides& overrides) {
  return json::to_compact(overrides);
}

}  // namespace norvi::records
