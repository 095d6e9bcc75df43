#pragma once
// The beat of the icon's blink. PeriodicTicker ticks at a fixed period, measured from its
// first wait, and drops ticks its reader was too slow to take rather than bunching them.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace velmorin::tray {

class Ticker {
 public:
  virtual ~Ticker() = default;
  // Blocks until the next tick and returns true, or returns false as soon as `stop` is
  // requested.
  virtual bool Wait(std::stop_token stop) = 0;
};

class PeriodicTicker final : public Ticker {
 public:
  explicit PeriodicTicker(std::chrono::steady_clock::duration period) : period_(period) {}
  bool Wait(std::stop_token stop) override;

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_{};
  std::mutex mu_;
  std::condition_variable_any cv_;  // never notified: only the deadline or a stop wakes it
};

}  // namespace velmorin::tray
