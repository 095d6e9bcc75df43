#pragma once
// SIGINT and SIGTERM as quit requests: while a QuitSignals exists, each of those signals
// calls `onQuit` on a thread of its own instead of ending the process. Signals are
// process-wide, so at most one QuitSignals may exist at a time.
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "model/error.hpp"

namespace velmorin::shell {

class QuitSignals {
 public:
  // Fails when the handlers cannot be installed; the default handling stays then.
  static Result<std::unique_ptr<QuitSignals>> Install(std::function<void()> onQuit);
  ~QuitSignals();  // puts the previous handlers back
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  QuitSignals(int readFd, int stopFd, std::function<void()> onQuit);
  void watch();

  int readFd_;
  int stopFd_;
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  std::function<void()> onQuit_;
  std::thread watcher_;
};

}  // namespace velmorin::shell
