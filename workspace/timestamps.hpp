#pragma once

// The time stamps the workspace writes into records.

#include <string>

#include "aids/words/timestamps.hpp"

namespace norvi::workspace {

// The current time as "2026-01-12T09:30:05.042Z" (UTC; the epoch when the clock reads earlier).
inline std::string now_timestamp() { return aids::now_iso_timestamp(); }

}  // namespace norvi::workspace
