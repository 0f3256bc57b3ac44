/*
 * Turns millisecond counts since the epoch into fixed-position UTC texts and back. A count is
 * split into whole days and a remainder within the day; the day number becomes a date through
 * calendar arithmetic, and parsing takes the same path in reverse. Both directions use the same
 * day offset and March-based years, so a change to one must be matched in the other.
 */
#include "aids/words/timestamps.hpp"

#include <chrono>

#include <fmt/format.h>

namespace norvi::aids {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Plain division rounds toward zero, which would give times before 1970 a negative remainder. Here
// -1 ms falls on day -1 with 86,399,999 ms left, so it prints as 1969-12-31T23:59:59.999Z.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil: eras of 400 years, the year counted from 1 March.
Civil civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. The last term matters only for the era's final
  // day: doe 146096 gives 145999 / 365 = 399, where without it the year would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// A signed decimal number filling the whole range: an optional sign, then digits only.
std::optional<std::int64_t> read_number(std::string_view text, std::size_t from, std::size_t to) {
  std::string_view piece = text.substr(from, to - from);
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // With March as month 0 this gives the days before the month: April (1) gives 155 / 5 = 31, May
  // (2) gives 308 / 5 = 61.
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string format_iso_timestamp_ms(std::int64_t ms) {
  const std::int64_t days = floor_div(ms, kMsPerDay);
  const std::int64_t of_day = ms - days * kMsPerDay;
  const Civil date = civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", date.year, date.month, date.day,
                     of_day / 3'600'000, (of_day / 60'000) % 60, (of_day / 1000) % 60, of_day % 1000);
}

std::optional<std::int64_t> parse_iso_timestamp_ms(std::string_view text) {
  // The length test comes first because the indexing here and the ranges read below rely on at
  // least 19 characters.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T') return std::nullopt;
  const auto year = read_number(text, 0, 4);
  const auto month = read_number(text, 5, 7);
  const auto day = read_number(text, 8, 10);
  const auto hours = read_number(text, 11, 13);
  const auto minutes = read_number(text, 14, 16);
  const auto seconds = read_number(text, 17, 19);
  if (!year || !month || !day || !hours || !minutes || !seconds) return std::nullopt;
  std::int64_t millis = 0;
  // A fraction counts only when three characters follow the dot; with fewer the milliseconds stay
  // 0, and digits after the third are ignored.
  if (text.size() >= 23 && text[19] == '.') {
    const auto read = read_number(text, 20, 23);
    if (!read) return std::nullopt;
    millis = *read;
  }
  return days_from_civil(*year, *month, *day) * kMsPerDay + *hours * 3'600'000 + *minutes * 60'000 +
         *seconds * 1000 + millis;
}

std::string now_iso_timestamp() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return format_iso_timestamp_ms(ms < 0 ? 0 : ms);
}

}  // namespace norvi::aids
