#include "tray/ticker.hpp"

namespace velmorin::tray {

bool PeriodicTicker::Wait(std::stop_token stop) {
  auto now = std::chrono::steady_clock::now();
  if (next_ == std::chrono::steady_clock::time_point{} || next_ + period_ < now) {
    next_ = now + period_;
  }
  std::unique_lock lock(mu_);
  if (cv_.wait_until(lock, stop, next_, [] { return false; }) || stop.stop_requested()) {
    return false;
  }
  next_ += period_;
  return true;
}

}  // namespace velmorin::tray
