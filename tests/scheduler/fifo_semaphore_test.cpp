// The slot line with a waiter's own condition: the head holds the line while its condition
// is false, and asks again when woken.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scheduler/fifo_semaphore.hpp"
#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

// A condition the test opens, which tells when the line has asked it (refused, and again
// once open).
class Gate {
 public:
  bool ask() {
    std::lock_guard lock(mu_);
    ++(open_ ? askedOpen_ : refused_);
    cv_.notify_all();
    return open_;
  }
  bool waitRefused() { return waitFor(refused_); }
  bool waitAskedOpen() { return waitFor(askedOpen_); }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
  }

 private:
  bool waitFor(const int& count) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kGuard, [&] { return count > 0; });
  }
  std::mutex mu_;
  std::condition_variable cv_;
  int refused_ = 0;
  int askedOpen_ = 0;
  bool open_ = false;
};

TEST(FifoSemaphoreTest, AHeadWaitingForItsConditionHoldsTheLineUntilWoken) {
  FifoSemaphore sem(2);
  const auto head = sem.Enqueue();
  const auto next = sem.Enqueue();
  Gate gate;
  std::atomic<int> through{0};
  std::thread first([&] {
    sem.Wait(head, [&] { return gate.ask(); });
    through += 1;
  });
  std::thread second([&] {
    sem.Wait(next);
    through += 10;
  });

  // Asked and refused: both slots are free, yet neither waiter may pass.
  EXPECT_TRUE(gate.waitRefused());
  EXPECT_EQ(through.load(), 0);

  gate.open();
  sem.Wake();
  // The wake alone lets the head ask again and take a slot; the next one follows.
  const bool woken = gate.waitAskedOpen();
  EXPECT_TRUE(woken);
  if (!woken) sem.Release();  // so that the test ends
  first.join();
  second.join();
  EXPECT_EQ(through.load(), 11);
}

}  // namespace
}  // namespace velmorin::scheduler::testing
