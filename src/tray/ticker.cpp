/*
 * Wait moves the deadline and sleeps until it, unless Stop sets the flag.
 */
#include "tray/ticker.hpp"

namespace velmorin::tray {

bool PeriodicTicker::Wait() {
  auto now = std::chrono::steady_clock::now();
  // With a 500 ms period, 400 ms past next_ still ticks at once; 600 ms past restarts at now +
  // 500.
  if (next_ == std::chrono::steady_clock::time_point{} || next_ + period_ < now) {
    next_ = now + period_;
  }
  std::unique_lock lock(mu_);
  if (cv_.wait_until(lock, next_, [this] { return stopped_; })) return false;
  next_ += period_;
  return true;
}

void PeriodicTicker::Stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  cv_.notify_all();
}

}  // namespace velmorin::tray
