#pragma once

// The time-stamp texts the native side writes and reads: "YYYY-MM-DDTHH:MM:SS.mmmZ", always
// UTC with milliseconds. The first ten characters are the day key of the writing history.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::aids {

// Days since 1970-01-01 in the proleptic Gregorian calendar; months and days out of range just
// add up.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

// The text of a time given in milliseconds since the epoch (negative times are before it).
std::string format_iso_timestamp_ms(std::int64_t ms);

// The milliseconds of a text of the form above; the milliseconds may be missing, and anything
// after the seconds or milliseconds (a "Z", an offset) is ignored: every text reads as UTC.
// Nothing is range-checked. None when the fixed positions do not hold signed decimal numbers.
std::optional<std::int64_t> parse_iso_timestamp_ms(std::string_view text);

// The current system time as a text; a clock before 1970 reads as the epoch.
std::string now_iso_timestamp();

// The day key of a time-stamp text: its first ten bytes (fewer when it is shorter).
inline std::string day_key(std::string_view timestamp) { return std::string(timestamp.substr(0, 10)); }

}  // namespace norvi::aids
