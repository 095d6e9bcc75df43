#pragma once
// One run of the application in a shell, the same in every shell: the system's quit
// requests turned into the host's Quit, the application's Startup, the bridge, the
// single-instance files, the lifecycle until a quit goes through, then the bridge's stop
// and the application's Shutdown, in that order. A shell adds only its window and tray
// around it: what it shows once the bridge listens, and what it closes before the stop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "copier/run_context.hpp"

namespace velmorin::bridge {
class BridgeServer;
}

namespace velmorin::shell {

class Application;
class InstanceLock;
class Lifecycle;
class QuitSignals;
class ShellHost;

struct SessionParts {
  Application& app;
  ShellHost& host;                   // the shell itself, handed to the application
  bridge::BridgeServer& bridge;      // serves the page; not yet started
  Lifecycle& lifecycle;              // runs DomReady and BeforeClose
  std::string token;                 // the bridge's token, published with the port
  InstanceLock* instance = nullptr;  // when held, instance.json is published through it
};

class ShellSession {
 public:
  explicit ShellSession(SessionParts parts);
  // Puts the system's quit handling back and cancels the application's context, after
  // everything else.
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // Starts the application, then the bridge, and publishes this instance. Returns the
  // bridge's port; empty when the application or the bridge could not start: the reason
  // is a diagnostic line, and the application has been shut down (the shell exits 1).
  std::optional<int> open();
  // Runs the lifecycle until a quit goes through; then `beforeStop` (may be empty), the
  // bridge's stop and the application's Shutdown.
  void run(const std::function<void()>& beforeStop = {});

 private:
  SessionParts parts_;
  copier::RunContext ctx_ = copier::RunContext::Background();
  std::unique_ptr<QuitSignals> signals_;
};

}  // namespace velmorin::shell
