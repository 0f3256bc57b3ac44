#include "core/base/at_once.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace norvi::base {
namespace {

TEST(ForEachAtOnce, DoesEveryItemOnce) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, kItemsDoneAlone - 1, kItemsDoneAlone,
                                  std::size_t{5000}}) {
    std::vector<std::atomic<int>> done(count);
    for_each_at_once(count, [&](std::size_t i) { ++done[i]; });
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i << " of " << count;
  }
}

TEST(ForEachAtOnce, FewItemsStayOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  for_each_at_once(kItemsDoneAlone - 1, [&](std::size_t) {
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  EXPECT_EQ(elsewhere.load(), 0);
}

// Each item waits until items are under way on two threads: with one thread only, the first
// would wait out its time.
TEST(ForEachAtOnce, ManyItemsAreDoneOnSeveralThreadsWhereThereAreCores) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  std::mutex mutex;
  std::condition_variable seen_two;
  std::set<std::thread::id> threads;
  bool waited_out = false;
  for_each_at_once(kItemsDoneAlone, [&](std::size_t) {
    std::unique_lock lock(mutex);
    threads.insert(std::this_thread::get_id());
    seen_two.notify_all();
    if (!seen_two.wait_for(lock, std::chrono::seconds(30), [&] { return threads.size() >= 2; })) waited_out = true;
  });
  EXPECT_FALSE(waited_out);
  EXPECT_GE(threads.size(), 2u);
}

TEST(ForEachAtOnce, ThrowsTheLowestItemsExceptionAfterDoingTheRest) {
  for (const std::size_t count : {std::size_t{10}, std::size_t{1000}}) {
    std::vector<std::atomic<int>> done(count);
    try {
      for_each_at_once(count, [&](std::size_t i) {
        ++done[i];
        if (i % 7 == 3) throw std::runtime_error("item " + std::to_string(i));
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "item 3");
    }
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i;
  }
}

// Each side waits for the other to have begun: one after the other, the first would wait out
// its time.
TEST(BothAtOnce, RunsTheTwoSideBySide) {
  std::mutex mutex;
  std::condition_variable begun;
  int started = 0;
  bool waited_out = false;
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id first_on;
  auto side = [&](std::thread::id* on) {
    std::unique_lock lock(mutex);
    if (on != nullptr) *on = std::this_thread::get_id();
    ++started;
    begun.notify_all();
    if (!begun.wait_for(lock, std::chrono::seconds(30), [&] { return started == 2; })) waited_out = true;
  };
  both_at_once([&] { side(&first_on); }, [&] { side(nullptr); });
  EXPECT_FALSE(waited_out);
  EXPECT_EQ(first_on, caller);
}

TEST(BothAtOnce, ThrowsTheFirstsExceptionBeforeTheSecondsAfterBothReturned) {
  struct Case {
    bool first_throws;
    bool second_throws;
    std::string thrown;
  };
  for (const Case& c : std::vector<Case>{{true, true, "first"}, {true, false, "first"}, {false, true, "second"},
                                         {false, false, ""}}) {
    std::atomic<int> done{0};
    std::string thrown;
    try {
      both_at_once(
          [&] {
            ++done;
            if (c.first_throws) throw std::runtime_error("first");
          },
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++done;
            if (c.second_throws) throw std::runtime_error("second");
          });
    } catch (const std::runtime_error& failure) {
      thrown = failure.what();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(done.load(), 2) << "both return before anything is thrown";
  }
}

}  // namespace
}  // namespace norvi::base
