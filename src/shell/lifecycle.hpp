#pragma once
// The order of the application's callbacks after Startup, kept on one thread: DomReady
// once a page has subscribed to the events (or a while after start when none does), then
// BeforeClose for each quit request, until one goes through. DomReady and BeforeClose
// never overlap, and run() returns only after a DomReady in progress has finished, so
// Shutdown never meets it. Shared by both shells.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shell/application.hpp"

namespace velmorin::shell {

class Lifecycle {
 public:
  Lifecycle(Application& app, std::chrono::milliseconds pageReadyFallback)
      : app_(app), fallback_(pageReadyFallback) {}

  // Any thread.
  void pageConnected();
  void requestQuit();

  // Returns once a quit request has gone through BeforeClose; the fallback is counted
  // from this call.
  void run();

 private:
  Application& app_;
  std::chrono::milliseconds fallback_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool pageConnected_ = false;
  bool quitRequested_ = false;
};

}  // namespace velmorin::shell
