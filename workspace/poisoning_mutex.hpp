#pragma once

// A mutex that remembers a holder that failed. A guard destroyed while an exception leaves its
// scope poisons the mutex; from then on every attempt to lock it throws PoisonedLock with the
// mutex's message. A poisoned lock is a programming error: nothing tries to recover from it.

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace norvi::workspace {

class PoisonedLock : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PoisoningMutex {
 public:
  explicit PoisoningMutex(std::string message) : message_(std::move(message)) {}
  PoisoningMutex(const PoisoningMutex&) = delete;
  PoisoningMutex& operator=(const PoisoningMutex&) = delete;

  class [[nodiscard]] Guard {
   public:
    Guard(Guard&& other) noexcept
        : mutex_(std::exchange(other.mutex_, nullptr)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (mutex_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) mutex_->poisoned_.store(true);
      mutex_->mutex_.unlock();
    }

    // Releases the lock before the end of the scope (no poisoning: the holder finished).
    void unlock() {
      if (mutex_ == nullptr) return;
      std::exchange(mutex_, nullptr)->mutex_.unlock();
    }

   private:
    friend class PoisoningMutex;
    explicit Guard(PoisoningMutex& mutex) : mutex_(&mutex), exceptions_(std::uncaught_exceptions()) {}
    PoisoningMutex* mutex_;
    int exceptions_;
  };

  // Waits for the lock; throws PoisonedLock when a holder failed.
  Guard lock() {
    mutex_.lock();
    if (poisoned_.load()) {
      mutex_.unlock();
      throw PoisonedLock(message_);
    }
    return Guard(*this);
  }

  bool poisoned() const { return poisoned_.load(); }
  const std::string& message() const { return message_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  std::string message_;
};

}  // namespace norvi::workspace
