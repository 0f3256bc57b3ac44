#include "core/base/at_once.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace norvi::base {

namespace {

// The machine's cores are read once: asking costs a read of the system's files.
unsigned threads_at_once() {
  static const unsigned threads = std::min(kThreadsAtOnce, std::max(1u, std::thread::hardware_concurrency()));
  return threads;
}

// A piece of work handed to a helper: begun by at most one, or taken back by the one who handed
// it before any helper began it. Its fields are the helpers' (under their lock).
struct Handed {
  const std::function<void()>* work = nullptr;  // throws nothing
  bool begun = false;
  bool done = false;
};

// The threads that do the work handed to them: each waits for a piece, does it, and waits for
// the next, so that work done at once starts no thread while helpers are idle. A piece handed
// while none is idle starts one more; one that has had nothing to do for a while ends.
class Helpers {
 public:
  // Made once and never destroyed: a helper may still be waiting when the process ends.
  static Helpers& all() {
    static Helpers* const helpers = new Helpers;
    return *helpers;
  }

  // Hands each piece on, in order, as long as helpers can be had: to the idle ones (woken at
  // once), then to helpers started now. Answers how many were handed.
  std::size_t hand(std::span<Handed> pieces) {
    std::unique_lock lock(mutex_);
    // Helpers idle beyond the pieces already waiting for one.
    std::size_t idle = idle_ > waiting_.size() ? idle_ - waiting_.size() : 0;
    std::size_t to_wake = 0;
    std::size_t handed = 0;
    for (Handed& piece : pieces) {
      waiting_.push_back(&piece);
      if (idle > 0) {
        --idle;
        ++to_wake;
      } else {
        try {
          std::thread([this] { help(); }).detach();
        } catch (const std::system_error&) {
          waiting_.pop_back();
          break;
        }
      }
      ++handed;
    }
    waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
    const std::size_t sleeping = sleeping_;
    lock.unlock();
    // As many as there are pieces, all at once when that is every sleeping one: waking every
    // idle helper would wake more than the work has (the helpers number as many as were ever busy
    // at once), each to find nothing and sleep again. A helper still looking for work takes a
    // piece without being woken, and a piece no helper begins is taken back by the one who
    // handed it.
    if (to_wake != 0 && to_wake >= sleeping) {
      wake_.notify_all();
    } else {
      for (std::size_t i = 0; i < to_wake; ++i) wake_.notify_one();
    }
    return handed;
  }

  // Takes the work back unless a helper has begun it, and then waits for it to be done. Answers
  // whether it was taken back (and so is not done).
  bool take_back(Handed& handed) {
    std::unique_lock lock(mutex_);
    if (!handed.begun) {
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &handed));
      waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
      return true;
    }
    done_.wait(lock, [&] { return handed.done; });
    return false;
  }

 private:
  // How long a helper waits for work before it ends, and how long it looks for more before it
  // sleeps.
  static constexpr std::chrono::seconds kIdleFor{60};
  static constexpr std::chrono::microseconds kLooksFor{250};

  // Only where there are cores to spare: on a machine of few, a helper looking for work would
  // take its core from the work.
  static bool looks_before_sleeping() {
    static const bool looks = std::thread::hardware_concurrency() >= 4;
    return looks;
  }

  // A moment's pause in a loop that waits for another thread.
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  void help() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      // Work done at once often comes in a quick row (a long project's walks, one after the
      // other): a helper looks for more for a moment before it sleeps, so that the next piece
      // waits for no waking.
      if (waiting_.empty() && looks_before_sleeping()) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kLooksFor;
        while (waiting_count_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until) {
          pause();
        }
        lock.lock();
      }
      bool woken = !waiting_.empty();
      if (!woken) {
        ++sleeping_;
        woken = wake_.wait_for(lock, kIdleFor, [&] { return !waiting_.empty(); });
        --sleeping_;
      }
      --idle_;
      if (!woken) return;
      Handed& handed = *waiting_.front();
      waiting_.pop_front();
      waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
      handed.begun = true;
      lock.unlock();
      (*handed.work)();
      lock.lock();
      handed.done = true;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Handed*> waiting_;  // handed and not begun, in the order handed
  std::atomic<std::size_t> waiting_count_{0};  // its size, for a look without the lock
  std::size_t idle_ = 0;         // helpers waiting for work
  std::size_t sleeping_ = 0;     // those of them asleep until woken
};

// Calls `work(i)` for every i below `count` on the calling thread and up to `helpers` helpers
// (fewer when some cannot be had, or begin only once the items are taken); the exception of the
// lowest item is thrown at the end.
void take_items_on(std::size_t count, unsigned helpers, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  std::size_t failed_at = count;
  const std::function<void()> take_items = [&] {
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
  std::vector<Handed> handed(helpers, Handed{&take_items});
  // Without a thread to spare, the helpers had and this one take every item.
  const std::size_t handed_count = Helpers::all().hand(handed);
  take_items();
  // Every item is taken: a helper that has not begun has nothing left to do.
  for (std::size_t h = 0; h < handed_count; ++h) (void)Helpers::all().take_back(handed[h]);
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
  const std::function<void()> run_second = [&] {
    try {
      second();
    } catch (...) {
      second_failure = std::current_exception();
    }
  };
  Handed handed{&run_second};
  const bool on_helper = Helpers::all().hand({&handed, 1}) == 1;
  std::exception_ptr first_failure;
  try {
    first();
  } catch (...) {
    first_failure = std::current_exception();
  }
  // Not begun by the helper yet: done here now, sooner than waiting for it.
  if (!on_helper || Helpers::all().take_back(handed)) run_second();
  if (first_failure) std::rethrow_exception(first_failure);
  if (second_failure) std::rethrow_exception(second_failure);
}

}  // namespace norvi::base
