#pragma once
// A send that waits for the test's answer: the sending thread (a run telling its end, an
// event going out) counts its send and waits until the test has answered that count, as a
// page that acts on an event before the send returns. Held by a std::shared_ptr that the
// sending callback copies: a sender still waking from its wait after the test body has
// returned must find it alive.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmorin::testing {

class Handoff {
 public:
  explicit Handoff(std::chrono::milliseconds patience) : patience_(patience) {}

  // On the sending thread: counts this send; true once the test has answered it.
  bool sendAndWait() {
    std::unique_lock lock(mu_);
    const int n = ++sent_;
    cv_.notify_all();
    return cv_.wait_for(lock, patience_, [&] { return answered_ >= n; });
  }
  // On the test's side: true once the n-th send has come.
  bool waitSent(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, patience_, [&] { return sent_ >= n; });
  }
  // Lets the n-th send (and every one before it) return.
  void answer(int n) {
    std::lock_guard lock(mu_);
    answered_ = n;
    cv_.notify_all();
  }

 private:
  const std::chrono::milliseconds patience_;
  std::mutex mu_;
  std::condition_variable cv_;
  int sent_ = 0;
  int answered_ = 0;
};

}  // namespace velmorin::testing
