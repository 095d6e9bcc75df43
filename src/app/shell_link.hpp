#pragma once
// The application's line to the shell, shared with threads that may outlive the shell
// (the update run): once detached, events and quit requests are dropped instead of
// reaching a shell that has ended. It also carries the two flags such a thread sets:
// `quitting` and whether an update is running.
#include <atomic>
#include <string>
#include <string_view>

#include "store/shared_mutex.hpp"

namespace velmorin::shell {
class ShellHost;
}

namespace velmorin::app {

class ShellLink {
 public:
  void attach(shell::ShellHost& host);
  // Waits for emits in progress; nothing reaches the shell afterwards.
  void detach();

  // Fire and forget; dropped before attach and after detach.
  void emitEncoded(std::string_view name, std::string payloadJson);
  // A task's file events, for the pages that watch the task; false: none does (nor is
  // attached), so the event need not be made.
  bool watchesTaskFiles(std::string_view taskId);
  void emitTaskFile(std::string_view taskId, std::string payloadJson);
  void quit();

  // Set once a quit has been decided; never cleared.
  std::atomic<bool> quitting{false};
  // An update run is going on; cleared when it fails (a successful one ends the program).
  std::atomic<bool> updating{false};
  // The update has started its hand-over: the program is about to quit so that it can be
  // replaced, and the runs it stops are to be continued by the program started after it.
  std::atomic<bool> handedOver{false};

 private:
  store::SharedMutex mu_;
  shell::ShellHost* host_ = nullptr;
};

}  // namespace velmorin::app
