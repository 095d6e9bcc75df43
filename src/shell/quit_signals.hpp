#pragma once
// The system's quit requests: while a QuitSignals exists, each of them calls `onQuit` on a
// thread of its own instead of ending the process. On Linux these are SIGINT and SIGTERM;
// on Windows the console's Ctrl+C and Ctrl+Break, closing the console window, logging off
// and shutting down. The last three end the process once the handler returns, so there the
// handler waits (a few seconds at most, the system's own allowance) until the QuitSignals
// is destroyed: the shell destroys it after Shutdown has written the task file. Handlers
// are process-wide, so at most one QuitSignals may exist at a time.
#include <functional>
#include <memory>

#include "base/error.hpp"

namespace velmorin::shell {

class QuitSignals {
 public:
  // Fails when the handlers cannot be installed; the default handling stays then.
  static Result<std::unique_ptr<QuitSignals>> Install(std::function<void()> onQuit);
  ~QuitSignals();  // puts the previous handling back
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  struct Impl;  // the system's side, in linux/ and windows/

 private:
  explicit QuitSignals(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorin::shell
