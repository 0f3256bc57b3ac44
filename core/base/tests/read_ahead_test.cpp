#include "core/base/read_ahead.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace norvi::base {
namespace {

// Every place is worked on once, in order, and read ahead of (only inside the range) just
// before the work on the place that far behind it.
TEST(ForEachReadingAhead, WorksOnEveryPlaceInOrderAndReadsOnlyInsideTheRange) {
  const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
      {0, 0}, {0, 1}, {3, 3}, {0, kReadAhead}, {0, kReadAhead + 1}, {7, 7 + 3 * kReadAhead + 2}};
  for (const auto& [begin, end] : ranges) {
    std::vector<std::string> calls;
    for_each_reading_ahead(
        begin, end, [&](std::size_t i) { calls.push_back("ahead " + std::to_string(i)); },
        [&](std::size_t i) { calls.push_back("work " + std::to_string(i)); });
    std::vector<std::string> expected;
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kReadAhead < end) expected.push_back("ahead " + std::to_string(i + kReadAhead));
      expected.push_back("work " + std::to_string(i));
    }
    EXPECT_EQ(calls, expected) << begin << ".." << end;
  }
}

}  // namespace
}  // namespace norvi::base
