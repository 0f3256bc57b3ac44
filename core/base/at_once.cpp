#include "core/base/at_once.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace norvi::base {

void for_each_at_once(std::size_t count, const std::function<void(std::size_t)>& work) {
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
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned helpers = count < kItemsDoneAlone ? 0 : std::min(kThreadsAtOnce, cores) - 1;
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
