#pragma once

// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "=" padding.

#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::base {

std::string base64_encode(std::string_view bytes);

// Only canonical text decodes: a length that is a multiple of four, padding only at the end
// and only as much as the last group needs, and no bits set past the last byte.
Result<std::string> base64_decode(std::string_view text);

}  // namespace norvi::base
