#pragma once

#include <functional>
#include <string_view>

namespace norvi::store {

// A line for the diagnostic log; an empty function logs nothing.
using StoreLog = std::function<void(std::string_view line)>;

}  // namespace norvi::store
