/*
 * Drives the app from one loop on the caller's thread, while other threads only set flags and wake
 * it. DomReady runs once, but a quit requested earlier reaches BeforeClose first.
 */
#include "shell/lifecycle.hpp"

namespace velmorin::shell {

void Lifecycle::pageConnected() {
  std::lock_guard lock(mu_);
  pageConnected_ = true;
  cv_.notify_all();
}

void Lifecycle::requestQuit() {
  std::lock_guard lock(mu_);
  quitRequested_ = true;
  cv_.notify_all();
}

void Lifecycle::run() {
  auto readyAt = std::chrono::steady_clock::now() + fallback_;
  bool ready = false;
  std::unique_lock lock(mu_);
  for (;;) {
    // pageConnected_ stays set, so once ready it must not count, or the wait would spin.
    auto woken = [&] { return quitRequested_ || (!ready && pageConnected_); };
    if (ready) {
      cv_.wait(lock, woken);
    } else {
      cv_.wait_until(lock, readyAt, woken);
    }
    if (!ready && (pageConnected_ || std::chrono::steady_clock::now() >= readyAt)) {
      ready = true;
      lock.unlock();
      app_.DomReady();
      lock.lock();
      continue;
    }
    if (quitRequested_) {
      // Cleared before the call, so a request made during BeforeClose is kept.
      quitRequested_ = false;
      lock.unlock();
      bool refused = app_.BeforeClose();
      lock.lock();
      if (!refused) return;
    }
  }
}

}  // namespace velmorin::shell
