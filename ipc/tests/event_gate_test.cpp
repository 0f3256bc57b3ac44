#include "ipc/event_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace norvi::ipc {
namespace {

TEST(EventGate, PassesUntilClosedAndNothingAfter) {
  EventGate gate;
  int delivered = 0;
  EXPECT_TRUE(gate.pass([&] { ++delivered; }));
  gate.close();
  EXPECT_FALSE(gate.pass([&] { ++delivered; }));
  EXPECT_EQ(delivered, 1);
}

// The host closes the gate while a job's thread is handing over an event: the close waits for
// that event, so the host is still there for it, and every later event is turned away.
TEST(EventGate, CloseWaitsForTheEventBeingHandedOver) {
  EventGate gate;
  std::promise<void> inside;
  std::atomic<bool> release{false};
  std::atomic<bool> host_gone{false};
  std::atomic<bool> delivered_after_close{false};
  std::thread job([&] {
    gate.pass([&] {
      inside.set_value();
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (host_gone.load()) delivered_after_close = true;
    });
  });
  inside.get_future().wait();
  std::thread host([&] {
    gate.close();
    host_gone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(host_gone.load());
  release = true;
  host.join();
  job.join();
  EXPECT_TRUE(host_gone.load());
  EXPECT_FALSE(gate.pass([&] { delivered_after_close = true; }));
  EXPECT_FALSE(delivered_after_close.load());
}

}  // namespace
}  // namespace norvi::ipc
