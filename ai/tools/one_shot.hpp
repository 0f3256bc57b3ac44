#pragma once

// A one-shot channel: one JSON value from a command on the main thread to the tool step that
// waits for it. Dropping the sending half without a value closes the channel.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "core/json/value.hpp"

namespace norvi::ai {

namespace detail {
struct OneShotState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<json::Value> value;
  bool closed = false;
};
}  // namespace detail

class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }

  // Sends the value and closes the channel; a second send is dropped.
  void send(json::Value value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->closed) state_->value = std::move(value);
      state_->closed = true;
    }
    state_->changed.notify_all();
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->changed.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::OneShotState> state_;
};

class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState> state) : state_(std::move(state)) {}

  // Waits until the value comes or the channel closes; none when it closed without one.
  std::optional<json::Value> wait() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->closed; });
    return std::move(state_->value);
  }
  // Closes the channel from the waiting side: a wait now or later answers none unless the value
  // had already come.
  void abandon() {
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->changed.notify_all();
  }
  // Whether the value has come or the channel has closed, without waiting.
  bool ready() {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

 private:
  std::shared_ptr<detail::OneShotState> state_;
};

inline std::pair<OneShotSender, OneShotReceiver> one_shot_channel() {
  auto state = std::make_shared<detail::OneShotState>();
  return {OneShotSender(state), OneShotReceiver(state)};
}

}  // namespace norvi::ai
