#pragma once

#include <string>
#include <string_view>

namespace norvi::aids {

// The Unicode default lower-case form of the whole text (full mappings, final sigma by its
// context). The result may be longer or shorter in bytes than the text; malformed bytes come
// out as U+FFFD.
std::string full_lowercase(std::string_view text);

}  // namespace norvi::aids
