#pragma once
// The beat of the icon's blink. PeriodicTicker ticks at a fixed period, measured from its
// first wait, and drops ticks its reader was too slow to take rather than bunching them.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmorin::tray {

class Ticker {
 public:
  virtual ~Ticker() = default;
  // Blocks until the next tick and returns true, or returns false once Stop has been
  // called (at once when it was called before).
  virtual bool Wait() = 0;
  // Ends every Wait, now and later; any thread, more than once.
  virtual void Stop() = 0;
};

// Waits on a plain flag and condition variable: with mingw's library a wait that a
// stop_token ends could hang now and then.
class PeriodicTicker final : public Ticker {
 public:
  explicit PeriodicTicker(std::chrono::steady_clock::duration period) : period_(period) {}
  bool Wait() override;
  void Stop() override;

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_{};
  std::mutex mu_;
  std::condition_variable cv_;  // notified only by Stop
  bool stopped_ = false;        // guarded by mu_
};

}  // namespace velmorin::tray
