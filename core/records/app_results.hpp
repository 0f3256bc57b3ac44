#pragma once

// The outer shapes of command answers that are plain collections rather than records. Lists of
// records are written with json::to_compact of a std::vector (an empty list is "[]"); the few
// shapes below are not records (the [id, body] pairs of load_card_bodies are CardBodyEntry in
// project_wire_project.hpp).

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json/codec.hpp"

namespace norvi::records {

// Shortcut id to accelerator text; the answer of get_shortcut_overrides. The members come in no
// fixed order.
using ShortcutOverrides = std::unordered_map<std::string, std::string>;

// One integer from 0 to 255 per byte, in order (the answer of read_file_bytes).
std::string write_file_bytes_compact(std::span<const std::uint8_t> bytes);
std::string write_shortcut_overrides_compact(const ShortcutOverrides& overrides);

}  // namespace norvi::records
