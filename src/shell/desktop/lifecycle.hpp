#pragma once
// The order of the application's callbacks in the desktop shell, kept on one thread of its
// own: DomReady once the page has subscribed to the events (or a while after start when
// it never does), then BeforeClose for each quit request, until one goes through. Dialogs
// shown from BeforeClose run on the main thread meanwhile, which this thread never blocks.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shell/application.hpp"

namespace velmorin::shell::desktop {

class Lifecycle {
 public:
  Lifecycle(Application& app, std::chrono::milliseconds pageReadyFallback)
      : app_(app), fallback_(pageReadyFallback) {}

  // Any thread.
  void pageConnected();
  void requestQuit();

  // Returns once a quit request has gone through BeforeClose. DomReady and BeforeClose
  // never overlap.
  void run();

 private:
  Application& app_;
  std::chrono::milliseconds fallback_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool pageConnected_ = false;
  bool quitRequested_ = false;
};

}  // namespace velmorin::shell::desktop
