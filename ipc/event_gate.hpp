#pragma once

#include <functional>
#include <mutex>

namespace norvi::ipc {

// Lets work that outlives the call that started it (a job on a thread of its own) hand events
// to the host only while the host is there. `close` waits for an event being handed over and
// turns every later one away, so none reaches a host that is being taken down.
class EventGate {
 public:
  // Runs `deliver` unless the gate is closed; answers whether it ran.
  bool pass(const std::function<void()>& deliver);
  void close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace norvi::ipc
