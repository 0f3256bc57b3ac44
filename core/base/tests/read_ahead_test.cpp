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

// A step that answers false ends the walk there: nothing after it is read or worked on.
TEST(ForEachReadingAhead, AStepAnsweringFalseEndsTheWalk) {
  std::vector<std::size_t> worked;
  std::size_t furthest_read = 0;
  const bool whole = for_each_reading_ahead(
      0, 100, [&](std::size_t i) { furthest_read = i; },
      [&](std::size_t i) {
        worked.push_back(i);
        return i != 5;
      });
  EXPECT_FALSE(whole);
  EXPECT_EQ(worked, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(furthest_read, 5 + kReadAhead);
  EXPECT_TRUE(for_each_reading_ahead(0, 3, [](std::size_t) {}, [](std::size_t) { return true; }));
}

}  // namespace
}  // namespace norvi::base
