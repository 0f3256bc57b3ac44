#pragma once

// A value held once and shared by the copies of its holder, the count of those copies beside it
// in one allocation: a holder is one pointer, and copying one changes the count and nothing
// else. Copies may travel between threads; the count is changed as a shared pointer's is. What
// the holders share is theirs to read only, unless one is its value's only holder (`sole`).

#include <atomic>
#include <cstddef>
#include <utility>

namespace norvi::base {

template <class T>
class Counted {
 public:
  Counted() noexcept = default;
  template <class... Args>
  static Counted make(Args&&... args) {
    Counted made;
    made.box_ = new Box(std::forward<Args>(args)...);
    return made;
  }

  Counted(const Counted& other) noexcept : box_(other.box_) {
    if (box_ != nullptr) box_->count.fetch_add(1, std::memory_order_relaxed);
  }
  Counted(Counted&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Counted& operator=(const Counted& other) noexcept {
    Counted copy(other);
    std::swap(box_, copy.box_);
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    Counted taken(std::move(other));
    std::swap(box_, taken.box_);
    return *this;
  }
  ~Counted() { reset(); }

  void reset() noexcept {
    if (box_ != nullptr && box_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box_;
    box_ = nullptr;
  }

  explicit operator bool() const noexcept { return box_ != nullptr; }
  T& operator*() const noexcept { return box_->value; }
  T* operator->() const noexcept { return &box_->value; }

  // Whether this is the value's only holder: what any holder let go of on another thread read
  // of it comes before what this one does next.
  bool sole() const noexcept { return box_ != nullptr && box_->count.load(std::memory_order_acquire) == 1; }

  // Where the value and its count lie, for a walk that reads ahead (`base::read_soon`).
  const void* holder() const noexcept { return box_; }

  // Whether both hold the very same value (not only an equal one).
  friend bool operator==(const Counted& a, const Counted& b) noexcept { return a.box_ == b.box_; }

 private:
  struct Box {
    template <class... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::size_t> count{1};
    T value;
  };
  Box* box_ = nullptr;
};

}  // namespace norvi::base
