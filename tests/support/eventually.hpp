#pragma once
// Waiting for what another thread or process does: polls a condition until it holds. The
// limit only keeps a broken test from hanging; it is no measure of speed, and a condition
// that holds at once passes at once.
#include <chrono>
#include <thread>

namespace velmorin::testing {

// Polls `done` every 10 ms; true once it holds, false when it still does not after
// `patience` (generous: sanitizer builds and Wine on a busy machine are slow).
template <typename F>
bool eventually(F&& done, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace velmorin::testing
