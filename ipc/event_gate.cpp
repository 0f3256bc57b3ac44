/*
 * Runs each delivery under the mutex that close also takes, so `deliver` must not call back into
 * the gate.
 */
#include "ipc/event_gate.hpp"

namespace norvi::ipc {

bool EventGate::pass(const std::function<void()>& deliver) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  deliver();
  return true;
}

void EventGate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

}  // namespace norvi::ipc
