#include "core/base/dispose_later.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace norvi::base {

namespace {

// One thread, started on first use and never stopped: the process may end while values wait,
// and they are then let go with it.
class Disposer {
 public:
  void take(std::shared_ptr<void> value) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(value));
      ++handed_;
      if (!started_) {
        started_ = true;
        std::thread([this] { run(); }).detach();
      }
    }
    wake_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    const unsigned long long target = handed_;
    done_wake_.wait(lock, [&] { return destroyed_ >= target; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      std::deque<std::shared_ptr<void>> batch;
      batch.swap(queue_);
      lock.unlock();
      const std::size_t count = batch.size();
      // In the order handed over, so that a value handed after others goes after them.
      while (!batch.empty()) batch.pop_front();
      lock.lock();
      destroyed_ += count;
      done_wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_wake_;
  std::deque<std::shared_ptr<void>> queue_;
  unsigned long long handed_ = 0;
  unsigned long long destroyed_ = 0;
  bool started_ = false;
};

// Never destroyed: a value handed over while the process ends still finds it.
Disposer& disposer() {
  static Disposer* const instance = new Disposer();
  return *instance;
}

}  // namespace

namespace detail {
void dispose(std::shared_ptr<void> value) { disposer().take(std::move(value)); }
}  // namespace detail

void wait_for_disposals() { disposer().wait(); }

}  // namespace norvi::base
