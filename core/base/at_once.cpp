#include "core/base/at_once.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace norvi::base {

namespace {

unsigned threads_at_once() { return std::min(kThreadsAtOnce, std::max(1u, std::thread::hardware_concurrency())); }

// Calls `work(i)` for every i below `count` on the calling thread and `helpers` threads more (on
// fewer when no thread can be started); the exception of the lowest item is thrown at the end.
void take_items_on(std::size_t count, unsigned helpers, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  std::size_t failed_at = count;
  auto take_items = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (i < failed_at) {
          failed_at = i;
          failure = std::current_exception();
        }
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    try {
      for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(take_items);
    } catch (const std::system_error&) {
      // No thread to spare: the ones started and this one take every item.
    }
    take_items();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void for_each_at_once(std::size_t count, const std::function<void(std::size_t)>& work) {
  take_items_on(count, count < kItemsDoneAlone ? 0 : threads_at_once() - 1, work);
}

void for_each_run_at_once(std::size_t count, std::size_t least,
                          const std::function<void(std::size_t, std::size_t)>& work) {
  const std::size_t runs = std::min<std::size_t>(threads_at_once(), count / std::max<std::size_t>(least, 1));
  if (runs < 2) {
    if (count != 0) work(0, count);
    return;
  }
  // The first `count % runs` runs hold one item more than the others.
  const std::size_t per_run = count / runs;
  const std::size_t longer = count % runs;
  const auto begin_of = [&](std::size_t run) { return run * per_run + std::min(run, longer); };
  take_items_on(runs, static_cast<unsigned>(runs - 1),
                [&](std::size_t run) { work(begin_of(run), begin_of(run + 1)); });
}

void both_at_once(const std::function<void()>& first, const std::function<void()>& second) {
  std::exception_ptr second_failure;
  auto run_second = [&] {
    try {
      second();
    } catch (...) {
      second_failure = std::current_exception();
    }
  };
  std::exception_ptr first_failure;
  {
    std::jthread other;
    try {
      other = std::jthread(run_second);
    } catch (const std::system_error&) {
      run_second();
    }
    try {
      first();
    } catch (...) {
      first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
  if (second_failure) std::rethrow_exception(second_failure);
}

}  // namespace norvi::base
