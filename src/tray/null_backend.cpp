/*
 * Run blocks on a condition variable until Quit sets a flag that is never cleared, so an early
 * Quit counts too.
 */
#include "tray/null_backend.hpp"

namespace velmorin::tray {

void NullTrayBackend::Run(std::function<void()> onReady) {
  {
    std::lock_guard lock(mu_);
    if (quit_) return;
  }
  // Called without the lock, so onReady may itself call Quit.
  if (onReady) onReady();
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return quit_; });
}

void NullTrayBackend::Quit() {
  std::lock_guard lock(mu_);
  quit_ = true;
  cv_.notify_all();
}

}  // namespace velmorin::tray
