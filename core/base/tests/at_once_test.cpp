#include "core/base/at_once.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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

// The threads that took part in `run(wait)`, where each piece of work calls `wait()`, which
// waits until work is under way on two threads: with one thread only, the first would wait out
// its time.
struct ThreadsSeen {
  std::set<std::thread::id> threads;
  bool waited_out = false;
};
template <class Run>
ThreadsSeen threads_seen(Run run) {
  std::mutex mutex;
  std::condition_variable seen_two;
  ThreadsSeen seen;
  run([&] {
    std::unique_lock lock(mutex);
    seen.threads.insert(std::this_thread::get_id());
    seen_two.notify_all();
    if (!seen_two.wait_for(lock, std::chrono::seconds(30), [&] { return seen.threads.size() >= 2; })) {
      seen.waited_out = true;
    }
  });
  return seen;
}

TEST(ForEachAtOnce, ManyItemsAreDoneOnSeveralThreadsWhereThereAreCores) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  const ThreadsSeen seen = threads_seen([](const auto& wait) { for_each_at_once(kItemsDoneAlone, [&](std::size_t) { wait(); }); });
  EXPECT_FALSE(seen.waited_out);
  EXPECT_GE(seen.threads.size(), 2u);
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

// Every item falls in exactly one run; runs are whole, one for fewer than twice the least, and
// each of the least at least otherwise.
TEST(ForEachRunAtOnce, CoversEveryItemOnceInRunsOfAtLeastTheLeast) {
  struct Case {
    std::size_t count;
    std::size_t least;
  };
  for (const Case& c : std::vector<Case>{{0, 4}, {1, 4}, {7, 4}, {8, 4}, {5000, 2048}, {20000, 2048}, {3, 0}, {100000, 1}}) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", least " + std::to_string(c.least));
    std::vector<std::atomic<int>> done(c.count);
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for_each_run_at_once(c.count, c.least, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++done[i];
      const std::lock_guard lock(mutex);
      runs.emplace_back(begin, end);
    });
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i;
    if (c.count == 0) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    if (c.count < 2 * std::max<std::size_t>(c.least, 1)) {
      EXPECT_EQ(runs.size(), 1u);
    }
    for (const auto& [begin, end] : runs) {
      EXPECT_LT(begin, end);
      if (runs.size() > 1) {
        EXPECT_GE(end - begin, c.least);
      }
    }
  }
}

TEST(ForEachRunAtOnce, FewItemsStayOnTheCallingThreadAndManyGoToSeveral) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  for_each_run_at_once(2047, 1024, [&](std::size_t, std::size_t) {
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  EXPECT_EQ(elsewhere.load(), 0);
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  // Twice the least: two runs, each on a thread of its own.
  const ThreadsSeen seen =
      threads_seen([](const auto& wait) { for_each_run_at_once(2048, 1024, [&](std::size_t, std::size_t) { wait(); }); });
  EXPECT_FALSE(seen.waited_out);
  EXPECT_EQ(seen.threads.size(), 2u);
}

TEST(ForEachRunAtOnce, ThrowsTheLowestRunsExceptionAfterDoingTheRest) {
  std::vector<std::atomic<int>> done(4000);
  try {
    for_each_run_at_once(done.size(), 500, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++done[i];
      throw std::runtime_error("run from " + std::to_string(begin));
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "run from 0");
  }
  for (std::size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i;
}

TEST(PlacesFailingAtOnce, AnswersTheFailingPlacesInOrderHavingAskedOfEachOnce) {
  struct Case {
    std::size_t count;
    std::size_t least;
  };
  for (const Case& c : std::vector<Case>{{0, 4}, {1, 4}, {7, 4}, {20000, 512}}) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    std::vector<std::atomic<int>> asked(c.count);
    // Failing: every 97th place, the last and the first of the runs' borders alike.
    const auto fails = [&](std::size_t i) { return i % 97 == 0 || i + 1 == c.count; };
    const std::vector<std::size_t> failing = places_failing_at_once(
        c.count, c.least, [](std::size_t) {},
        [&](std::size_t i) {
          ++asked[i];
          return !fails(i);
        });
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.count; ++i) {
      if (fails(i)) expected.push_back(i);
      ASSERT_EQ(asked[i].load(), 1) << "place " << i;
    }
    EXPECT_EQ(failing, expected);
  }
}

// The threads of this process as the system lists them (their ids).
std::set<std::string> threads_of_process() {
  std::set<std::string> threads;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    threads.insert(entry.path().filename().string());
  }
  return threads;
}

// Helpers stay for the next work: every thread that took part in many rounds of work is still
// there after them (a thread started per round would have ended with it).
TEST(AtOnceHelpers, TheThreadsThatDidTheWorkStayForTheNext) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  std::mutex mutex;
  std::set<std::string> workers;
  const auto note = [&] {
    const std::lock_guard lock(mutex);
    workers.insert(std::to_string(::gettid()));
  };
  for (int round = 0; round < 20; ++round) {
    for_each_at_once(1000, [&](std::size_t) { note(); });
    for_each_run_at_once(20000, 1024, [&](std::size_t, std::size_t) { note(); });
    both_at_once(note, note);
  }
  const std::set<std::string> alive = threads_of_process();
  EXPECT_GE(workers.size(), 2u);
  for (const std::string& worker : workers) EXPECT_TRUE(alive.contains(worker)) << "thread " << worker << " ended";
}

// Work done at once from within work done at once: every helper waits only for work begun, so
// nothing waits for a helper busy with the outer work.
TEST(AtOnceHelpers, WorkInsideWorkIsDoneOnceAndReturns) {
  std::vector<std::atomic<int>> done(64 * 4096);
  std::atomic<int> sides{0};
  for_each_at_once(64, [&](std::size_t outer) {
    for_each_run_at_once(4096, 256, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++done[outer * 4096 + i];
    });
    both_at_once([&] { ++sides; }, [&] { for_each_at_once(kItemsDoneAlone, [&](std::size_t) { ++sides; }); });
  });
  for (std::size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i;
  EXPECT_EQ(sides.load(), 64 * (1 + static_cast<int>(kItemsDoneAlone)));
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
