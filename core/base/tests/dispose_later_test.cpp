#include "core/base/dispose_later.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/shared_text.hpp"

namespace norvi::base {
namespace {

// Notes where and how often it was destroyed; a moved-from one notes nothing.
struct Noted {
  std::shared_ptr<std::atomic<int>> destroyed;
  std::shared_ptr<std::thread::id> on;
  Noted(std::shared_ptr<std::atomic<int>> d, std::shared_ptr<std::thread::id> t) : destroyed(std::move(d)), on(std::move(t)) {}
  Noted(Noted&&) = default;
  ~Noted() {
    if (!destroyed) return;
    *on = std::this_thread::get_id();
    ++*destroyed;
  }
};

TEST(DisposeLater, DestroysWhatItTookOnceAndOnAnotherThread) {
  auto destroyed = std::make_shared<std::atomic<int>>(0);
  auto on = std::make_shared<std::thread::id>();
  dispose_later(Noted(destroyed, on));
  wait_for_disposals();
  EXPECT_EQ(destroyed->load(), 1);
  EXPECT_NE(*on, std::this_thread::get_id());
}

// Notes its number in a shared list when destroyed; a moved-from one notes nothing.
struct InOrder {
  std::shared_ptr<std::vector<int>> order;
  int number = 0;
  InOrder(std::shared_ptr<std::vector<int>> o, int n) : order(std::move(o)), number(n) {}
  InOrder(InOrder&&) = default;
  ~InOrder() {
    if (order) order->push_back(number);
  }
};

// What a closing relies on: memory handed back to the system after the values handed before it
// went, however many of them wait together.
TEST(DisposeLater, ValuesGoInTheOrderTheyWereHandedOver) {
  auto order = std::make_shared<std::vector<int>>();
  std::vector<int> expected;
  for (int n = 0; n < 500; ++n) {
    dispose_later(InOrder(order, n));
    expected.push_back(n);
  }
  wait_for_disposals();
  EXPECT_EQ(*order, expected);
}

TEST(DisposeLater, ValuesHandedFromManyThreadsAreAllDestroyedAndTheirSharedTextsStayWhole) {
  const SharedText shared(std::string(100, 'x'));
  auto destroyed = std::make_shared<std::atomic<int>>(0);
  auto on = std::make_shared<std::thread::id>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        dispose_later(std::vector<SharedText>(50, shared));
        dispose_later(Noted(destroyed, on));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  wait_for_disposals();
  EXPECT_EQ(destroyed->load(), 800);
  EXPECT_EQ(shared.str(), std::string(100, 'x'));
}

}  // namespace
}  // namespace norvi::base
